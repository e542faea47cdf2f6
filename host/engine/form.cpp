// The form engine's core: loading the objects, binding event methods,
// delivering open and queued events, and the form services.
#include "host/engine/form.h"

#include <cstdio>
#include <cstdlib>

#include "host/core/tables/wait.h"
#include "host/core/text/text.h"

namespace trovix::engine {

namespace {

// A method (or a host event) at work while it lives: the events it raises
// wait in the queue for the outermost one's end.
class InMethod {
public:
    explicit InMethod(int& depth) : depth_(depth) { ++depth_; }
    // Also runs when a method throws; a depth left above zero would keep drain() from ever
    // delivering again.
    ~InMethod() { --depth_; }
    InMethod(const InMethod&) = delete;
    InMethod& operator=(const InMethod&) = delete;

private:
    int& depth_;
};

Error loadError(const std::string& name, std::string reason) {
    return Error{"Cannot load form object", name, std::move(reason)};
}

// The shape every form has: the window, its one page, then the page's objects.
std::optional<std::string> misplacedKind(std::size_t index, const ObjectDef& d) {
    // load() looks up no container for the first object, so a container named there has to be
    // refused here.
    if (index == 0) {
        if (d.kind != Kind::Form)
            return "the first object must be the form";
        if (!d.container.empty())
            return "the form lies inside no other object";
        return std::nullopt;
    }
    if (index == 1 && d.kind != Kind::Page)
        return "the second object must be the page";
    if (index > 1 && (d.kind == Kind::Form || d.kind == Kind::Page)) {
        return "a form holds one form object and one page";
    }
    return std::nullopt;
}

}  // namespace

// Takes the definitions in order and appends each object only once its checks pass, so find() sees
// just the earlier ones. That catches both duplicates and containers named too late. An error
// discards the whole partly built form. Success guarantees that objects_[0] is the form and
// objects_[1] the page, which formObject() and page() rely on.
Result<std::unique_ptr<Form>> Form::load(Host& host, FrontEnd& frontEnd, FormDef def) {
    std::unique_ptr<Form> form(new Form(host, frontEnd));
    if (def.size() < 2) {
        return Error{"Cannot load the form", "", "it needs a form object and a page"};
    }
    for (std::size_t i = 0; i < def.size(); ++i) {
        ObjectDef& d = def[i];
        if (d.name.empty())
            return loadError("#" + std::to_string(i + 1), "it has no name");
        if (auto reason = misplacedKind(i, d))
            return loadError(d.name, *reason);
        if (const Object* other = form->find(d.name)) {
            return loadError(d.name, "the name is taken by " + other->name());
        }
        Object* container = nullptr;
        if (i > 0) {
            // Containers come first in tree order, so a container named
            // later is as unknown as one never named.
            container = form->find(d.container);
            if (!container) {
                return loadError(d.name, "no object named \"" + d.container + "\" holds it");
            }
            if (i == 1 && container->kind() != Kind::Form) {
                return loadError(d.name, "the page lies inside the form");
            }
        }
        // This empties `d`, so its name and container must be used before here. Each object has
        // its own allocation, so the raw pointers to containers and children stay valid while
        // objects_ grows.
        std::unique_ptr<Object> object(new Object(*form, std::move(d)));
        object->container_ = container;
        // Written directly and not through setValue(), so the initial text raises no newValue.
        object->value_ = object->def_.text;
        object->list_.owner_ = object.get();
        if (container)
            container->children_.push_back(object.get());
        form->objects_.push_back(std::move(object));
    }
    return form;
}

Object* Form::find(std::string_view name) const {
    for (const auto& o : objects_) {
        if (equalsIgnoringCase(o->name(), name))
            return o.get();
    }
    return nullptr;
}

Object& Form::object(std::string_view name) const {
    Object* o = find(name);
    if (!o) {
        // A method naming an object the form does not have cannot run at
        // all; stopping here names the culprit instead of crashing later.
        std::fprintf(stderr, "trovix: the form has no object named \"%.*s\"\n",
                     static_cast<int>(name.size()), name.data());
        std::abort();
    }
    return *o;
}

Object& Form::page() const {
    return *objects_[1];
}

// All or nothing: bindings gather in `resolved` and reach methods_ only when every one has passed,
// so an error leaves the form's methods as they were.
Status Form::bind(std::vector<Binding> bindings) {
    std::map<std::pair<const Object*, EventKind>, Method> resolved;
    for (auto& b : bindings) {
        auto fail = [&](const std::string& reason) {
            return Error{"Cannot bind event method", b.object + "." + b.event, reason};
        };
        const Object* object = find(b.object);
        if (!object)
            return fail("the form has no object named \"" + b.object + "\"");
        auto kind = eventFromName(b.event);
        if (!kind)
            return fail("\"" + b.event + "\" is not an event");
        if (!b.method)
            return fail("no method given");
        std::pair<const Object*, EventKind> key{object, *kind};
        // Looks at earlier bind() calls as well as this one. The key is the object and the kind,
        // not the spelling, so "pathsList.open" and "PATHSLIST.Open" clash.
        if (methods_.count(key) || resolved.count(key))
            return fail("bound twice");
        resolved.emplace(key, std::move(b.method));
    }
    methods_.merge(resolved);
    return {};
}

void Form::open() {
    if (open_ || closed_)
        return;
    // Set before any method runs, so an open() called from an open method returns at once.
    open_ = true;
    // Opening is one step for the user: one budget for tables held elsewhere.
    TableEventScope waits;
    Object& self = formObject();
    dispatch(EventKind::Open, self);
    dispatch(EventKind::Open, self, true);
    dispatch(EventKind::Open, page());
    // If a method closes the form, the loop still goes on, but run() then does nothing.
    for (std::size_t i = 2; i < objects_.size(); ++i) {
        Object& o = *objects_[i];
        if (!hasMethod(o, EventKind::Open))
            continue;
        dispatch(EventKind::Open, self, true);
        dispatch(EventKind::Open, page(), true);
        dispatch(EventKind::Open, o);
    }
}

bool Form::hasMethod(const Object& object, EventKind kind) const {
    return methods_.count({&object, kind}) > 0;
}

// Called from inside a method, this runs the target's method at once, but drain() returns early
// and the queued events wait for the outermost one.
void Form::dispatch(EventKind kind, Object& target, bool preFilter) {
    run(kind, target, preFilter);
    drain();
}

// Every event method is called from here, so this closed_ test is what stops them all after
// close(). `preFilter` is only passed on to the method; it does not affect which method is found.
void Form::run(EventKind kind, Object& target, bool preFilter) {
    if (closed_)
        return;
    auto it = methods_.find({&target, kind});
    if (it == methods_.end())
        return;
    EventInfo info(kind, target, preFilter, leftDown_);
    // However many table calls the method makes, a table that another
    // program holds costs it one short wait in all.
    TableEventScope waits;
    const InMethod inMethod(depth_);
    it->second(info);
}

// NOTE: events raised inside a method wait in the queue until the
// outermost method has ended: each method runs to its end first.
void Form::post(EventKind kind, Object& target) {
    queue_.emplace_back(kind, &target);
    drain();
}

// Raised events go before host events, and the queue is looked at again after each task, so what
// one host event causes is delivered before the next one starts. The depth test keeps this loop
// from being entered again by a method it is running.
void Form::drain() {
    if (depth_ > 0)
        return;
    while (!queue_.empty() || !hostEvents_.empty()) {
        if (!queue_.empty()) {
            // Copied out and removed before the call, because the method may post more events or
            // close the form, which clears the queue.
            auto [kind, target] = queue_.front();
            queue_.pop_front();
            run(kind, *target, false);
            continue;
        }
        std::function<void()> task = std::move(hostEvents_.front());
        hostEvents_.pop_front();
        // close() leaves hostEvents_ alone; the tasks still waiting are dropped here without
        // running.
        if (closed_)
            continue;
        const InMethod inMethod(depth_);
        task();
    }
}

void Form::hostEvent(std::function<void()> task) {
    hostEvents_.push_back(std::move(task));
    drain();
}

void Form::readHeldRows() {
    // The hold ends first, so a list bound from now on reads its whole column. Calling items()
    // below is what makes each list fetch its remaining rows.
    holdRows_ = false;
    for (const auto& object : objects_) {
        if (object->kind() == Kind::List)
            object->list_.items();
    }
}

void Form::notifyChanged(const Object& object) {
    frontEnd_.objectChanged(object);
}

void Form::typing(Object& field, std::string_view text) {
    if (closed_ || field.kind() != Kind::Field || field.listObject())
        return;
    field.typed_ = std::string(text);
}

// A field without a command passes its check, if it has one, and then takes the text as its value.
// A command field runs its command instead, and its typed text survives a refusal.
void Form::commitTyped(Object& field, std::string_view text) {
    if (closed_)
        return;
    auto command = commands_.find(&field);
    if (command == commands_.end()) {
        field.typed_.reset();
        if (auto check = commitChecks_.find(&field); check != commitChecks_.end()) {
            if (std::optional<std::string> refusal = check->second(text)) {
                message(*refusal);
                refusals_[&field] = *refusal;
                // The view still shows the refused text; it goes back to the value.
                notifyChanged(field);
                return;
            }
        }
        // Withdraws the old refusal before setValue(), so a message written by a newValue method
        // is not affected.
        typedSettled(field);
        field.setValue(text);
        return;
    }
    // A copy, since the command may change or drop typed_ and a refused text has to be put back
    // afterwards.
    const std::string asked(text);
    field.typed_ = asked;
    bool done = false;
    // Counting messages also notices a command that writes the same text again: with 4 before and
    // 5 after, status_ holds its reason. Comparing the texts would miss that.
    const unsigned long messagesBefore = messages_;
    asMethod([&] { done = command->second.commit(asked); });
    if (closed_)
        return;
    if (!done && messages_ != messagesBefore)
        refusals_[&field] = status_;
    if (done) {
        typedSettled(field);
        // A command that wrote the field's value has already dropped the typed text; only
        // otherwise does it have to be cleared and the view told.
        if (field.typed_) {
            field.typed_.reset();
            notifyChanged(field);
        }
    } else {
        field.typed_ = asked;
        notifyChanged(field);
        frontEnd_.selectTyped(field);
    }
}

// Withdraws before erasing, because the text passed to withdraw() lives in the entry being erased.
void Form::typedSettled(const Object& field) {
    if (auto refusal = refusals_.find(&field); refusal != refusals_.end()) {
        withdraw(refusal->second);
        refusals_.erase(refusal);
    }
}

void Form::leaveTyped(Object& field, std::string_view text) {
    if (commands_.count(&field))
        typing(field, text);
    else
        commitTyped(field, text);
}

Status Form::setTypedCommand(std::string_view name, TypedCommand command) {
    Object* field = find(name);
    if (!field || field->kind() != Kind::Field)
        return Error{"Cannot set a typed command", std::string(name), "no such field"};
    commands_[field] = std::move(command);
    return {};
}

// Rows count from 1, so 0 and anything past the last item are ignored. The double-click goes to
// the object the list routes to, not necessarily to the list itself.
void Form::openItem(Object& list, long row) {
    Object* items = list.listObject();
    if (closed_ || !items || row < 1 || row > items->list().count())
        return;
    // The first click of a double-click selects the item and clicks it, so
    // that what a click shows (an instruction, a chosen path) is of this one.
    selectAndClick(*items, row);
    dispatch(EventKind::MouseDouble, *routeTarget(items));
}

// The inner block must end before drain(): while the guard lives, depth_ is above zero and drain()
// would deliver nothing.
void Form::asMethod(const std::function<void()>& code) {
    {
        TableEventScope waits;  // a method's budget, as in run()
        const InMethod inMethod(depth_);
        code();
    }
    drain();
}

Status Form::setCommitCheck(std::string_view field, CommitCheck check) {
    Object* o = find(field);
    if (!o)
        return Error{"Cannot check typed values", std::string(field),
                     "the form has no such object"};
    commitChecks_[o] = std::move(check);
    return {};
}

void Form::msgInfo(const std::string& title, const std::string& text) {
    frontEnd_.msgInfo(title, text);
}

bool Form::askText(const std::string& title, const std::string& prompt, const std::string& initial,
                   const FrontEnd::Acceptor& accept) {
    if (closed_)
        return false;
    return frontEnd_.askText(title, prompt, initial, accept);
}

void Form::selectText(Object& field) {
    if (closed_ || field.kind() == Kind::List)
        return;
    setFocus(field);
    // setFocus() accepts only objects of the Tab order, so the text is selected only if the focus
    // really arrived.
    if (focus_ == &field)
        frontEnd_.selectText(field);
}

void Form::message(const std::string& text) {
    status_ = text;
    // Counts repeats of the same text too; commitTyped() depends on that to tell whether a command
    // gave a reason.
    ++messages_;
    frontEnd_.statusLine(text);
}

// The front end is asked even when status_ holds another text, since it decides by what its own
// line shows.
void Form::withdraw(const std::string& text) {
    if (text.empty())
        return;
    if (status_ == text)
        status_.clear();
    frontEnd_.withdrawStatus(text);
}

void Form::detail(const Object& list, const std::string& text) {
    const Object* shown = list.listObject();
    detailList_ = text.empty() || !shown ? nullptr : shown;
    if (detailList_) {
        // Reads items_ directly, because items() would fetch rows still held back.
        detailItems_ = shown->list_.items_.get();
        detailSelection_ = shown->list_.selection_;
    }
    frontEnd_.statusDetail(text);
}

// Clears the detail only if the items or the selection differ from those remembered in detail(). A
// notice arriving after a line was written for the item now selected therefore leaves that line
// alone.
void Form::listChanged(const Object& list) {
    if (&list != detailList_)
        return;
    if (list.list_.items_.get() == detailItems_ && list.list_.selection_ == detailSelection_)
        return;
    detailList_ = nullptr;
    frontEnd_.statusDetail("");
}

void Form::copyText(const std::string& text) {
    frontEnd_.copyText(text);
}

void Form::formReturn(const std::string& value) {
    frontEnd_.formReturn(value);
}

// An exact comparison with the form object's text; unlike object names, the title must match in
// case.
bool Form::attach(std::string_view title) const {
    return formObject().def().text == title;
}

void Form::close() {
    if (closed_)
        return;
    // Set before the front end is told, so a close() called back from there returns at once.
    closed_ = true;
    open_ = false;
    queue_.clear();
    frontEnd_.closeForm();
}

void Form::openDocument(FrontEnd::Document kind, const std::string& dosPath) {
    frontEnd_.openDocument(kind, dosPath);
}

bool FormHandle::attach(Form& form, std::string_view title) {
    // A title that does not match also drops the form attached before. The handle does not own the
    // form, which must outlive its use here.
    form_ = form.attach(title) ? &form : nullptr;
    return form_ != nullptr;
}

void FormHandle::close() {
    if (form_)
        form_->close();
}

}  // namespace trovix::engine
