// The Trovix form put together: objects, variables and the table that binds
// each event method to its object.
#include "form/trovix_form.h"

#include "form/live_updates.h"
#include "form/methods.h"
#include "form/objects.h"
#include "host/core/processes/extlib.h"
#include "host/core/system/view_state.h"
#include "host/core/tables/wait.h"

namespace trovix::form {

// Puts the form together and drives it from outside. TrovixForm::create loads the objects, builds
// Methods on them, binds events, typed input and menus, and adds LiveUpdates when there is an
// event loop. Methods looks its objects up once, here, and keeps references, so the loaded form
// must exist first and outlive it. Afterwards open() or openAndMoveTo() starts the form, while
// refresh() and moveTo() lead to the same path double-click that a user's move takes.
Methods::Methods(engine::Form& form, Host& host, FormOptions options)
    : form_(form),
      host_(host),
      options_(std::move(options)),
      drivesList(form.object("drivesList")),
      pathsList(form.object("Pathslist")),
      Dateilist(form.object("Dateilist")),
      currPath(form.object("currPath")),
      Verzeichnis(form.object("Verzeichnis")),
      Dateityp(form.object("Dateityp")),
      Anleitung(form.object("Anleitung")),
      btnUp(form.object("btnUp")),
      btnDn(form.object("btnDn")),
      btnExit(form.object("btnExit")),
      dirsTC(host) {}

Methods::~Methods() = default;

std::vector<engine::Binding> Methods::bindings() {
    // Turns a member function into a callback that holds this object's address, so the bindings
    // may be called only while this Methods lives.
    auto m = [this](void (Methods::*method)(EventInfo&)) {
        return [this, method](EventInfo& e) { (this->*method)(e); };
    };
    // Mouse events are bound to the framing fields, such as pathsListBox, and not to the lists
    // inside them. Text typed into currPath has no row here, because create() registers it as a
    // typed command.
    return {
        {"#Formular1", "open", m(&Methods::formOpen)},
        {"browseForm", "open", m(&Methods::pageOpen)},
        {"currPath", "open", m(&Methods::currPathOpen)},
        {"drivesListBox", "mouseDouble", m(&Methods::drivesListBoxMouseDouble)},
        {"pathsListBox", "mouseDouble", m(&Methods::pathsListBoxMouseDouble)},
        {"pathsListBox", "mouseClick", m(&Methods::pathsListBoxMouseClick)},
        {"Dateityp", "open", m(&Methods::dateitypOpen)},
        {"Dateityp", "newValue", m(&Methods::dateitypNewValue)},
        {"Dateilistbox", "mouseClick", m(&Methods::dateilistboxMouseClick)},
        {"Dateilistbox", "mouseDouble", m(&Methods::dateilistboxMouseDouble)},
        {"#Schalter3", "pushButton", m(&Methods::schalter3PushButton)},
        {"btnExit", "open", m(&Methods::btnExitOpen)},
        {"btnExit", "mouseDown", m(&Methods::btnExitMouseDown)},
        {"btnExit", "mouseUp", m(&Methods::btnExitMouseUp)},
        {"btnExit", "mouseEnter", m(&Methods::btnExitMouseEnter)},
        {"btnExit", "mouseExit", m(&Methods::btnExitMouseExit)},
        {"btnExit", "pushButton", m(&Methods::btnExitPushButton)},
    };
}

// A right-click or the Menu key on an item; on the drive list, the places.
std::vector<engine::MenuEntry> Methods::itemMenu(Object& list, long row) {
    // Rows count from 1: with three items, rows 1 to 3 read indexes 0 to 2, and rows 0 and 4 get
    // no menu.
    const auto& items = *list.list().items();
    if (row < 1 || row > static_cast<long>(items.size()))
        return {};
    const std::string& item = items[static_cast<std::size_t>(row - 1)];
    if (item.empty())
        return {};
    // The list is told by its address, not its name, which works because drivesList refers to the
    // form's own object.
    if (&list == &drivesList)
        return placesMenu();
    if (&list == &pathsList)
        return pathMenu(row, item);
    if (&list == &Dateilist)
        return fileMenu(row, item);
    return {};
}

// Stops at the first step that fails and returns its error; what was built so far goes with the
// local pointer.
Result<std::unique_ptr<TrovixForm>> TrovixForm::create(Host& host, engine::FrontEnd& frontEnd,
                                                       FormOptions options) {
    auto loaded = engine::Form::load(host, frontEnd, objectTable());
    if (!loaded) {
        return loaded.error();
    }
    std::unique_ptr<TrovixForm> made(new TrovixForm());
    made->form_ = std::move(loaded).value();
    // A view remembered from an earlier run wins over the settings' default.
    if (!options.viewStateFile.empty()) {
        // With nothing remembered, the host keeps the setting it already has.
        if (const auto show = rememberedShowHidden(options.viewStateFile))
            host.setShowHidden(*show);
    }
    // These are copied out now because options is moved into Methods below and must not be read
    // after that.
    EventLoop* events = options.events;
    std::optional<std::string> mountTable = options.mountTable;
    DriveMap configured = options.configuredDrives;
    made->methods_ = std::make_unique<Methods>(*made->form_, host, std::move(options));
    if (Status bound = made->form_->bind(made->methods_->bindings()); !bound) {
        return bound.error();
    }
    // The callbacks below keep this reference; it stays good when the form is returned, since only
    // the pointer to it moves and Methods stays where it is.
    Methods& m = *made->methods_;
    engine::TypedCommand typedPath{
        [&m](const std::string& text) { return m.currPathCommit(text); },
        [&m](const std::string& text) { return m.currPathComplete(text); }};
    if (Status typed = made->form_->setTypedCommand("currPath", std::move(typedPath)); !typed) {
        return typed.error();
    }
    made->form_->setMenus([&m](Object& list, long row) { return m.itemMenu(list, row); });
    if (Status checked = made->form_->setCommitCheck("Dateityp", &Methods::patternRefusal);
        !checked) {
        return checked.error();
    }
    // Without an event loop the lists and drives are not followed, and a mount table given in the
    // options has no effect.
    if (events) {
        made->live_ = std::make_unique<LiveUpdates>(*made, host, *events);
        // The callback holds a bare pointer, so files() must not run once live_ is destroyed or
        // replaced.
        made->methods_->onListed = [live = made->live_.get()] { live->listed(); };
        if (mountTable)
            made->live_->followMounts(*mountTable, std::move(configured));
    }
    return made;
}

// Defaulted here, where Methods and LiveUpdates are complete types and can be deleted.
TrovixForm::~TrovixForm() = default;

void TrovixForm::open() {
    TableEventScope opening;  // the engine's, and what it met
    form_->open();
    // Runs while the scope above is still alive, because watchHeldTables() needs the tables met as
    // held during the open.
    if (live_)
        live_->watchHeldTables();
}

void TrovixForm::waitForSound() {
    methods_->waitForSound();
}

void TrovixForm::startSound() {
    methods_->startSound();
}

void TrovixForm::closeTables() {
    methods_->dirsTC.close();
}

void TrovixForm::openAndMoveTo(const std::string& dosDir) {
    // Raised only around the open, so that the page leaves the file table for the coming move to
    // refill.
    methods_->moveFollows = true;
    form_->open();
    methods_->moveFollows = false;
    std::string entry = dosDir;
    if (entry.empty() || entry.back() != '\\') {
        entry += '\\';
    }
    TableEventScope move;
    // A move refused (the directory went meanwhile) leaves the file table
    // as the open would have.
    if (!methods_->doubleClickPathEntry(entry)) {
        methods_->emptyFileTable();
    }
}

void TrovixForm::refresh() {
    const std::string here = form_->object("Verzeichnis").value();
    if (here.empty())
        return;
    // A refusal means the shown directory can no longer be entered, so the form leaves it;
    // otherwise moving to the same directory reads it again.
    if (methods_->moveRefusal(here, here))
        methods_->leaveGone(DirectoryGone::Removed);
    else
        moveTo(here);
}

void TrovixForm::moveTo(const std::string& dosDir) {
    std::string entry = dosDir;
    if (entry.empty() || entry.back() != '\\') {
        entry += '\\';
    }
    // A move of its own, as a double-click is: one wait budget, and its
    // lists show what its refills wrote.
    TableEventScope move;
    // The result can be ignored: a refused move has changed nothing and has already said why.
    methods_->doubleClickPathEntry(entry);
}

}  // namespace trovix::form
