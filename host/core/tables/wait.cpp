// Waiting for tables held by other programs, within a budget per event.
#include "host/core/tables/wait.h"

#include <algorithm>
#include <iterator>
#include <set>
#include <thread>

namespace trovix {

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;
using std::chrono::nanoseconds;

// A call outside any scope waits as long as this on its own.
constexpr milliseconds kCallTimeout{10000};
// Short sleeps first: another instance's refill usually ends within them.
constexpr milliseconds kSteps[] = {milliseconds(1),  milliseconds(2),  milliseconds(5),
                                   milliseconds(10), milliseconds(15), milliseconds(20),
                                   milliseconds(25), milliseconds(50), milliseconds(100)};

struct WaitState {
    int depth = 0;
    std::uint64_t scope = 0;  // the running outermost scope
    std::uint64_t scopes = 0;
    nanoseconds waited{0};                 // in the running scope
    nanoseconds budget{kTableWaitBudget};  // of the running scope
    bool drawn = false;                    // the hook ran for the running scope
    std::vector<std::string> held;         // tables the running scope went on without
    nanoseconds callWaited{0};             // in the running call, outside any scope
    TableWaitHook hook;
    detail::TableWaitSleep sleep;
};

WaitState& state() {
    thread_local WaitState s;
    return s;
}

// Sleeps up to `most` and says how long it took.
nanoseconds sleepFor(nanoseconds most) {
    WaitState& s = state();
    if (s.sleep) {
        s.sleep(most);
        return most;
    }
    const auto start = Clock::now();
    std::this_thread::sleep_for(most);
    return Clock::now() - start;
}

}  // namespace

TableEventScope::TableEventScope(milliseconds budget) {
    WaitState& s = state();
    if (s.depth++ == 0) {
        s.scope = ++s.scopes;
        s.waited = nanoseconds(0);
        s.budget = budget;
        s.drawn = false;
        s.held.clear();
    }
}

TableEventScope::~TableEventScope() {
    if (--state().depth == 0)
        state().scope = 0;
}

std::uint64_t TableEventScope::current() {
    return state().scope;
}

nanoseconds TableEventScope::waited() {
    return state().waited;
}

std::vector<std::string> TableEventScope::heldTables() {
    return state().depth > 0 ? state().held : std::vector<std::string>{};
}

void setTableWaitHook(TableWaitHook hook) {
    state().hook = std::move(hook);
}

namespace detail {

void setTableWaitSleep(TableWaitSleep sleep) {
    state().sleep = std::move(sleep);
}

const std::string* tableWaitName(const std::string& table) {
    thread_local std::set<std::string> names;
    return &*names.insert(table).first;
}

int waitForTable(void* table, int attempts) {
    WaitState& s = state();
    const nanoseconds step = kSteps[std::min<std::size_t>(attempts, std::size(kSteps) - 1)];
    if (s.depth == 0) {
        if (attempts == 0)
            s.callWaited = nanoseconds(0);
        if (s.callWaited >= kCallTimeout)
            return 0;
        s.callWaited += sleepFor(std::min<nanoseconds>(step, kCallTimeout - s.callWaited));
        return 1;
    }
    if (s.waited >= s.budget) {
        const std::string name = table ? *static_cast<const std::string*>(table) : std::string();
        if (std::find(s.held.begin(), s.held.end(), name) == s.held.end())
            s.held.push_back(name);
        return 0;
    }
    if (!s.drawn) {
        s.drawn = true;
        if (s.hook)
            s.hook(table ? *static_cast<const std::string*>(table) : std::string());
    }
    s.waited += sleepFor(std::min<nanoseconds>(step, s.budget - s.waited));
    return 1;
}

}  // namespace detail

}  // namespace trovix
