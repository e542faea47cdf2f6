// The floors for a navigation: what listing a directory with readdir and
// storing its rows in SQLite costs on this machine, with nothing else.
//
//   trovix_floor navigate|files|plain HOSTDIR DOSDIR DBFILE REPEATS
//
// navigate: the subdirectories (as DOS paths with a final '\', after the
// drive root) and the files go into two tables of one file in one
// transaction, unsorted, with multi-row INSERTs; files: only the files
// matching "*.txt" go into one table. plain: the job done the plain way, as
// the form does it: the names read with readdir and sorted in natural order
// (strverscmp), the subdirectories into DBFILE's table dirs and the files
// into the table files of DBFILE with "-files" appended, each file in a
// transaction of its own, a prepared INSERT a row, synchronous=FULL.
// Prints the time of each repetition in milliseconds, one a line.
#include <dirent.h>
#include <sqlite3.h>
#include <string.h>
#include <strings.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr int kRowsPerInsert = 500;

void check(int rc, sqlite3* db, const char* what) {
    if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW) {
        std::fprintf(stderr, "trovix_floor: %s: %s\n", what, sqlite3_errmsg(db));
        std::exit(1);
    }
}

void exec(sqlite3* db, const char* sql) {
    check(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), db, sql);
}

// Rows collected into batches and written with multi-row INSERTs whose
// values are bound, the cheapest way SQLite takes many rows.
class Inserter {
public:
    Inserter(sqlite3* db, const std::string& table, const std::string& field)
        : db_(db), table_(table), field_(field) {
        full_ = prepare(kRowsPerInsert);
    }
    ~Inserter() { sqlite3_finalize(full_); }

    void add(std::string row) {
        batch_.push_back(std::move(row));
        if (batch_.size() == kRowsPerInsert)
            flush();
    }

    void flush() {
        if (batch_.empty())
            return;
        sqlite3_stmt* st = batch_.size() == kRowsPerInsert ? full_ : prepare(batch_.size());
        int k = 1;
        for (const std::string& row : batch_) {
            sqlite3_bind_int64(st, k++, ++seq_);
            sqlite3_bind_text(st, k++, row.data(), static_cast<int>(row.size()), SQLITE_STATIC);
        }
        check(sqlite3_step(st), db_, "insert");
        sqlite3_reset(st);
        if (st != full_)
            sqlite3_finalize(st);
        batch_.clear();
    }

private:
    sqlite3_stmt* prepare(std::size_t rows) {
        std::string sql = "INSERT INTO " + table_ + "(seq, " + field_ + ") VALUES ";
        for (std::size_t i = 0; i < rows; ++i)
            sql += i ? ",(?,?)" : "(?,?)";
        sqlite3_stmt* st = nullptr;
        check(sqlite3_prepare_v2(db_, sql.c_str(), -1, &st, nullptr), db_, "prepare");
        return st;
    }

    sqlite3* db_;
    std::string table_, field_;
    sqlite3_stmt* full_ = nullptr;
    std::vector<std::string> batch_;
    long long seq_ = 0;
};

// The floor has no error path to time: a directory it cannot read ends it.
DIR* openDirectory(const std::string& hostDir) {
    DIR* d = opendir(hostDir.c_str());
    if (!d) {
        std::perror(hostDir.c_str());
        std::exit(1);
    }
    return d;
}

bool isTxt(const char* name) {
    const std::size_t n = std::strlen(name);
    return n >= 4 && strcasecmp(name + n - 4, ".txt") == 0;
}

void once(bool navigate, const std::string& hostDir, const std::string& dosDir,
          const std::string& dbFile) {
    sqlite3* db = nullptr;
    check(sqlite3_open_v2(dbFile.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr), db, "open");
    exec(db, "BEGIN IMMEDIATE");
    exec(db, navigate ? "DELETE FROM dirs; DELETE FROM files" : "DELETE FROM files");
    {
        Inserter dirs(db, "dirs", "directory");
        Inserter files(db, "files", "Files");
        if (navigate)
            dirs.add("C:\\");
        DIR* d = openDirectory(hostDir);
        while (const dirent* e = readdir(d)) {
            const char* name = e->d_name;
            if (name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0')))
                continue;
            if (e->d_type == DT_DIR) {
                if (navigate)
                    dirs.add(dosDir + name + "\\");
            } else if (navigate || isTxt(name)) {
                files.add(name);
            }
        }
        closedir(d);
        dirs.flush();
        files.flush();
    }
    exec(db, "COMMIT");
    sqlite3_close(db);
}

struct Entry {
    std::string name;
    bool isDir;
};

// One table refilled in one transaction, a bound INSERT per row.
void refillPlain(const std::string& dbFile, const char* table, const char* field,
                 const std::vector<std::string>& rows) {
    sqlite3* db = nullptr;
    check(sqlite3_open_v2(dbFile.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr), db, "open");
    exec(db, "PRAGMA synchronous = FULL");
    exec(db, "BEGIN IMMEDIATE");
    exec(db, (std::string("DELETE FROM ") + table).c_str());
    const std::string sql =
        std::string("INSERT INTO ") + table + "(seq, " + field + ") VALUES (?, ?)";
    sqlite3_stmt* st = nullptr;
    check(sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr), db, "prepare");
    long long seq = 0;
    for (const std::string& row : rows) {
        sqlite3_bind_int64(st, 1, ++seq);
        sqlite3_bind_text(st, 2, row.data(), static_cast<int>(row.size()), SQLITE_STATIC);
        check(sqlite3_step(st), db, "insert");
        sqlite3_reset(st);
    }
    sqlite3_finalize(st);
    exec(db, "COMMIT");
    sqlite3_close(db);
}

void plainOnce(const std::string& hostDir, const std::string& dosDir, const std::string& dirsFile,
               const std::string& filesFile) {
    std::vector<Entry> entries;
    DIR* d = openDirectory(hostDir);
    while (const dirent* e = readdir(d)) {
        const char* name = e->d_name;
        if (name[0] == '.')
            continue;
        bool isDir = e->d_type == DT_DIR;
        if (e->d_type == DT_UNKNOWN || e->d_type == DT_LNK) {
            struct stat st;
            isDir = fstatat(dirfd(d), name, &st, 0) == 0 && S_ISDIR(st.st_mode);
        }
        entries.push_back(Entry{name, isDir});
    }
    closedir(d);
    std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
        return strverscmp(a.name.c_str(), b.name.c_str()) < 0;
    });
    std::vector<std::string> dirs{"C:\\"}, files;
    for (const Entry& e : entries) {
        if (e.isDir)
            dirs.push_back(dosDir + e.name + "\\");
        else
            files.push_back(e.name);
    }
    refillPlain(dirsFile, "dirs", "directory", dirs);
    refillPlain(filesFile, "files", "Files", files);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 6) {
        std::fprintf(stderr, "usage: trovix_floor navigate|files|plain HOSTDIR DOSDIR DBFILE REPEATS\n");
        return 2;
    }
    const bool navigate = std::strcmp(argv[1], "navigate") == 0;
    const bool plain = std::strcmp(argv[1], "plain") == 0;
    const std::string hostDir = argv[2], dosDir = argv[3], dbFile = argv[4];
    const std::string filesFile = dbFile + "-files";
    const int repeats = std::atoi(argv[5]);

    sqlite3* db = nullptr;
    if (plain) {
        check(sqlite3_open(dbFile.c_str(), &db), db, "create");
        exec(db, "CREATE TABLE IF NOT EXISTS dirs (seq INTEGER PRIMARY KEY, directory TEXT)");
        sqlite3_close(db);
        check(sqlite3_open(filesFile.c_str(), &db), db, "create");
        exec(db, "CREATE TABLE IF NOT EXISTS files (seq INTEGER PRIMARY KEY, Files TEXT)");
        sqlite3_close(db);
        for (int r = 0; r < repeats; ++r) {
            // Both tables start empty, as after a navigation out of a small
            // directory.
            refillPlain(dbFile, "dirs", "directory", {});
            refillPlain(filesFile, "files", "Files", {});
            const auto t0 = std::chrono::steady_clock::now();
            plainOnce(hostDir, dosDir, dbFile, filesFile);
            const auto t1 = std::chrono::steady_clock::now();
            std::printf("%.3f\n", std::chrono::duration<double, std::milli>(t1 - t0).count());
            std::fflush(stdout);
        }
        return 0;
    }
    check(sqlite3_open(dbFile.c_str(), &db), db, "create");
    exec(db,
         "CREATE TABLE IF NOT EXISTS dirs (seq INTEGER PRIMARY KEY, directory TEXT);"
         "CREATE TABLE IF NOT EXISTS files (seq INTEGER PRIMARY KEY, Files TEXT);");
    sqlite3_close(db);

    for (int r = 0; r < repeats; ++r) {
        // Each repetition starts from empty tables, as a navigation out of a
        // small directory would.
        check(sqlite3_open(dbFile.c_str(), &db), db, "open");
        exec(db, "DELETE FROM dirs; DELETE FROM files");
        sqlite3_close(db);
        const auto t0 = std::chrono::steady_clock::now();
        once(navigate, hostDir, dosDir, dbFile);
        const auto t1 = std::chrono::steady_clock::now();
        std::printf("%.3f\n", std::chrono::duration<double, std::milli>(t1 - t0).count());
        std::fflush(stdout);
    }
    return 0;
}
