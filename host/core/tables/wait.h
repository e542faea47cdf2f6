// One event method's use of the tables: how long the window's thread waits
// for a table that another program holds (a budget shared by every table
// call the method makes), and which refills the method itself committed.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace trovix {

inline constexpr std::chrono::milliseconds kTableWaitBudget{2000};

// While one lives, the table calls of this thread wait for locks at most
// kTableWaitBudget in all, however many they are; once it is spent, a held
// table fails at once. Scopes nest; the outermost one holds the budget.
// Outside any scope each call waits up to ten seconds on its own, as a tool
// or a test that works on the tables outside the form would.
// A list bound in the scope of the refill that filled its table shows the
// rows that refill committed (see readColumn).
class TableEventScope {
public:
    // A scope of `budget` (the outermost one's counts): zero for a call
    // that must not wait at all, as a look whether a table is free again.
    explicit TableEventScope(std::chrono::milliseconds budget = kTableWaitBudget);
    ~TableEventScope();
    TableEventScope(const TableEventScope&) = delete;
    TableEventScope& operator=(const TableEventScope&) = delete;

    // The time this scope has spent waiting so far.
    static std::chrono::nanoseconds waited();
    // The tables a call of the running scope found held by another program
    // and went on without, each once, as the calls named them.
    static std::vector<std::string> heldTables();
    // The running outermost scope, unique in the process; 0 outside any.
    static std::uint64_t current();
};

// Runs once per scope, before its first wait, with the table's name: the
// front end draws the window there, so that a wait never hides it.
using TableWaitHook = std::function<void(const std::string& table)>;
void setTableWaitHook(TableWaitHook hook);

namespace detail {

// The busy handler of every connection to a table; `table` names it.
int waitForTable(void* table, int attempts);
// Where waits sleep; tests put a clock of their own here.
using TableWaitSleep = std::function<void(std::chrono::nanoseconds)>;
void setTableWaitSleep(TableWaitSleep sleep);
// A stable pointer to the table's name, for the busy handler.
const std::string* tableWaitName(const std::string& table);

}  // namespace detail

}  // namespace trovix
