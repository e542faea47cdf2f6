// Shared by the table cursor tests: an alias directory with real table files,
// a host that records its status line, raw SQLite helpers and children.
#pragma once

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "host/core/system/host.h"
#include "host/core/tables/tcursor.h"
#include "tests/support/in_child.h"
#include "tests/support/tempdir.h"

namespace trovix::testing {

// The key is upper case while the tests write :Ostrel: or :ostrel:, so each open also depends on
// alias names ignoring case.
inline Settings aliasSettings(const std::string& dir) {
    Settings s;
    s.aliases["OSTREL"] = dir;
    return s;
}

// Members are initialized in this order: dir needs tmp, and host needs both. The reporter keeps
// this pointer, so a fixture must not be copied or moved.
struct TableFixture {
    TempDir tmp;
    std::string dir = tmp.mkdir("tables");
    Host host{aliasSettings(dir), tmp.path()};
    std::vector<std::string> reported;

    TableFixture() {
        host.setReporter([this](const std::string& line) { reported.push_back(line); });
    }

    std::string path(const std::string& file) const { return dir + "/" + file; }

    void create(const std::string& file, const std::vector<std::string>& fields) const {
        // A failed ASSERT leaves only this method; the test that called it goes on.
        Status s = createTable(path(file), fields);
        ASSERT_TRUE(s.ok()) << s.error().message();
    }

    // Empties and refills through a cursor, as the form does.
    bool fill(const std::string& name, const std::string& field,
              const std::vector<std::string>& rows) {
        TCursor c(host);
        // After the first failure the remaining calls are skipped. With no rows this just empties
        // the table and commits.
        bool ok = c.open(name) && c.empty() && c.edit();
        for (const auto& r : rows)
            ok = ok && c.insertRecord() && c.setField(field, r);
        return ok && c.endEdit();
    }

    std::vector<std::string> column(const std::string& table, const std::string& field) const {
        // On failure the test is marked failed and an empty list comes back, the same as for an
        // empty table.
        auto r = readColumn(host, ":Ostrel:", table, field);
        EXPECT_TRUE(r.ok()) << r.error().message();
        return r ? *r.value() : std::vector<std::string>{};
    }
};

// What another program sees: the rows of `sql` through the plain C API.
inline std::vector<std::string> sqlRows(const std::string& file, const std::string& sql) {
    std::vector<std::string> out;
    sqlite3* db = nullptr;
    // Read-only, so looking at a missing file gives no rows and does not create it.
    if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr) == SQLITE_OK) {
            while (sqlite3_step(st) == SQLITE_ROW) {
                const char* t = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
                // The byte count keeps text with embedded zeros whole; 6 is the length of <null>.
                out.emplace_back(t ? t : "<null>", t ? sqlite3_column_bytes(st, 0) : 6);
            }
        } else {
            out.push_back(std::string("<error> ") + sqlite3_errmsg(db));
        }
        sqlite3_finalize(st);
    }
    // SQLite can hand back a handle even when the open fails, so it is closed either way.
    sqlite3_close(db);
    return out;
}

// Runs several statements separated by semicolons and stops at the first that fails; outside a
// transaction, those before it stay committed.
inline bool rawExec(const std::string& file, const std::string& sql) {
    sqlite3* db = nullptr;
    bool ok = sqlite3_open(file.c_str(), &db) == SQLITE_OK &&
              sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_close(db);
    return ok;
}

// SQLite answers a passing check with the single row ok. Several problems give, say, <3 lines>,
// and a missing file <0 lines>.
inline std::string integrity(const std::string& file) {
    auto rows = sqlRows(file, "PRAGMA integrity_check");
    return rows.size() == 1 ? rows[0] : "<" + std::to_string(rows.size()) + " lines>";
}

}  // namespace trovix::testing
