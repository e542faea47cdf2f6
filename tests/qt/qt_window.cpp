// The recording window fixture of the Qt tests.
#include "tests/qt/qt_window.h"

#include <QApplication>
#include <QDialog>
#include <QTest>
#include <ostream>

#include "form/objects.h"
#include "form/pictures.h"

namespace trovix::testing {

// Sets up what the window tests share: a machine description rooted in a temporary directory, a
// single application object, an engine form loaded into a window, and a watcher for modal boxes.
// The QtWindowTest constructor loads the form; record() binds handlers that append to `recorded`,
// and show() hands the form to the window, so inWindow(), which needs the page, comes after it.
// ModalBoxCloser works from a timer, because the code it watches is itself held inside the box's
// event loop.
Settings machineIn(const TempDir& dir) {
    Settings s;
    s.drives = DriveMap({{'C', dir.mkdir("c")}});
    s.aliases["OSTREL"] = dir / "c/tables";
    s.aliases["ARBEIT"] = dir.mkdir("c/WORK");
    s.windowsDir = dir.mkdir("c/WIN");
    s.windowsSystemDir = dir / "c/WIN/SYSTEM";
    return s;
}

void ensureApplication() {
    // QApplication keeps references to argc and argv for its whole life, so they cannot be locals
    // of this call.
    static int argc = 1;
    static char name[] = "test_qt";
    static char* argv[] = {name, nullptr};
    // A platform chosen in the environment wins. The variable must be set before the application
    // is constructed, which is when Qt reads it.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    static QApplication* application = new QApplication(argc, argv);
    (void)application;
}

ModalBoxCloser::ModalBoxCloser(Look look, std::chrono::milliseconds limit)
    : look_(std::move(look)), until_(std::chrono::steady_clock::now() + limit) {
    QObject::connect(&timer_, &QTimer::timeout, [this] { poll(); });
    timer_.start(5);
}

ModalBoxCloser::~ModalBoxCloser() {
    timer_.stop();
    // When the limit passed, poll() has already reported the failure, so it is not reported twice.
    if (closed_ == 0 && !late_)
        ADD_FAILURE() << "no modal box came";
}

void ModalBoxCloser::poll() {
    if (looking_)
        return;  // a look that runs events of its own is not cut short
    if (QWidget* box = QApplication::activeModalWidget()) {
        if (closed_++ == 0 && look_) {
            looking_ = true;
            look_(*box);
            looking_ = false;
        }
        // reject() ends a dialog's exec() with the Rejected result; a modal widget that is no
        // QDialog can only be closed.
        if (auto* dialog = qobject_cast<QDialog*>(box))
            dialog->reject();
        else
            box->close();
        return;
    }
    if (closed_ == 0 && !late_ && std::chrono::steady_clock::now() > until_) {
        late_ = true;
        ADD_FAILURE() << "no modal box came within the time limit";
    }
}

void PrintTo(const Recorded& r, std::ostream* os) {
    *os << r.object << "." << r.event << "(selection " << r.selection
        << (r.hasMouse ? ", has mouse)" : ")");
}

QtWindowTest::QtWindowTest(Settings settings, std::string workingDir)
    : host(std::move(settings), std::move(workingDir)), window(host, &form::pictureXpm) {
    // A failed load aborts the program, since an assertion in a constructor could not keep the
    // test body from using a null form.
    auto loaded = engine::Form::load(host, window, form::objectTable());
    if (!loaded) {
        ADD_FAILURE() << loaded.error().message();
        std::abort();
    }
    form = std::move(loaded).value();
}

void QtWindowTest::record(const std::string& name, const std::vector<std::string>& events) {
    std::vector<engine::Binding> bindings;
    for (const std::string& event : events) {
        // The event name is captured by value, as the binding outlives this loop.
        bindings.push_back({name, event, [this, event](engine::EventInfo& e) {
                                recorded.push_back({e.target().name(), event,
                                                    e.target().list().selection(),
                                                    e.target().hasMouse()});
                            }});
    }
    Status bound = form->bind(std::move(bindings));
    ASSERT_TRUE(bound.ok()) << bound.error().message();
}

void QtWindowTest::show() {
    window.showForm(*form);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
}

QPoint QtWindowTest::inWindow(QPoint pagePoint) const {
    return window.page()->mapTo(&window, pagePoint);
}

QPoint QtWindowTest::inWindow(const QWidget* widget, QPoint local) const {
    return widget->mapTo(&window, local);
}

void QtWindowTest::fillList(const std::string& name, long count) {
    engine::ListState& list = form->object(name).list();
    list.setCount(count);
    for (long i = 1; i <= count; ++i) {
        list.setSelection(i);
        list.setValue("C:\\DIR" + std::to_string(i) + "\\");
    }
    list.setSelection(0);
}

std::vector<Recorded> QtWindowTest::recordedOf(const std::string& event) const {
    std::vector<Recorded> of;
    for (const Recorded& r : recorded) {
        if (r.event == event)
            of.push_back(r);
    }
    return of;
}

}  // namespace trovix::testing
