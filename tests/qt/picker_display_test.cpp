// Trovix as a directory picker, end to end: the real program on an X
// server of its own (Xvfb), driven by real input from xdotool, read by
// what it prints and its exit status.
#include <dlfcn.h>

#include <QImage>
#include <functional>

#include "form/objects.h"
#include "host/qt/look.h"
#include "tests/qt/program_runner.h"
#include "tests/qt/qt_window.h"
#include "tests/qt/x_server.h"
#include "tests/support/tempdir.h"

namespace trovix::testing {
namespace {

using namespace std::chrono_literals;

// The event a window manager sends when the user closes a window by its
// title bar, laid out as Xlib's XClientMessageEvent inside an XEvent (the
// X headers' macros would clash with our names, so they stay out).
union ClientMessage {
    struct {
        int type;
        unsigned long serial;
        int sendEvent;
        void* display;
        unsigned long window;
        unsigned long messageType;
        int format;
        long data[5];
    } client;
    long pad[24];
};
constexpr int kClientMessage = 33;

// There is no window manager here, so the test sends it itself.
bool askToClose(const std::string& display, unsigned long window) {
    void* x11 = ::dlopen("libX11.so.6", RTLD_NOW);
    if (!x11)
        return false;
    auto open = reinterpret_cast<void* (*)(const char*)>(::dlsym(x11, "XOpenDisplay"));
    auto atom =
        reinterpret_cast<unsigned long (*)(void*, const char*, int)>(::dlsym(x11, "XInternAtom"));
    auto send = reinterpret_cast<int (*)(void*, unsigned long, int, long, ClientMessage*)>(
        ::dlsym(x11, "XSendEvent"));
    auto flush = reinterpret_cast<int (*)(void*)>(::dlsym(x11, "XFlush"));
    auto close = reinterpret_cast<int (*)(void*)>(::dlsym(x11, "XCloseDisplay"));
    void* d = open && atom && send && flush && close ? open(display.c_str()) : nullptr;
    if (!d)
        return false;
    ClientMessage event{};
    event.client.type = kClientMessage;
    event.client.window = window;
    event.client.messageType = atom(d, "WM_PROTOCOLS", 0);
    event.client.format = 32;
    event.client.data[0] = static_cast<long>(atom(d, "WM_DELETE_WINDOW", 0));
    event.client.data[1] = 0;  // CurrentTime
    const bool sent = send(d, window, 0, 0, &event) != 0;
    flush(d);
    close(d);
    return sent;
}

// The centre of an object, in pixels of the window (the page is at its
// top left).
QPoint centreOf(const std::string& name) {
    for (const engine::ObjectDef& d : form::objectTable()) {
        if (d.name == name)
            return {qt::twipsToPixels(d.x + d.w / 2), qt::twipsToPixels(d.y + d.h / 2)};
    }
    ADD_FAILURE() << "no object " << name;
    return {};
}

class PickerDisplayTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (onPath("xdotool").empty() || onPath("Xvfb").empty())
            GTEST_SKIP() << "needs Xvfb and xdotool (scripts/install-deps.sh installs them)";
        ASSERT_FALSE(server.display().empty()) << readFile(dir / "xvfb.log");
        data = dir.mkdir("c/DATA/My Files");
        config =
            dir.write("host.ini", "[Drives]\nC=" + dir.path() + "/c\nH=" + dir.path() + "/home\n");
    }

    Outcome xdotool(std::vector<std::string> args) {
        return xdotoolOn(server.display(), dir.path(), args);
    }

    // Starts the picker in C:\DATA\My Files\, waits for its window, acts on
    // it, and gives what the program printed and its status.
    Outcome pick(const std::vector<std::string>& options,
                 const std::function<void(const std::string& window)>& act) {
        return pickIn(dir.path(), config, {"--start", "C:\\DATA\\My Files"}, options, act);
    }
    Outcome pickIn(const std::string& workDir, const std::string& settings,
                   const std::vector<std::string>& start, const std::vector<std::string>& options,
                   const std::function<void(const std::string& window)>& act) {
        Launch launch;
        launch.argv = {TROVIX_TEST_BINARY_DIR "/bin/trovix", "--config", settings, "--pick"};
        launch.argv.insert(launch.argv.end(), start.begin(), start.end());
        launch.argv.insert(launch.argv.end(), options.begin(), options.end());
        launch.env = homeEnvironment(dir / "home");
        launch.env.push_back("DISPLAY=" + server.display());
        launch.workDir = workDir;
        launch.outFile = dir / "trovix.out";
        launch.errFile = dir / "trovix.err";
        const pid_t trovix = startProgram(launch);
        const Outcome found = xdotool({"search", "--sync", "--onlyvisible", "--name", "^Trovix$"});
        const std::string window = found.out.substr(0, found.out.find('\n'));
        EXPECT_EQ(found.status, 0) << "no window: " << found.err << readFile(launch.errFile);
        if (found.status == 0)
            act(window);
        Outcome r;
        r.status = waitForExit(trovix, 20s).value_or(-1);
        r.out = readFile(launch.outFile);
        r.err = readFile(launch.errFile);
        return r;
    }

    std::function<void(const std::string&)> clickOn(const std::string& object) {
        return [this, object](const std::string& window) {
            const QPoint at = centreOf(object);
            // No --sync: it waits until the pointer leaves where it was,
            // 15 s in vain when it is there already (a second start clicks
            // where the first did). The server takes the move before the
            // click that follows it on the same connection.
            xdotool({"mousemove", "--window", window, std::to_string(at.x()),
                     std::to_string(at.y()), "click", "1"});
        };
    }
    std::function<void(const std::string&)> keys(std::vector<std::string> names) {
        return [this, names](const std::string& window) {
            std::vector<std::string> args = {"windowfocus", "--sync", window, "key"};
            args.insert(args.end(), names.begin(), names.end());
            xdotool(args);
        };
    }

    TempDir dir;
    // -noreset: the pointer stays where the last program left it, as it
    // does anyway wherever another client keeps the server from resetting,
    // so that the tests take as long everywhere.
    XServer server{dir / "xvfb.log", {"-noreset"}};
    std::string data, config;
};

TEST_F(PickerDisplayTest, OkPrintsTheChosenDirectoryAndNothingElse) {
    const Outcome host = pick({}, clickOn("#Schalter3"));
    EXPECT_EQ(host.status, 0) << host.err;
    EXPECT_EQ(host.out, data + "/\n");

    const Outcome dos = pick({"--dos"}, clickOn("#Schalter3"));
    EXPECT_EQ(dos.status, 0) << dos.err;
    EXPECT_EQ(dos.out, "C:\\DATA\\My Files\\\n");
}

TEST_F(PickerDisplayTest, ExitOrClosingTheWindowPrintsNothing) {
    const Outcome exit = pick({}, clickOn("btnExit"));
    EXPECT_EQ(exit.status, 1) << exit.err;
    EXPECT_EQ(exit.out, "");

    const Outcome closed = pick({}, [this](const std::string& window) {
        EXPECT_TRUE(askToClose(server.display(), std::stoul(window)));
    });
    EXPECT_EQ(closed.status, 1) << closed.err;
    EXPECT_EQ(closed.out, "");
}

TEST_F(PickerDisplayTest, TheKeyboardAloneChoosesOrLeaves) {
    const Outcome ok = pick({"--dos"}, keys({"alt+o"}));
    EXPECT_EQ(ok.status, 0) << ok.err;
    EXPECT_EQ(ok.out, "C:\\DATA\\My Files\\\n");

    // Down and Enter move into the parent C:\DATA\ (the second entry of
    // the path list), and Alt+O hands it back.
    const Outcome moved = pick({}, keys({"Down", "Return", "alt+o"}));
    EXPECT_EQ(moved.status, 0) << moved.err;
    EXPECT_EQ(moved.out, dir.path() + "/c/DATA/\n");

    // Escape leaves without a choice.
    const Outcome left = pick({}, keys({"Escape"}));
    EXPECT_EQ(left.status, 1) << left.err;
    EXPECT_EQ(left.out, "");
}

// The window's own icon (_NET_WM_ICON, what task bars and window lists
// show) holds every size of the menu's icon, pixel for pixel.
TEST_F(PickerDisplayTest, TheWindowCarriesTheMenusIconAtEachSize) {
    if (onPath("xprop").empty())
        GTEST_SKIP() << "needs xprop (scripts/install-deps.sh --test installs it)";
    std::string property;
    const Outcome left = pick({}, [&](const std::string& window) {
        Launch launch;
        // -len: xprop cuts long properties short, and all eight sizes are long.
        launch.argv = {"xprop", "-id",          window, "-notype", "-len",        "1000000",
                       "-f",    "_NET_WM_ICON", "32c",  " $0+\n",  "_NET_WM_ICON"};
        launch.env = {"DISPLAY=" + server.display(), "PATH=/usr/bin:/bin"};
        launch.outFile = dir / "xprop.out";
        const Outcome r = runProgram(launch, 20s);
        EXPECT_EQ(r.status, 0) << r.err;
        property = r.out;
        keys({"Escape"})(window);
    });
    EXPECT_EQ(left.status, 1) << left.err;

    // "_NET_WM_ICON w, h, argb..., w, h, argb..."
    const std::string prefix = "_NET_WM_ICON ";
    ASSERT_EQ(property.rfind(prefix, 0), 0u) << property.substr(0, 200);
    std::vector<unsigned long> values;
    for (std::size_t at = prefix.size(); at < property.size();) {
        std::size_t used = 0;
        values.push_back(std::stoul(property.substr(at, 24), &used));
        at = property.find_first_not_of(", \n", at + used);
    }
    std::vector<int> sizes;
    for (std::size_t i = 0; i + 2 <= values.size();) {
        const int w = static_cast<int>(values[i]), h = static_cast<int>(values[i + 1]);
        i += 2;
        ASSERT_EQ(w, h);
        ASSERT_LE(i + static_cast<std::size_t>(w) * h, values.size());
        const QImage drawn =
            QImage(QStringLiteral(TROVIX_SOURCE_DIR "/app/desktop/icons/trovix-%1.png").arg(w))
                .convertToFormat(QImage::Format_ARGB32);
        ASSERT_EQ(drawn.size(), QSize(w, w))
            << "the window has an icon of " << w << " pixels that the menu has not";
        int differ = 0;
        for (int y = 0; y < w; ++y) {
            for (int x = 0; x < w; ++x)
                differ += values[i++] != drawn.pixel(x, y);
        }
        EXPECT_EQ(differ, 0) << w << " pixels";
        sizes.push_back(w);
    }
    EXPECT_EQ(sizes, (std::vector<int>{16, 22, 24, 32, 48, 64, 128, 256}));
}

// A first start in an empty drive root has no directory to hand back: OK
// says so on the status line, prints nothing and leaves the window open.
TEST_F(PickerDisplayTest, OkWithNothingChosenPrintsNothingAndKeepsTheWindow) {
    const std::string root = dir.mkdir("empty");
    const std::string settings =
        dir.write("empty.ini", "[Drives]\nC=" + root + "\nH=" + dir.path() + "/home\n");
    for (const char* form : {"--dos", ""}) {
        SCOPED_TRACE(form);
        const std::vector<std::string> options =
            *form ? std::vector<std::string>{form} : std::vector<std::string>{};
        const Outcome r = pickIn(root, settings, {}, options, [&](const std::string& window) {
            clickOn("#Schalter3")(window);
            const Outcome still = xdotool({"search", "--onlyvisible", "--name", "^Trovix$"});
            EXPECT_EQ(still.status, 0) << "the window went";
            keys({"Escape"})(window);
        });
        EXPECT_EQ(r.status, 1) << r.err;
        EXPECT_EQ(r.out, "");
    }
}

}  // namespace
}  // namespace trovix::testing
