// The picker's exit statuses and answers on the offscreen platform, driven
// through the engine's input: a machine without Xvfb still sees a wrong
// status. The end-to-end run of the real program is picker_display_test.
#include <QApplication>
#include <QTimer>
#include <cstdio>
#include <functional>
#include <memory>

#include "app/picker.h"
#include "form/keyboard.h"
#include "form/pictures.h"
#include "form/trovix_form.h"
#include "host/core/install/install.h"
#include "host/qt/form_window.h"
#include "tests/qt/qt_window.h"
#include "tests/support/tempdir.h"

namespace trovix::testing {
namespace {

using Act = std::function<void(engine::Form&, qt::FormWindow&)>;

struct PickCase {
    const char* name;
    bool dos;
    Act act;
    int status;
    std::string out;  // under the fixture's directory for a host path: "@/c/DATA/\n"
};
void PrintTo(const PickCase& c, std::ostream* os) {
    *os << c.name;
}

Act click(const char* object) {
    return [object](engine::Form& form, qt::FormWindow&) {
        EXPECT_TRUE(form.clickObject(form.object(object))) << object;
    };
}

Act keys(std::vector<engine::KeyPress> presses) {
    return [presses](engine::Form& form, qt::FormWindow&) {
        for (const engine::KeyPress& k : presses)
            form.keyPress(k);
    };
}

engine::KeyPress press(engine::Key key) {
    engine::KeyPress k;
    k.key = key;
    return k;
}

engine::KeyPress alt(const char* letter) {
    return {engine::Key::Text, letter, true};
}

class PickerStatus : public ::testing::TestWithParam<PickCase> {
protected:
    PickerStatus() {
        ensureApplication();
        const std::string c = dir.mkdir("c");
        dir.mkdir("c/DATA/My Files");
        Settings s;
        s.drives = DriveMap({{'C', c}});
        s.aliases["OSTREL"] = dir / "tables";
        s.aliases["ARBEIT"] = c;
        s.windowsDir = c + "/WIN";
        s.windowsSystemDir = c + "/WIN/system";
        for (const Error& e : installMissing(s))
            ADD_FAILURE() << e.message();
        host = std::make_unique<Host>(s, c);
    }

    // The window as the program runs it with --pick --start "C:\DATA\My
    // Files", `act` done inside its event loop; the loop's status and what
    // the picker wrote. A run that does not end within the limit gives -1.
    std::pair<int, std::string> pick(bool dos, const Act& act) {
        qt::FormWindow window(*host, &form::pictureXpm);
        std::FILE* out = std::tmpfile();
        EXPECT_NE(out, nullptr);
        if (!out)
            return {-2, ""};
        app::endRunOnAnswer(window, *host, true, dos, out);
        auto created = form::TrovixForm::create(*host, window, form::FormOptions{});
        EXPECT_TRUE(created.ok());
        if (!created) {
            std::fclose(out);
            return {-2, ""};
        }
        std::unique_ptr<form::TrovixForm> trovix = std::move(created).value();
        window.showForm(trovix->engineForm());
        EXPECT_TRUE(form::bindKeys(*trovix).ok());
        trovix->open();
        trovix->moveTo("C:\\DATA\\My Files\\");
        window.show();
        QTimer limit;
        limit.setSingleShot(true);
        QObject::connect(&limit, &QTimer::timeout, [] { QCoreApplication::exit(-1); });
        limit.start(10000);
        QTimer::singleShot(0, &window, [&] { act(trovix->engineForm(), window); });
        const int status = QApplication::exec();
        limit.stop();
        std::string text;
        std::rewind(out);
        for (int ch; (ch = std::fgetc(out)) != EOF;)
            text += static_cast<char>(ch);
        std::fclose(out);
        return {status, text};
    }

    TempDir dir;
    std::unique_ptr<Host> host;
};

TEST_P(PickerStatus, EndsWithItsStatusAndPrintsOnlyAChoice) {
    const PickCase& c = GetParam();
    std::string expected = c.out;
    if (expected.starts_with("@"))
        expected = dir.path() + expected.substr(1);
    const auto [status, out] = pick(c.dos, c.act);
    EXPECT_EQ(status, c.status);
    EXPECT_EQ(out, expected);
}

INSTANTIATE_TEST_SUITE_P(
    Ends, PickerStatus,
    ::testing::Values(
        PickCase{"OkClicked", false, click("#Schalter3"), 0, "@/c/DATA/My Files/\n"},
        PickCase{"OkClickedDos", true, click("#Schalter3"), 0, "C:\\DATA\\My Files\\\n"},
        PickCase{"AltO", true, keys({alt("O")}), 0, "C:\\DATA\\My Files\\\n"},
        // Into the parent (the second entry of the path list), then OK.
        PickCase{"MovedThenOk", false, keys({press(engine::Key::Down), press(engine::Key::Enter), alt("O")}),
                 0, "@/c/DATA/\n"},
        PickCase{"ExitClicked", false, click("btnExit"), 1, ""},
        PickCase{"Escape", false, keys({press(engine::Key::Escape)}), 1, ""},
        PickCase{"AltX", true, keys({alt("X")}), 1, ""},
        PickCase{"WindowClosed", false,
                 [](engine::Form&, qt::FormWindow& window) { window.close(); }, 1, ""},
        // OK first: closing afterwards changes nothing.
        PickCase{"OkThenClosed", true,
                 [](engine::Form& form, qt::FormWindow& window) {
                     form.clickObject(form.object("#Schalter3"));
                     window.close();
                 },
                 0, "C:\\DATA\\My Files\\\n"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace trovix::testing
