// Keeping the lists and the drives current with what happens on disk.
#include "form/live_updates.h"

#include <algorithm>
#include <utility>

#include "form/methods.h"
#include "form/trovix_form.h"
#include "host/core/base/translate.h"
#include "host/core/system/host.h"
#include "host/core/tables/tcursor.h"
#include "host/core/tables/wait.h"
#include "host/core/files/mounts.h"

namespace trovix::form {

namespace {

long indexOf(const engine::Items& items, const std::string& value) {
    auto it = std::find(items->begin(), items->end(), value);
    return it == items->end() ? 0 : static_cast<long>(it - items->begin()) + 1;
}

}  // namespace

LiveUpdates::LiveUpdates(TrovixForm& trovix, Host& host, EventLoop& loop)
    : trovix_(trovix), host_(host), loop_(loop) {
    if (watch_.fd() >= 0)
        watchId_ =
            loop_.watch(watch_.fd(), EventLoop::Ready::Input, [this] { onDirectoryEvents(); });
}

LiveUpdates::~LiveUpdates() {
    if (tableRetry_)
        loop_.cancel(tableRetry_);
    if (watchId_)
        loop_.unwatch(watchId_);
    if (mountsId_)
        loop_.unwatch(mountsId_);
    if (timer_)
        loop_.cancel(timer_);
}

void LiveUpdates::listed() {
    watchHeldTables();
    const std::string here = trovix_.engineForm().object("Verzeichnis").value();
    if (here == followed_ && !watch_.directory().empty())
        return;  // a refresh of the directory followed: its news stay
    followed_ = here;
    ++generation_;
    const auto hostDir = host_.toHost(here);
    if (hostDir && watch_.follow(*hostDir, host_.settings().showHidden)) {
        unfollowedTold_ = false;
        return;
    }
    watch_.stop();
    // A directory that cannot be read was reported by its listing; a
    // system that gives no watch at all is said once, until one is given.
    const DirectoryWatch::Unwatched why = watch_.unwatched();
    if (!hostDir || why == DirectoryWatch::Unwatched::No || unfollowedTold_)
        return;
    unfollowedTold_ = true;
    trovix_.engineForm().message(
        why == DirectoryWatch::Unwatched::NoInstance
            ? _("The lists will not follow changes: no inotify instance is left; F5 reads "
                "them again")
            : _("The lists will not follow changes: no inotify watch is left; F5 reads them "
                "again"));
}

void LiveUpdates::onDirectoryEvents() {
    watch_.read();
    if (watch_.pending())
        schedule();
}

// The first change after a quiet spell waits a moment for the rest of its
// burst; later ones wait for a second to have passed since the last refresh.
void LiveUpdates::schedule() {
    if (timer_ || refreshPosted_)
        return;
    const auto now = std::chrono::steady_clock::now();
    const auto wait =
        std::max<std::chrono::steady_clock::duration>(settle, lastRefresh_ + spacing - now);
    timer_ = loop_.after(std::chrono::ceil<std::chrono::milliseconds>(wait), [this] {
        timer_ = 0;
        due();
    });
}

void LiveUpdates::due() {
    watch_.read();
    const DirectoryWatch::Changes changes = watch_.take();
    bool entries = changes.entries;
    if (changes.gone || changes.unmounted) {
        // A directory made again in its place, or the one a volume covered,
        // is followed in its turn; with nothing there the form leaves it.
        const std::string dir = watch_.directory();
        if (!dir.empty() && watch_.follow(dir, host_.settings().showHidden)) {
            entries = true;
        } else {
            watch_.stop();
            gone_ = changes.unmounted ? DirectoryGone::Unmounted : DirectoryGone::Removed;
            entries = true;
        }
    }
    if (entries)
        requestRefresh(generation_);
}

void LiveUpdates::requestRefresh(long generation) {
    refreshPosted_ = true;
    loop_.post([this, generation] {
        refreshPosted_ = false;
        if (generation != generation_)
            return;  // moved on meanwhile: that listing is new
        if (typing()) {
            ++postponed_;
            // Not under the hands of someone typing into a field: later.
            timer_ = loop_.after(spacing, [this, generation] {
                timer_ = 0;
                requestRefresh(generation);
            });
            return;
        }
        refresh();
        if (watch_.pending())
            schedule();  // what came while it waited
    });
}

bool LiveUpdates::typing() const {
    const engine::Object* focus = trovix_.engineForm().focus();
    return focus && focus->typedText();
}

// As F5: both tables refilled from the directory, the selections kept on
// the same names where they still are; a directory gone is left.
void LiveUpdates::refresh() {
    const std::optional<DirectoryGone> gone = std::exchange(gone_, std::nullopt);
    if (!gone && !host_.toHost(followed_))
        return;  // its drive went away, which the drives' follower tells
    if (gone) {
        // A listing of its own, chosen afresh; what was typed and left stays.
        engine::Form& form = trovix_.engineForm();
        std::vector<std::pair<engine::Object*, std::string>> typed;
        for (const auto& object : form.objects()) {
            if (object->typedText())
                typed.emplace_back(object.get(), *object->typedText());
        }
        trovix_.methods().leaveGone(*gone);
        for (auto& [field, text] : typed) {
            form.typing(*field, text);
            form.notifyChanged(*field);
        }
    } else {
        TableEventScope move;  // a move of its own, as TrovixForm::moveTo makes it
        trovix_.methods().relistKeepingSelections(followed_);
    }
    lastRefresh_ = std::chrono::steady_clock::now();
    ++refreshes_;
}

void LiveUpdates::watchHeldTables() {
    if (rereading_)
        return;  // what the step met is looked at once it ends
    for (const std::string& name : TableEventScope::heldTables()) {
        const auto file = tableFile(host_, name);
        const std::string key = file ? *file : name;
        if (std::none_of(held_.begin(), held_.end(), [&](const auto& h) { return h.first == key; }))
            held_.emplace_back(key, name);
    }
    if (held_.empty() || tableRetry_)
        return;
    tableRetryNext_ = tableRetryFirst;
    tableRetry_ = loop_.after(tableRetryNext_, [this] {
        tableRetry_ = 0;
        lookAtHeldTables();
    });
}

// A look costs one open of each table and no wait. Before any move the
// start's step only reads; a move's listing writes.
void LiveUpdates::lookAtHeldTables() {
    const bool write = trovix_.methods().Num > 0;
    const bool held = std::any_of(held_.begin(), held_.end(), [&](const auto& table) {
        return tableHeldNow(host_, table.second, write);
    });
    if (!held) {
        loop_.post([this] { readHeldTablesAgain(); });
        return;
    }
    tableRetryNext_ = std::min(tableRetryNext_ * 2, tableRetryMost);
    tableRetry_ = loop_.after(tableRetryNext_, [this] {
        tableRetry_ = 0;
        lookAtHeldTables();
    });
}

// The step the hold spoiled, done again: before any move the start's
// reading of the directory table, after one the listing of the directory
// shown, as F5 makes it.
void LiveUpdates::readHeldTablesAgain() {
    if (held_.empty())
        return;
    const std::vector<std::pair<std::string, std::string>> were = std::exchange(held_, {});
    std::vector<std::string> still;
    {
        TableEventScope step;
        rereading_ = true;
        Methods& methods = trovix_.methods();
        if (methods.Num == 0)
            methods.readDirectoryTableAgain();
        else
            refresh();
        rereading_ = false;
        still = TableEventScope::heldTables();
    }
    if (still.empty()) {
        for (const auto& table : were) {
            trovix_.engineForm().message(
                fill(_("{1} can be read again: the lists show its rows"), {table.second}));
        }
        return;
    }
    // Held again meanwhile: looked at anew.
    held_ = were;
    watchHeldTables();
}

void LiveUpdates::followMounts(const std::string& mountTable, DriveMap configured) {
    configured_ = std::move(configured);
    mounts_ = std::make_unique<MountWatch>(mountTable);
    if (mounts_->fd() < 0)
        return;
    // The first read arms the kernel's notice; what was mounted since the
    // drives were made counts already. The form is not open yet.
    host_.setDrives(withVolumes(configured_, mounts_->volumes(), host_.driveMap()));
    mountsId_ = loop_.watch(mounts_->fd(), EventLoop::Ready::Priority, [this] { mountsChanged(); });
}

void LiveUpdates::mountsChanged() {
    if (!mounts_)
        return;
    const std::vector<std::string> volumes = mounts_->volumes();
    loop_.post([this, volumes] {
        const DriveMap before = host_.driveMap();
        DriveMap after = withVolumes(configured_, volumes, before);
        if (after.entries() == before.entries())
            return;
        host_.setDrives(after);
        engine::Form& form = trovix_.engineForm();
        engine::Object& drivesList = form.object("drivesList");
        const std::string selected = drivesList.list().value();
        trovix_.methods().fillDrivesList();
        drivesList.list().setSelection(indexOf(drivesList.list().items(), selected));

        const std::string here = form.object("Verzeichnis").value();
        const char letter = here.empty() ? 0 : here.front();
        const auto was = before.root(letter);
        if (!was || after.root(letter) == was)
            return;
        // Its volume went with the drive: the form leaves what it showed.
        const std::optional<std::string> went = trovix_.methods().leaveGoneDirectory();
        const std::string drive(1, letter);
        if (went && went != here) {
            form.message(fill(_("Drive {1}: is gone: {2} is no longer mounted; showing {3}"),
                              {drive, *was, *went}));
        } else {
            form.message(fill(_("Drive {1}: is gone: {2} is no longer mounted"), {drive, *was}));
        }
    });
}

}  // namespace trovix::form
