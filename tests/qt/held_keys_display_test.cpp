// Held keys through the real program: an X server of its own that repeats
// a held key as a keyboard does, real key presses and releases from
// xdotool, and what the program did read from what it printed, the
// programs it started and the directories it read.
#include <sys/inotify.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <thread>

#include <gtest/gtest.h>

#include "form/objects.h"
#include "host/qt/look.h"
#include "tests/qt/program_runner.h"
#include "tests/qt/x_server.h"
#include "tests/support/tempdir.h"

namespace trovix::testing {
namespace {

using namespace std::chrono_literals;

// Repeats start a quarter of a second after the press and come thirty
// times a second, as on many desktops; a key held for the hold below
// repeats about a dozen times.
const std::vector<std::string> kKeyRepeat = {"-ardelay", "250", "-arinterval", "30"};
constexpr const char* kHold = "0.65";

// A point inside an object, `dy` pixels below its top, at its middle
// across, in pixels of the window (the page is at its top left).
std::pair<int, int> pointIn(const std::string& name, int dy) {
    int x = 0, y = 0, w = 0;
    std::string at = name;
    while (!at.empty()) {
        const engine::ObjectDef* found = nullptr;
        for (const engine::ObjectDef& d : form::objectTable()) {
            if (d.name == at)
                found = &d;
        }
        if (!found) {
            ADD_FAILURE() << "no object " << at;
            return {};
        }
        if (found->kind == engine::Kind::Page)
            break;
        if (w == 0)
            w = found->w;
        x += found->x;
        y += found->y;
        at = found->container;
    }
    return {qt::twipsToPixels(x + w / 2), qt::twipsToPixels(y) + dy};
}

// Counts the times a directory is opened for reading.
class DirectoryReads {
public:
    explicit DirectoryReads(const std::string& dir) : fd_(::inotify_init1(IN_NONBLOCK)) {
        if (fd_ >= 0)
            ::inotify_add_watch(fd_, dir.c_str(), IN_OPEN);
    }
    ~DirectoryReads() {
        if (fd_ >= 0)
            ::close(fd_);
    }
    long count() {
        alignas(inotify_event) char buffer[4096];
        for (;;) {
            const ssize_t n = ::read(fd_, buffer, sizeof buffer);
            if (n <= 0)
                return count_;
            for (ssize_t at = 0; at < n;) {
                const auto* e = reinterpret_cast<const inotify_event*>(buffer + at);
                if ((e->mask & IN_OPEN) && e->len == 0)
                    ++count_;
                at += static_cast<ssize_t>(sizeof(inotify_event) + e->len);
            }
        }
    }

private:
    int fd_;
    long count_ = 0;
};

class HeldKeysDisplayTest : public ::testing::Test {
public:
    void SetUp() override {
        if (onPath("xdotool").empty() || onPath("Xvfb").empty())
            GTEST_SKIP() << "needs Xvfb and xdotool (scripts/install-deps.sh installs them)";
        ASSERT_FALSE(server.display().empty()) << readFile(dir / "xvfb.log");
        c = dir.mkdir("c");
        dir.mkdir("c/DATA/A/B/C/D");
        for (int i = 1; i <= 60; ++i)
            dir.mkdir("c/DATA/LIST/d" + std::string(i < 10 ? "0" : "") + std::to_string(i));
        dir.write("c/DATA/FILES/note.txt", "a note\n");
        dir.write("c/DATA/FILES/other.md", "other\n");
        dir.write("c/WIN/win.ini",
                  std::string("[Extensions]\ntxt=") + TROVIX_STUB_PROGRAM + " ^.txt\n");
        config = dir.write("host.ini", "[Drives]\nC=" + c + "\nH=" + dir.path() +
                                           "/home\n[Windows]\nDirectory=" + c +
                                           "/WIN\n[Sound]\nEnabled=0\n");
        starts = dir / "starts.log";
    }

    Outcome xdotool(const std::vector<std::string>& args) {
        return xdotoolOn(server.display(), dir.path(), args);
    }
    long startsLogged() {
        const std::string log = readFile(starts);
        return static_cast<long>(std::count(log.begin(), log.end(), '\n'));
    }
    // Waits, bounded, for the file's program to have been started n times.
    bool waitForStarts(long n) {
        const auto until = std::chrono::steady_clock::now() + 20s;
        while (startsLogged() < n) {
            if (std::chrono::steady_clock::now() > until)
                return false;
            std::this_thread::sleep_for(10ms);
        }
        return true;
    }

    // Starts the picker in C:\<start>, gives it the keyboard, acts, and
    // gives what it printed and its status.
    Outcome pick(const std::string& start, const std::function<void(const std::string&)>& act) {
        std::filesystem::remove(starts);
        Launch launch;
        launch.argv = {TROVIX_TEST_BINARY_DIR "/bin/trovix",
                       "--config",
                       config,
                       "--pick",
                       "--start",
                       "C:\\" + start};
        launch.env = homeEnvironment(dir / "home");
        launch.env.push_back("DISPLAY=" + server.display());
        launch.env.push_back("TROVIX_STUB_LOG=" + starts);
        launch.workDir = dir.path();
        launch.outFile = dir / "trovix.out";
        launch.errFile = dir / "trovix.err";
        const pid_t trovix = startProgram(launch);
        const Outcome found = xdotool({"search", "--sync", "--onlyvisible", "--pid",
                                       std::to_string(trovix), "--name", "^Trovix$"});
        const std::string window = found.out.substr(0, found.out.find('\n'));
        EXPECT_EQ(found.status, 0) << "no window: " << found.err << readFile(launch.errFile);
        if (found.status == 0) {
            xdotool({"windowfocus", "--sync", window});
            act(window);
        }
        Outcome r;
        r.status = waitForExit(trovix, 20s).value_or(-1);
        r.out = readFile(launch.outFile);
        r.err = readFile(launch.errFile);
        return r;
    }
    // The key pressed, held until the server has repeated it, let go.
    void hold(const std::string& key) {
        EXPECT_EQ(xdotool({"keydown", key, "sleep", kHold, "keyup", key}).status, 0);
    }
    void keys(const std::vector<std::string>& names) {
        std::vector<std::string> args = {"key"};
        args.insert(args.end(), names.begin(), names.end());
        EXPECT_EQ(xdotool(args).status, 0);
    }
    // A click `dy` pixels below the top of the object.
    std::vector<std::string> clickIn(const std::string& window, const std::string& object, int dy) {
        const auto [x, y] = pointIn(object, dy);
        return {"mousemove",       "--sync",          "--window", window,
                std::to_string(x), std::to_string(y), "click",    "1"};
    }

    TempDir dir;
    XServer server{dir / "xvfb.log", kKeyRepeat};
    std::string c, config, starts;
};

// One held key: where the picker starts, what is done there (the key
// held, and what comes before and after), and what the program must have
// done by its end.
struct HeldKey {
    const char* what;
    std::string start;  // under drive C
    std::function<void(HeldKeysDisplayTest& t, const std::string& window)> act;
    int status;              // the picker's exit status
    std::string chosen;      // what it printed, under drive C ("" for nothing)
    int reachedAtLeast = 0;  // instead, an entry of C:\DATA\LIST\ at least this far
};

// Each action key acts once per press, whatever the toolkit makes of its
// repeats; a moving key repeats. Most end with Alt+O, which prints the
// directory the picker is in and so shows where the keys went; a start of
// the file's program marks where the rest are.
TEST_F(HeldKeysDisplayTest, AHeldActionKeyActsOnceAndAMovingKeyRepeats) {
    const std::string deep = "DATA\\A\\B\\C\\D";
    auto then = [](std::vector<std::string> before, std::string key,
                   std::vector<std::string> after = {"alt+o"}) {
        return [=](HeldKeysDisplayTest& t, const std::string&) {
            if (!before.empty())
                t.keys(before);
            t.hold(key);
            if (!after.empty())
                t.keys(after);
        };
    };
    // The key tapped, then held: the directory is read as often for each.
    auto readsOnce = [](std::string key) {
        return [=](HeldKeysDisplayTest& t, const std::string&) {
            DirectoryReads reads(t.c + "/DATA/FILES");
            t.keys({"Tab"});  // to the file list, on its first file
            const long atStart = reads.count();
            t.keys({key, "Return"});
            ASSERT_TRUE(t.waitForStarts(1));
            const long afterTap = reads.count() - atStart;
            t.hold(key);
            t.keys({"Return"});
            ASSERT_TRUE(t.waitForStarts(2));
            EXPECT_GT(afterTap, 0);
            EXPECT_EQ(reads.count() - atStart, 2 * afterTap);
            t.keys({"alt+o"});
        };
    };
    const std::vector<HeldKey> cases = {
        // A pattern typed and committed with Enter, a click on a file, and
        // Enter held on it: the file's program starts once, and a new
        // press starts it again.
        {"Enter on a file", "DATA\\FILES",
         [](HeldKeysDisplayTest& t, const std::string& window) {
             t.xdotool(t.clickIn(window, "Dateityp", 8));
             t.keys({"ctrl+a"});
             t.xdotool({"type", "*.txt"});
             t.keys({"Return"});
             t.xdotool(t.clickIn(window, "Dateilist", 8));
             t.hold("Return");
             t.keys({"Return"});
             ASSERT_TRUE(t.waitForStarts(2));
             t.keys({"alt+o"});
             const std::string note = t.c + "/DATA/FILES/note.txt";
             EXPECT_EQ(readFile(t.starts), note + '\0' + "\n" + note + '\0' + "\n");
         },
         0, "DATA/FILES/"},
        // The path list shows C:\ to C:\DATA\A\B\C\ above D; End selects the
        // last, Enter moves there, and each repeat would move to C:\ and on.
        {"Enter on a path entry", deep, then({"End"}, "Return"), 0, "DATA/A/B/C/"},
        {"Backspace on the path list", deep, then({}, "BackSpace"), 0, "DATA/A/B/C/"},
        {"Alt+Up", deep, then({}, "alt+Up"), 0, "DATA/A/B/C/"},
        // F5 reads the directory again, once however long it is held: the
        // file's program, started after each, marks when its reads are done.
        {"F5", "DATA\\FILES", readsOnce("F5"), 0, "DATA/FILES/"},
        // So does Ctrl+H, a desktop key, showing hidden entries and hiding
        // them again.
        {"Ctrl+H", "DATA\\FILES", readsOnce("ctrl+h"), 0, "DATA/FILES/"},
        // Text typed into the chosen path: Escape puts it back, and after
        // that it would be Exit.
        {"Escape after typing", deep,
         [](HeldKeysDisplayTest& t, const std::string&) {
             t.keys({"Tab", "Tab"});
             t.xdotool({"type", "xyz"});
             t.hold("Escape");
             t.keys({"alt+o"});
         },
         0, "DATA/A/B/C/D/"},
        {"Escape on a list", deep, then({}, "Escape", {}), 1, ""},
        {"Alt+O", deep, then({}, "alt+o", {}), 0, "DATA/A/B/C/D/"},
        // Down goes on selecting, an entry a repeat; Enter moves to the one
        // it reached, past the chain (C:\ and C:\DATA\) and well into the list.
        {"Down", "DATA\\LIST", then({}, "Down", {"Return", "alt+o"}), 0, "", 6},
    };
    for (const HeldKey& k : cases) {
        SCOPED_TRACE(k.what);
        const Outcome r = pick(k.start, [&](const std::string& window) { k.act(*this, window); });
        EXPECT_EQ(r.status, k.status) << r.err;
        if (k.reachedAtLeast) {
            const std::string prefix = c + "/DATA/LIST/d";
            ASSERT_EQ(r.out.rfind(prefix, 0), 0u) << r.out;
            EXPECT_GE(std::stoi(r.out.substr(prefix.size(), 2)), k.reachedAtLeast) << r.out;
        } else {
            EXPECT_EQ(r.out, k.chosen.empty() ? "" : c + "/" + k.chosen + "\n");
        }
    }
}

}  // namespace
}  // namespace trovix::testing
