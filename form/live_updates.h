// Keeps the form current while it is open: the two lists follow changes of
// the directory they show, and the drive list follows the mounted volumes.
#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "form/trovix_form.h"
#include "host/core/files/dir_watch.h"
#include "host/core/system/event_loop.h"
#include "host/core/system/settings.h"

namespace trovix {
class Host;
class MountWatch;
}  // namespace trovix

namespace trovix::form {

class TrovixForm;

class LiveUpdates {
public:
    // A change of the shown directory's entries refreshes both lists as F5
    // does, within a second, and at most once a second while changes go on.
    LiveUpdates(TrovixForm& trovix, Host& host, EventLoop& loop);
    ~LiveUpdates();
    LiveUpdates(const LiveUpdates&) = delete;
    LiveUpdates& operator=(const LiveUpdates&) = delete;

    // The file list was built anew: the directory it shows is the one to follow.
    void listed();
    // Called within a step's table scope: a table that another program held
    // during the step is looked at from the event loop at growing intervals
    // (tableRetryFirst doubling up to tableRetryMost), and as soon as it is
    // free the step is made again and the status line says so.
    void watchHeldTables();
    std::chrono::milliseconds tableRetryFirst = std::chrono::milliseconds(50);
    std::chrono::milliseconds tableRetryMost = std::chrono::seconds(1);

    // Follows the volumes of this mount table as drives besides `configured`.
    void followMounts(const std::string& mountTable, DriveMap configured);
    // Reads the mount table again and rebuilds the drive list if it changed.
    void mountsChanged();

    // The least time between two refreshes.
    std::chrono::milliseconds spacing = std::chrono::seconds(1);
    // How long the first change of a quiet spell waits for the rest of it.
    std::chrono::milliseconds settle = std::chrono::milliseconds(100);
    // Refreshes done, for tests and diagnostics.
    long refreshes() const { return refreshes_; }
    // A refresh waits for the running method to end.
    bool refreshWaiting() const { return refreshPosted_; }
    // Refreshes put off because a field with the focus held typed text.
    long postponed() const { return postponed_; }
    // A change is being looked at or waits for its refresh.
    bool busy() const { return timer_ != 0 || refreshPosted_; }
    // The host directory followed, "" when none.
    const std::string& following() const { return watch_.directory(); }

private:
    void onDirectoryEvents();
    void schedule();
    void due();
    void requestRefresh(long generation);
    bool typing() const;
    void refresh();
    void lookAtHeldTables();
    void readHeldTablesAgain();

    TrovixForm& trovix_;
    Host& host_;
    EventLoop& loop_;
    DirectoryWatch watch_;
    EventLoop::Id watchId_ = 0;
    EventLoop::Id timer_ = 0;
    std::string followed_;  // the DOS directory followed, "" for none
    long generation_ = 0;   // counts the directories followed
    std::chrono::steady_clock::time_point lastRefresh_{};
    bool refreshPosted_ = false;
    // The directory followed went away: the next refresh leaves it.
    std::optional<DirectoryGone> gone_;
    long refreshes_ = 0;
    long postponed_ = 0;
    bool unfollowedTold_ = false;  // the lists not following is said
    EventLoop::Id tableRetry_ = 0;
    std::chrono::milliseconds tableRetryNext_{0};
    // Each table held, once: its file, and its name as first met.
    std::vector<std::pair<std::string, std::string>> held_;
    bool rereading_ = false;

    std::unique_ptr<MountWatch> mounts_;
    EventLoop::Id mountsId_ = 0;
    DriveMap configured_;
};

}  // namespace trovix::form
