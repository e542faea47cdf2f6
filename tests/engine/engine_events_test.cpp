// Event delivery: the open order with its prefilter calls, newValue queued
// behind the running method, direct pushButton calls, and the form services.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "tests/engine/engine_fixture.h"

namespace trovix::engine::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

TEST_F(EngineTest, OpenReachesFormPageThenObjectsInTreeOrderWithPrefilters) {
    // Bound out of tree order on purpose; pathsListBox has no open method.
    bindOk({logged("Dateityp", "open"), logged("btnExit", "open"), logged("currPath", "open"),
            logged("browseForm", "open"), logged("#Formular1", "open"),
            logged("pathsListBox", "mouseDouble")});
    form_->open();
    EXPECT_TRUE(form_->isOpen());
    EXPECT_THAT(log_, ElementsAre("#Formular1.open",                         //
                                  "#Formular1.open pre", "browseForm.open",  //
                                  "#Formular1.open pre", "browseForm.open pre", "currPath.open",
                                  "#Formular1.open pre", "browseForm.open pre", "btnExit.open",
                                  "#Formular1.open pre", "browseForm.open pre", "Dateityp.open"));
    form_->open();  // a form opens once
    EXPECT_EQ(log_.size(), 12u);
}

TEST_F(EngineTest, OpenWithoutFormOrPageMethodsReachesTheObjectsAlone) {
    bindOk({logged("currPath", "open"), logged("btnExit", "open")});
    form_->open();
    EXPECT_THAT(log_, ElementsAre("currPath.open", "btnExit.open"));
}

TEST_F(EngineTest, NewValueWaitsForTheRunningMethodAndComesOncePerChange) {
    Object& dateityp = form_->object("Dateityp");
    bindOk({
        {"Dateityp", "open",
         [&](EventInfo&) {
             dateityp.setValue("*.*");
             dateityp.setValue("*.*");  // no change: no second newValue
             log_.push_back("open ends");
         }},
        {"Dateityp", "newValue",
         [&](EventInfo& e) { log_.push_back("newValue " + e.target().value()); }},
        logged("#Text13", "open"),  // the next object in tree order
    });
    form_->open();
    // The queued event runs before the next object's open.
    EXPECT_THAT(log_, ElementsAre("open ends", "newValue *.*", "#Text13.open"));

    // Typed by the user: delivered at once, and only for a change.
    log_.clear();
    form_->commitTyped(dateityp, "*.TXT");
    form_->commitTyped(dateityp, "*.TXT");
    EXPECT_THAT(log_, ElementsAre("newValue *.TXT"));
    EXPECT_EQ(dateityp.value(), "*.TXT");
}

TEST_F(EngineTest, EventsRaisedByAQueuedEventQueueBehindIt) {
    Object& a = form_->object("currPath");
    Object& b = form_->object("Dateityp");
    bindOk({
        {"currPath", "newValue",
         [&](EventInfo&) {
             b.setValue("from currPath");
             log_.push_back("currPath.newValue ends");
         }},
        {"Dateityp", "newValue", [&](EventInfo&) { log_.push_back("Dateityp.newValue"); }},
        {"btnExit", "mouseDown",
         [&](EventInfo&) {
             a.setValue("1");
             b.setValue("2");
             log_.push_back("mouseDown ends");
         }},
    });
    form_->open();
    form_->pointerPress(kOnExit);
    EXPECT_THAT(log_, ElementsAre("mouseDown ends", "currPath.newValue ends", "Dateityp.newValue",
                                  "Dateityp.newValue"));
}

TEST_F(EngineTest, SelfPushButtonRunsAtOnceInsideTheCallingMethod) {
    Object& box = form_->object("btnExit");
    bindOk({
        {"btnExit", "mouseDown",
         [&](EventInfo& e) {
             log_.push_back("down begins");
             e.target().pushButton();
             log_.push_back("down ends");
         }},
        {"btnExit", "pushButton",
         [&](EventInfo&) {
             form_->object("currPath").setValue("pushed");
             log_.push_back("pushButton");
         }},
        {"currPath", "newValue", [&](EventInfo&) { log_.push_back("currPath.newValue"); }},
    });
    form_->open();
    form_->pointerPress(kOnExit);
    EXPECT_THAT(log_, ElementsAre("down begins", "pushButton", "down ends", "currPath.newValue"));

    // Outside any method it runs too; an object without the method is left alone.
    log_.clear();
    box.pushButton();
    form_->object("currPath").pushButton();
    EXPECT_THAT(log_, ElementsAre("pushButton"));
}

TEST_F(EngineTest, FormServicesReachTheFrontEnd) {
    FormHandle thisForm;
    bindOk({{"#Formular1", "open", [&](EventInfo& e) {
                 if (e.isPreFilter())
                     return;
                 EXPECT_FALSE(thisForm.attach(*form_, "Trovix2"));
                 EXPECT_FALSE(thisForm.attached());
                 EXPECT_TRUE(thisForm.attach(*form_, "Trovix"));
                 form_->msgInfo("Error", "No program");
                 form_->message("Leave File - Trovix");
                 form_->formReturn("C:\\DATA\\");
                 form_->openDocument(FrontEnd::Document::TableView, "C:\\DATA\\X.DB");
             }}});
    form_->open();
    EXPECT_TRUE(thisForm.attached());
    EXPECT_EQ(form_->statusText(), "Leave File - Trovix");
    EXPECT_TRUE(form_->isOpen());
    thisForm.close();
    EXPECT_FALSE(form_->isOpen());
    thisForm.close();  // closing twice asks the front end once
    EXPECT_THAT(front_.calls,
                ElementsAre("msgInfo Error: No program", "status Leave File - Trovix",
                            "formReturn C:\\DATA\\", "openDocument 1 C:\\DATA\\X.DB", "closeForm"));
}

TEST_F(EngineTest, AClosedFormRunsNoMoreMethods) {
    Object& currPath = form_->object("currPath");
    bindOk({
        {"btnExit", "mouseDown",
         [&](EventInfo&) {
             currPath.setValue("queued");
             form_->close();
         }},
        logged("currPath", "newValue"),
        logged("btnExit", "mouseUp"),
        logged("btnExit", "mouseExit"),
    });
    form_->open();
    form_->pointerPress(kOnExit);
    form_->pointerRelease(kBesideExit);
    form_->pointerPress(kOnExit);
    EXPECT_THAT(log_, IsEmpty());
}

}  // namespace
}  // namespace trovix::engine::testing

namespace trovix::engine::testing {
namespace {

using ::testing::ElementsAre;

// A host event that arrives while a method runs, as one does while the
// method waits for a message box, runs after that method and the events it
// raised; one that arrives between methods runs at once, as a method would.
TEST_F(EngineTest, HostEventsWaitForTheRunningMethodAndRunAsAMethodWould) {
    Object& currPath = form_->object("currPath");
    bindOk({
        {"btnExit", "mouseDown",
         [&](EventInfo&) {
             form_->msgInfo("Box", "text");
             form_->hostEvent([&] { log_.push_back("host event"); });
             currPath.setValue("changed");
             log_.push_back("mouseDown ends");
         }},
        {"currPath", "newValue", [&](EventInfo&) { log_.push_back("currPath.newValue"); }},
    });
    form_->open();
    form_->pointerPress(kOnExit);
    EXPECT_THAT(log_, ElementsAre("mouseDown ends", "currPath.newValue", "host event"));

    log_.clear();
    form_->hostEvent([&] {
        currPath.setValue("again");
        log_.push_back("host event ends");
    });
    EXPECT_THAT(log_, ElementsAre("host event ends", "currPath.newValue"));

    log_.clear();
    form_->close();
    form_->hostEvent([&] { log_.push_back("after close"); });
    EXPECT_TRUE(log_.empty());
}

}  // namespace
}  // namespace trovix::engine::testing
