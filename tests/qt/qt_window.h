// The Trovix window over an engine form loaded from the form's object
// table, with event methods that record what reaches them.
#pragma once

#include <gtest/gtest.h>

#include <QPoint>
#include <memory>
#include <string>
#include <vector>

#include "host/core/host.h"
#include "host/engine/form.h"
#include "host/qt/form_window.h"
#include "host/qt/page_view.h"

namespace trovix::testing {

// The one QApplication of the test program, made on first use.
void ensureApplication();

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
