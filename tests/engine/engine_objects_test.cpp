// The engine's objects: loading the form, names, bindings, values, lists
// and list bindings to real tables.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "host/core/tables/tcursor.h"
#include "host/engine/datasource.h"
#include "tests/engine/engine_fixture.h"

namespace trovix::engine::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

// One way to spoil a good definition. `change` edits a fresh copy from testForm(), and `message`
// is the whole error text, compared for equality, so any rewording of a load error has to be
// repeated here.
struct LoadCase {
    const char* what;
    std::function<void(FormDef&)> change;
    const char* message;
};

// The cases reach into testForm() by position: index 2 is pathsListBox, 3 is pathsList and 4 is
// currPath, so reordering that definition breaks them. Swapping 2 and 3 puts the list before its
// container, which shows that a container must be defined earlier than what it holds. An object
// without a name is reported by its place counted from one, so index 4 becomes #5.
TEST(FormLoad, RejectsMalformedDefinitions) {
    const std::vector<LoadCase> cases = {
        {"unknown container", [](FormDef& d) { d[3].container = "pathsLstBox"; },
         "Cannot load form object pathsList: no object named \"pathsLstBox\" holds it"},
        {"container named only later", [](FormDef& d) { std::swap(d[2], d[3]); },
         "Cannot load form object pathsList: no object named \"pathsListBox\" holds it"},
        {"duplicate name in another case", [](FormDef& d) { d[4].name = "PATHSLIST"; },
         "Cannot load form object PATHSLIST: the name is taken by pathsList"},
        {"no name", [](FormDef& d) { d[4].name = ""; },
         "Cannot load form object #5: it has no name"},
        {"first is not the form", [](FormDef& d) { d[0].kind = Kind::Box; },
         "Cannot load form object #Formular1: the first object must be the form"},
        {"second is not the page", [](FormDef& d) { d[1].kind = Kind::Box; },
         "Cannot load form object browseForm: the second object must be the page"},
        {"a second page", [](FormDef& d) { d[4].kind = Kind::Page; },
         "Cannot load form object currPath: a form holds one form object and one page"},
        {"no page", [](FormDef& d) { d.resize(1); },
         "Cannot load the form: it needs a form object and a page"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ::trovix::testing::TempDir tmp;
        // Every case gets its own directory, host and front end, so a rejected load can't
        // influence the next one.
        Host host(Settings{}, tmp.path());
        FakeFrontEnd front;
        FormDef def = testForm();
        c.change(def);
        auto form = Form::load(host, front, def);
        // Stops the test here, since error() has a meaning only when the load failed.
        ASSERT_FALSE(form.ok());
        EXPECT_EQ(form.error().message(), c.message);
    }
}

TEST_F(EngineTest, LoadBuildsTheTreeInDefinitionOrder) {
    EXPECT_EQ(form_->formObject().name(), "#Formular1");
    EXPECT_EQ(form_->page().name(), "browseForm");
    Object& box = form_->object("btnExit");
    // The size is asserted before the children are indexed. Their order is the order of
    // definition, btnDn before btnUp.
    ASSERT_EQ(box.children().size(), 2u);
    EXPECT_EQ(box.children()[0]->name(), "btnDn");
    EXPECT_EQ(box.children()[1]->name(), "btnUp");
    EXPECT_EQ(box.container(), &form_->page());
    EXPECT_EQ(form_->page().container(), &form_->formObject());
    // ChangesReachTheFrontEndOnlyWhenSomethingChanged counts on btnDn starting out hidden.
    EXPECT_FALSE(form_->object("btnDn").visible());
    EXPECT_TRUE(form_->object("btnUp").visible());
    // Page twips add up the containers' offsets, the page's own excluded.
    EXPECT_EQ(form_->object("btnUp").pageX(), 7455);
    EXPECT_EQ(form_->object("btnUp").pageY(), 3315);
    // The page is the origin of these coordinates, so its own position comes out as 0 whatever
    // offset it has in the form.
    EXPECT_EQ(form_->page().pageX(), 0);
    EXPECT_EQ(form_->object("#Text9").value(), "Filemanagement");
}

// `found` is the spelling from the definition, which name() must return however the caller wrote
// it; nullptr means there is no such object. Only case is forgiven: "pathsList " with its trailing
// space finds nothing.
TEST_F(EngineTest, NamesIgnoreCase) {
    const std::vector<std::pair<const char*, const char*>> cases = {
        {"Pathslist", "pathsList"},   {"PATHSLISTBOX", "pathsListBox"}, {"currpath", "currPath"},
        {"#schalter3", "#Schalter3"}, {"BTNEXIT", "btnExit"},           {"nosuch", nullptr},
        {"pathsList ", nullptr},
    };
    for (const auto& [asked, found] : cases) {
        SCOPED_TRACE(asked);
        Object* o = form_->find(asked);
        if (!found) {
            EXPECT_EQ(o, nullptr);
            continue;
        }
        ASSERT_NE(o, nullptr);
        EXPECT_EQ(o->name(), found);
        // object() and find() must agree on the very same object. object() is tried only for names
        // that exist, because a missing one ends the process.
        EXPECT_EQ(&form_->object(asked), o);
    }
}

// find() answers a missing name with nullptr, while object() treats it as a programming error and
// dies. EXPECT_DEATH runs the call in a child process and matches the text against what that
// writes to stderr, so form_ survives here.
TEST_F(EngineTest, NamingAMissingObjectStopsWithItsName) {
    EXPECT_DEATH(form_->object("btnExt"), "no object named \"btnExt\"");
}

// bind() takes a list and keeps all of it or nothing. The errors repeat the names as the caller
// spelled them, which is why the last case expects BTNEXIT and not btnExit.
TEST_F(EngineTest, BadBindingIsAnErrorThatNamesIt) {
    auto noop = [](EventInfo&) {};
    struct Case {
        Binding binding;
        const char* message;
    };
    const std::vector<Case> cases = {
        {{"btnExt", "mouseDown", noop},
         "Cannot bind event method btnExt.mouseDown: the form has no object named \"btnExt\""},
        {{"btnExit", "mouseDwn", noop},
         "Cannot bind event method btnExit.mouseDwn: \"mouseDwn\" is not an event"},
        {{"btnExit", "ToggleButton", noop},
         "Cannot bind event method btnExit.ToggleButton: \"ToggleButton\" is not an event"},
        {{"btnExit", "mouseUp", nullptr},
         "Cannot bind event method btnExit.mouseUp: no method given"},
        {{"BTNEXIT", "open", noop}, "Cannot bind event method BTNEXIT.open: bound twice"},
    };
    // Takes btnExit.open beforehand, so that the BTNEXIT.open case is a second binding of the same
    // event, found despite the different case.
    bindOk({{"btnExit", "open", noop}});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        // A good binding before the bad one is not kept either.
        auto bound = form_->bind({{"currPath", "open", noop}, c.binding});
        ASSERT_FALSE(bound.ok());
        EXPECT_EQ(bound.error().message(), c.message);
        // Were the good binding kept, it would also still be there when the next case passes the
        // same one again.
        EXPECT_FALSE(form_->hasMethod(form_->object("currPath"), EventKind::Open));
    }
}

TEST_F(EngineTest, BindingsMatchObjectAndEventInAnyCase) {
    bindOk({logged("PATHSLISTBOX", "MouseDouble"), logged("pathslistbox", "mouseclick")});
    Object& field = form_->object("pathsListBox");
    EXPECT_TRUE(form_->hasMethod(field, EventKind::MouseDouble));
    EXPECT_TRUE(form_->hasMethod(field, EventKind::MouseClick));
    // Binding mouseDouble and mouseClick must not make the field answer for another mouse event.
    EXPECT_FALSE(form_->hasMethod(field, EventKind::MouseDown));
}

// The kinds are listed by hand, so a new EventKind is covered only once it is added here. The name
// "mouse", a mere prefix of several events, must give nullopt and not the first match.
TEST(EventNames, RoundTrip) {
    for (auto kind : {EventKind::Open, EventKind::MouseDown, EventKind::MouseUp,
                      EventKind::MouseEnter, EventKind::MouseExit, EventKind::MouseClick,
                      EventKind::MouseDouble, EventKind::PushButton, EventKind::NewValue}) {
        EXPECT_EQ(eventFromName(eventName(kind)), kind) << eventName(kind);
    }
    EXPECT_EQ(eventName(EventKind::MouseDouble), "mouseDouble");
    EXPECT_EQ(eventFromName("mouse"), std::nullopt);
}

// Selections count from 1, and 0 means that nothing is selected. value() and setValue() work on
// the selected item, so without a selection reading gives "" and writing does nothing.
TEST_F(EngineTest, ListCountSelectionAndValue) {
    ListState& list = form_->object("pathsList").list();
    list.setCount(3);
    EXPECT_EQ(list.count(), 3);
    EXPECT_EQ(list.selection(), 0);
    EXPECT_EQ(list.value(), "");
    list.setValue("ignored");  // nothing selected: nothing written
    EXPECT_THAT(*list.items(), ElementsAre("", "", ""));

    // Writes through the selection: i = 1 gives 'A' + 0 = "A", and i = 3 gives "C".
    for (long i = 1; i <= 3; ++i) {
        list.setSelection(i);
        list.setValue(std::string(1, static_cast<char>('A' + i - 1)));
    }
    EXPECT_THAT(*list.items(), ElementsAre("A", "B", "C"));

    // Pairs of the selection asked for and the one that results with three items: below the range
    // it becomes 0 (-1 gives 0), above it the last item (9 gives 3).
    const std::vector<std::pair<long, long>> clamped = {{-1, 0}, {0, 0}, {2, 2}, {3, 3}, {9, 3}};
    for (auto [asked, got] : clamped) {
        list.setSelection(asked);
        EXPECT_EQ(list.selection(), got) << asked;
    }
    list.setSelection(2);
    // The field holding the list has the selected item as its value.
    EXPECT_EQ(form_->object("pathsListBox").value(), "B");
    // The field and the list inside it share one ListState, so a change through either is seen by
    // both.
    EXPECT_EQ(&form_->object("pathsListBox").list(), &list);

    list.setSelection(3);
    list.setCount(2);  // shrinking keeps the first items and the selection in range
    EXPECT_THAT(*list.items(), ElementsAre("A", "B"));
    EXPECT_EQ(list.selection(), 2);
    // Growing again adds empty items; the "C" cut off by the shrink does not come back.
    list.setCount(4);
    EXPECT_THAT(*list.items(), ElementsAre("A", "B", "", ""));
}

// A list's items are shared with whoever holds them, so a write must build a new vector and swap
// it in. Changing the shared one in place would alter rows under a view that is still showing
// them.
TEST_F(EngineTest, ListWritesLeaveTheViewsItemsAlone) {
    ListState& list = form_->object("pathsList").list();
    list.setCount(2);
    list.setSelection(1);
    Items seen = list.items();  // what a view holds
    // Drops the notices from the setup above, so that only the one from setValue is counted.
    front_.changed.clear();
    list.setValue("C:\\");
    EXPECT_THAT(*seen, ElementsAre("", ""));
    EXPECT_THAT(*list.items(), ElementsAre("C:\\", ""));
    EXPECT_NE(seen.get(), list.items().get());
    EXPECT_THAT(front_.changed, ElementsAre("pathsList"));
}

// The first three calls set what is already there: btnDn is hidden, currPath is empty and nothing
// is selected. None of them may reach the front end, while each real change afterwards is told
// once and in order.
TEST_F(EngineTest, ChangesReachTheFrontEndOnlyWhenSomethingChanged) {
    Object& btnDn = form_->object("btnDn");
    Object& currPath = form_->object("currPath");
    btnDn.setVisible(false);
    currPath.setValue("");
    form_->object("pathsList").list().setSelection(0);
    EXPECT_TRUE(front_.changed.empty());
    btnDn.setVisible(true);
    currPath.setValue("C:\\DATA\\");
    EXPECT_THAT(front_.changed, ElementsAre("btnDn", "currPath"));
    EXPECT_TRUE(btnDn.visible());
    EXPECT_EQ(currPath.value(), "C:\\DATA\\");
}

// The accepted form is [:alias:table.field]. The alias keeps both its colons, case is kept as
// written, and blanks outside the brackets are ignored. Each part must be non-empty, and a second
// dot, as in dirs.db.directory, makes the text invalid.
TEST(DataSourceText, Parses) {
    struct Case {
        const char* text;
        std::optional<ColumnSource> want;
    };
    const std::vector<Case> cases = {
        {"[:Ostrel:dirs.directory]", ColumnSource{":Ostrel:", "dirs", "directory"}},
        {"[:OSTREL:FILES.Files]", ColumnSource{":OSTREL:", "FILES", "Files"}},
        {" [:a:b.c] ", ColumnSource{":a:", "b", "c"}},
        {":Ostrel:dirs.directory", std::nullopt},
        {"[:Ostrel:dirs.directory", std::nullopt},
        {"[Ostrel:dirs.directory]", std::nullopt},
        {"[::dirs.directory]", std::nullopt},
        {"[:Ostrel:dirs]", std::nullopt},
        {"[:Ostrel:.directory]", std::nullopt},
        {"[:Ostrel:dirs.]", std::nullopt},
        {"[:Ostrel:dirs.db.directory]", std::nullopt},
        {"[]", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        auto got = parseDataSource(c.text);
        // Once this holds, both sides have a value or neither has, so the comparisons below can
        // read `want` without a check of their own.
        ASSERT_EQ(got.has_value(), c.want.has_value());
        if (!got)
            continue;
        EXPECT_EQ(got->alias, c.want->alias);
        EXPECT_EQ(got->table, c.want->table);
        EXPECT_EQ(got->field, c.want->field);
    }
}

// DIRS.DB in the alias directory with the given rows.
void writeDirs(Host& host, const std::string& dir, const std::vector<std::string>& rows) {
    // The table is created by path but opened through the alias, so this works only when `dir` is
    // the directory :Ostrel: stands for. The rows read back in the order given.
    ASSERT_TRUE(createTable(dir + "/DIRS.DB", {"directory"}).ok());
    TCursor tc(host);
    ASSERT_TRUE(tc.open(":Ostrel:DIRS.DB"));
    ASSERT_TRUE(tc.edit());
    for (const auto& r : rows) {
        ASSERT_TRUE(tc.insertRecord());
        ASSERT_TRUE(tc.setField("directory", r));
    }
    ASSERT_TRUE(tc.endEdit());
    tc.close();
}

TEST_F(EngineTest, DataSourceShowsTheColumnAsTheTableStandsNow) {
    writeDirs(host_, tmp_.path(), {"C:\\", "C:\\DATA\\", "C:\\DATA\\SUB\\"});
    Object& field = form_->object("pathsListBox");
    Object& list = form_->object("pathsList");
    // Starts with more items and a later selection than the table can fill, so that the binding
    // has to replace the count (5 to 3) and drop the selection (4 to 0).
    list.list().setCount(5);
    list.list().setSelection(4);
    front_.changed.clear();

    // Set on the field holding the list, names in other cases.
    field.setDataSource("[:ostrel:DIRS.Directory]");
    EXPECT_THAT(*list.list().items(), ElementsAre("C:\\", "C:\\DATA\\", "C:\\DATA\\SUB\\"));
    EXPECT_EQ(list.list().selection(), 0);
    EXPECT_EQ(list.dataSource(), "[:ostrel:DIRS.Directory]");
    // Items, count and selection all changed, yet the front end is told once, and under the name
    // of the list, not of the field the source was set on.
    EXPECT_THAT(front_.changed, ElementsAre("pathsList"));
    EXPECT_TRUE(reported_.empty());

    // A later change of the table shows only when bound again.
    TCursor tc(host_);
    ASSERT_TRUE(tc.open(":Ostrel:DIRS.DB"));
    ASSERT_TRUE(tc.edit());
    tc.home();
    // Goes to the last record before inserting; the new row is expected at the end of the column.
    while (!tc.atLast())
        tc.nextRecord();
    ASSERT_TRUE(tc.insertRecord());
    ASSERT_TRUE(tc.setField("directory", "D:\\"));
    ASSERT_TRUE(tc.endEdit());
    tc.close();
    // The list holds a copy of the column, so the fourth row is not seen until the source is set
    // again, even though its text means the same column.
    EXPECT_EQ(list.list().count(), 3);
    list.setDataSource("[:Ostrel:dirs.directory]");
    EXPECT_THAT(*list.list().items(), ElementsAre("C:\\", "C:\\DATA\\", "C:\\DATA\\SUB\\", "D:\\"));
}

// While rows are held, itemsShown() gives what the view has so far and reads nothing more. count()
// and items() need the whole column and so fetch the rest first.
TEST_F(EngineTest, RowsHeldBackForTheFirstPaintComeWholeWhenAskedFor) {
    std::vector<std::string> rows, later;
    // The two sets differ in every row, D against E, so a mixture of an old and a new listing
    // can't pass for either.
    for (int i = 0; i < 500; ++i) {
        rows.push_back("C:\\D" + std::to_string(i) + "\\");
        later.push_back("C:\\E" + std::to_string(i) + "\\");
    }
    writeDirs(host_, tmp_.path(), rows);
    Object& list = form_->object("pathsList");
    // Replaces the table's rows behind the list's back, as another user of the table would.
    auto refill = [&](const std::vector<std::string>& with) {
        TCursor tc(host_);
        ASSERT_TRUE(tc.open(":Ostrel:DIRS.DB"));
        ASSERT_TRUE(tc.empty());
        ASSERT_TRUE(tc.edit());
        for (const auto& r : with) {
            ASSERT_TRUE(tc.insertRecord());
            ASSERT_TRUE(tc.setField("directory", r));
        }
        ASSERT_TRUE(tc.endEdit());
    };

    // Held: the view gets the first rows; asking the list for anything
    // reads the rest, and the view is told.
    form_->holdListRows();
    list.setDataSource("[:Ostrel:dirs.directory]");
    // A copy, because reading the rest replaces what itemsShown() points to.
    const auto shown = *list.list().itemsShown();
    // With all 500 rows already shown nothing would be held, and the checks below would prove
    // nothing.
    ASSERT_LT(shown.size(), rows.size());
    EXPECT_GE(shown.size(), 20u);
    EXPECT_TRUE(std::equal(shown.begin(), shown.end(), rows.begin()));
    front_.changed.clear();
    // This plain question is what triggers the reading. The view then has all 500 rows and has
    // been told once.
    EXPECT_EQ(list.list().count(), 500);
    EXPECT_EQ(*list.list().itemsShown(), rows);
    EXPECT_THAT(front_.changed, ElementsAre("pathsList"));

    // The rest is the table as it stands when read: whole, never the first
    // rows of one listing before the rest of another.
    list.setDataSource("[:Ostrel:dirs.directory]");
    // The hold is still on, so the list has the first D rows while the table now has only E rows.
    // readHeldRows() must end the hold and read from the top, not append E rows to D rows.
    refill(later);
    form_->readHeldRows();
    EXPECT_FALSE(form_->holdsListRows());
    EXPECT_EQ(*list.list().itemsShown(), later);
    EXPECT_EQ(*list.list().items(), later);

    // No hold: the whole column at once, as before.
    list.setDataSource("[:Ostrel:dirs.directory]");
    EXPECT_EQ(list.list().itemsShown()->size(), 500u);

    // A table with few rows is whole at once, held or not.
    refill({"C:\\"});
    form_->holdListRows();
    list.setDataSource("[:Ostrel:dirs.directory]");
    front_.changed.clear();
    EXPECT_EQ(*list.list().itemsShown(), std::vector<std::string>{"C:\\"});
    // Nothing was held back, so asking for the count changes nothing and the front end hears
    // nothing.
    EXPECT_EQ(list.list().count(), 1);
    EXPECT_TRUE(front_.changed.empty());
    form_->readHeldRows();
}

// Every failure has the same outcome, whether the text can't be parsed or names something that
// isn't there: the list is emptied, the selection goes to 0 and exactly one report is made.
TEST_F(EngineTest, DataSourceThatCannotBeReadIsReportedAndShowsNothing) {
    writeDirs(host_, tmp_.path(), {"C:\\"});
    const std::vector<const char*> cases = {
        "[:Ostrel:nosuch.directory]",   // no such table
        "[:Ostrel:dirs.nosuch]",        // no such field
        "[:Nowhere:dirs.directory]",    // no such alias
        "[:Ostrel:dirs.db.directory]",  // not a binding at all
        "Ostrel dirs",
    };
    Object& list = form_->object("pathsList");
    for (const char* text : cases) {
        SCOPED_TRACE(text);
        // Binds a good source first, so that there is a row for the failing one to clear. From the
        // second case on it also shows that a list recovers after a failure.
        list.setDataSource("[:Ostrel:dirs.directory]");
        ASSERT_EQ(list.list().count(), 1);
        reported_.clear();
        list.setDataSource(text);
        EXPECT_EQ(list.list().count(), 0);
        EXPECT_EQ(list.list().selection(), 0);
        EXPECT_EQ(reported_.size(), 1u);
    }
    // The report must name the object and quote the text it was given, so that the faulty binding
    // can be found.
    list.setDataSource("Ostrel dirs");
    EXPECT_THAT(reported_.back(), HasSubstr("pathsList"));
    EXPECT_THAT(reported_.back(), HasSubstr("\"Ostrel dirs\""));
}

}  // namespace
}  // namespace trovix::engine::testing
