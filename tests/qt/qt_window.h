// The Trovix window over an engine form loaded from the form's object
// table, with event methods that record what reaches them.
#pragma once

#include <gtest/gtest.h>

#include <QPoint>
#include <QTimer>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "host/core/system/host.h"
#include "host/engine/form.h"
#include "host/qt/form_window.h"
#include "host/qt/page_view.h"
#include "tests/support/tempdir.h"

namespace trovix::testing {

// The one QApplication of the test program, made on first use.
void ensureApplication();

// A machine inside `dir`: drive C on dir/c, the tables in c/tables, the
// working directory c/WORK and the Windows directories under c/WIN.
Settings machineIn(const TempDir& dir);

struct ApplicationGuard {
    ApplicationGuard() { ensureApplication(); }
};

struct Recorded {
    std::string object, event;
    long selection;  // the object's list selection when the method ran
    bool hasMouse;
    bool operator==(const Recorded&) const = default;
};
void PrintTo(const Recorded& r, std::ostream* os);

// The modal box that the code under test opens and waits in, found from
// inside the box's own loop: the first is handed to `look`, then closed.
// No box within `limit` fails the test, and so does none at all by the time
// this object goes; any modal box is closed while it lives, so a failing test
// never hangs, and its poll ends with it, so nothing fires in a later test.
class ModalBoxCloser {
public:
    using Look = std::function<void(QWidget& box)>;
    explicit ModalBoxCloser(Look look = {},
                            std::chrono::milliseconds limit = std::chrono::seconds(10));
    ~ModalBoxCloser();
    ModalBoxCloser(const ModalBoxCloser&) = delete;
    ModalBoxCloser& operator=(const ModalBoxCloser&) = delete;
    int closed() const { return closed_; }

private:
    void poll();
    QTimer timer_;
    Look look_;
    std::chrono::steady_clock::time_point until_;
    int closed_ = 0;
    bool late_ = false;
    bool looking_ = false;
};

class QtWindowTest : public ::testing::Test {
protected:
    explicit QtWindowTest(Settings settings = Settings{}, std::string workingDir = "/");

    // Binds a recording method for each event on the object.
    void record(const std::string& object, const std::vector<std::string>& events);
    // Builds the page, shows the window and waits until it is on screen.
    void show();
    engine::Object& object(const std::string& name) { return form->object(name); }
    // A point of the page, in the window's coordinates.
    QPoint inWindow(QPoint pagePoint) const;
    // A point of an object's widget, in the window's coordinates.
    QPoint inWindow(const QWidget* widget, QPoint local) const;
    // Fills a list with `count` items "C:\DIRn\".
    void fillList(const std::string& list, long count);
    std::vector<Recorded> recordedOf(const std::string& event) const;

    ApplicationGuard app;
    Host host;
    qt::FormWindow window;
    std::unique_ptr<engine::Form> form;
    std::vector<Recorded> recorded;
};

}  // namespace trovix::testing
