// Keeping the lists and the drives current with what happens on disk.
#include "form/live_updates.h"

#include <algorithm>

#include "form/methods.h"
#include "form/trovix_form.h"
#include "host/core/system/host.h"
#include "host/core/files/mounts.h"
#include "host/core/tables/wait.h"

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
    if (watchId_)
        loop_.unwatch(watchId_);
    if (mountsId_)
        loop_.unwatch(mountsId_);
    if (timer_)
        loop_.cancel(timer_);
}

void LiveUpdates::listed() {
    const std::string here = trovix_.engineForm().object("Verzeichnis").value();
    if (here == followed_ && !watch_.directory().empty())
        return;  // a refresh of the directory followed: its news stay
    followed_ = here;
    ++generation_;
    const auto hostDir = host_.toHost(here);
    // A directory that cannot be followed was reported by its listing.
    if (!hostDir || !watch_.follow(*hostDir, host_.settings().showHidden))
        watch_.stop();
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
        // is followed in its turn; with nothing there it is gone.
        const std::string dir = watch_.directory();
        if (!dir.empty() && watch_.follow(dir, host_.settings().showHidden)) {
            entries = true;
        } else {
            watch_.stop();
            // An unmounted volume's drive is told of by the drives' follower.
            if (!changes.unmounted)
                gone();
            return;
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

void LiveUpdates::gone() {
    const std::string dir = followed_;
    loop_.post([this, dir] {
        trovix_.engineForm().message("The directory " + dir +
                                     " is gone: it was removed or moved away");
    });
}

// As F5: both tables refilled from the directory, the selections kept on
// the same names where they still are.
void LiveUpdates::refresh() {
    if (!host_.toHost(followed_))
        return;  // its drive went away, which the drives' follower tells
    {
        TableEventScope move;  // a move of its own, as TrovixForm::moveTo makes it
        trovix_.methods().relistKeepingSelections(followed_);
    }
    lastRefresh_ = std::chrono::steady_clock::now();
    ++refreshes_;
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
        if (was && after.root(letter) != was) {
            form.message("Drive " + std::string(1, letter) + ": is gone: " + *was +
                         " is no longer mounted");
        }
    });
}

}  // namespace trovix::form
