// The tables case: opening a 1,000,000-row SQLite table, a view over one,
// a table without rowids (a key of two columns) and a 1,000,000-record
// dBASE file in the table view to its first painted rows, against the same
// files of 10 rows, measured in the same run (the runs of both sizes
// alternate). Prints one row per file kind.
//
//   trovix_table_bench --open PATH/trovix_table_open [--rows N] [--runs N] [--root DIR]
#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <string>
#include <vector>

namespace {

// One child run's report, keyed by the word that opens each line of its output. Keys outside the
// known five are kept too, but runOnce accepts a run only when those five are there, which is why
// main can use at() on them.
struct Figures {
    std::map<std::string, double> values;  // open, settled, end, page, rss (and more)
};

// `table` names the one table of the file the view opens, or none: the first.
Figures runOnce(const std::string& program, const std::string& file,
                const std::string& table = "") {
    Figures f;
    // popen hands the command to a shell, so the single quotes keep spaces and parentheses
    // literal: unquoted, the view's table name "unpaid (view)" would be a syntax error. A path or
    // table name must not hold a single quote itself.
    const std::string command = "QT_QPA_PLATFORM=offscreen '" + program + "' '" + file + "'" +
                                (table.empty() ? std::string() : " '" + table + "'");
    FILE* out = ::popen(command.c_str(), "r");
    if (!out) {
        std::perror("popen");
        std::exit(1);
    }
    char line[256], name[32];
    double value = 0;
    // Lines that are not a word followed by a number are skipped. The width 31 leaves room for the
    // terminating zero in `name`.
    while (std::fgets(line, sizeof line, out))
        if (std::sscanf(line, "%31s %lf", name, &value) == 2)
            f.values[name] = value;
    const bool complete = f.values.count("open") && f.values.count("settled") &&
                          f.values.count("end") && f.values.count("page") && f.values.count("rss");
    // pclose stands first so that the child is waited for even when its figures are incomplete.
    // Either failure ends the whole benchmark, since a missing figure would leave the medians on
    // unequal grounds.
    if (::pclose(out) != 0 || !complete) {
        std::fprintf(stderr, "%s failed on %s\n", program.c_str(), file.c_str());
        std::exit(1);
    }
    return f;
}

// Takes its own copy to sort. The list must not be empty; for an even count it gives the upper of
// the two middle values, so 1, 2, 3, 4 yields 3.
double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

void makeSqlite(const std::string& path, long rows) {
    ::unlink(path.c_str());
    sqlite3* db = nullptr;
    sqlite3_open(path.c_str(), &db);
    sqlite3_exec(db,
                 "PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF; BEGIN;"
                 "CREATE TABLE sales (id INTEGER PRIMARY KEY, customer TEXT, amount REAL, day TEXT,"
                 " paid INTEGER);",
                 nullptr, nullptr, nullptr);
    sqlite3_stmt* insert = nullptr;
    sqlite3_prepare_v2(db, "INSERT INTO sales (customer, amount, day, paid) VALUES (?, ?, ?, ?)",
                       -1, &insert, nullptr);
    char text[64];
    for (long i = 0; i < rows; ++i) {
        // Multiplying by 7919 modulo the prime 1000003 scatters the names instead of storing them
        // in order: row 1 gets 0007919, row 127 gets 0005710. No name repeats within the first
        // 1000003 rows, and each number fits the seven digits.
        std::snprintf(text, sizeof text, "Customer %07ld", (i * 7919) % 1000003);
        // SQLITE_TRANSIENT makes SQLite copy the text, which it must, as the same buffer is
        // overwritten with the day before the row is inserted.
        sqlite3_bind_text(insert, 1, text, -1, SQLITE_TRANSIENT);
        sqlite3_bind_double(insert, 2, static_cast<double>(i % 100000) / 100);
        // Days stop at 28, so the date exists in whichever month it is paired with.
        std::snprintf(text, sizeof text, "20%02ld-%02ld-%02ld", i % 25, i % 12 + 1, i % 28 + 1);
        sqlite3_bind_text(insert, 3, text, -1, SQLITE_TRANSIENT);
        sqlite3_bind_int(insert, 4, static_cast<int>(i % 2));
        sqlite3_step(insert);
        sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(db);
}

void run(const std::string& path, const char* sql) {
    sqlite3* db = nullptr;
    sqlite3_open(path.c_str(), &db);
    if (sqlite3_exec(db, sql, nullptr, nullptr, nullptr) != SQLITE_OK) {
        std::fprintf(stderr, "%s: %s\n", path.c_str(), sqlite3_errmsg(db));
        std::exit(1);
    }
    sqlite3_close(db);
}

// The table above with a view over it (of the unpaid sales: half the rows).
void makeView(const std::string& path, long rows) {
    // `paid` alternates between 0 and 1, so twice the rows leaves exactly `rows` in the view: 10
    // asks for 20 sales, of which 10 are unpaid.
    makeSqlite(path, rows * 2);
    run(path, "CREATE VIEW unpaid AS SELECT customer, amount, day FROM sales WHERE paid = 0");
}

// The table above as one without rowids, keyed by customer and day.
void makeKeyed(const std::string& path, long rows) {
    makeSqlite(path, rows);
    // Appending the unique id to the day keeps customer and day unique together, so no row is lost
    // to OR IGNORE. Dropping sales leaves keyed as the only table, the one opened when no name is
    // given. VACUUM has to follow COMMIT because SQLite refuses it inside a transaction; it
    // rewrites the file without the pages sales occupied.
    run(path,
        "PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF; BEGIN;"
        "CREATE TABLE keyed (customer TEXT, day TEXT, amount REAL, paid INTEGER,"
        " PRIMARY KEY (customer, day)) WITHOUT ROWID;"
        "INSERT OR IGNORE INTO keyed SELECT customer, day || '/' || id, amount, paid FROM sales;"
        "DROP TABLE sales; COMMIT; VACUUM;");
}

// Writes the lowest byte first, as dBASE headers store their numbers: 1000000 in four bytes
// becomes 40 42 0F 00 in hexadecimal. The string must already reach to at + bytes.
void put(std::string& s, std::size_t at, unsigned value, int bytes) {
    for (int i = 0; i < bytes; ++i)
        s[at + static_cast<std::size_t>(i)] = static_cast<char>((value >> (8 * i)) & 0xFF);
}

// dBASE III: CUSTOMER C(20), AMOUNT N(10,2), DAY D, PAID L; one in a
// hundred records deleted.
void makeDbase(const std::string& path, long rows) {
    struct Field {
        const char* name;
        char type;
        int length, decimals;
    };
    const Field fields[] = {
        {"CUSTOMER", 'C', 20, 0}, {"AMOUNT", 'N', 10, 2}, {"DAY", 'D', 8, 0}, {"PAID", 'L', 1, 0}};
    // The deletion flag plus the four field lengths, 40 bytes. It has to agree with both the field
    // table and the record format below, or readers would drift further off with each record.
    const int recordLength = 1 + 20 + 10 + 8 + 1;
    std::string header(32, '\0');
    header[0] = 0x03;
    header[1] = 124;
    header[2] = 1;
    header[3] = 1;
    put(header, 4, static_cast<unsigned>(rows), 4);
    // Where the records begin: the 32-byte header, four descriptors of 32 bytes and the closing
    // carriage return, 161 in all. Another field changes this sum too.
    put(header, 8, 32 + 32 * 4 + 1, 2);
    put(header, 10, recordLength, 2);
    header[29] = 0x02;
    for (const Field& f : fields) {
        std::string d(32, '\0');
        // Replaces as many zeros as the name has letters, so the descriptor stays 32 bytes long
        // and the name stays zero-padded.
        d.replace(0, std::char_traits<char>::length(f.name), f.name);
        d[11] = f.type;
        d[16] = static_cast<char>(f.length);
        d[17] = static_cast<char>(f.decimals);
        header += d;
    }
    header += '\r';
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << header;
    char record[64];
    for (long i = 0; i < rows; ++i) {
        // Customer fills 9 + 7 characters and four spaces to make its 20. Record 199, for example,
        // starts with the deletion mark '*' and holds Customer 0575878, an amount of 1.99 and T.
        // The 10-row file has no deleted record, as the first comes at index 99.
        std::snprintf(record, sizeof record, "%cCustomer %07ld    %10.2f20%02ld%02ld%02ld%c",
                      i % 100 == 99 ? '*' : ' ', (i * 7919) % 1000003,
                      static_cast<double>(i % 100000) / 100, i % 25, i % 12 + 1, i % 28 + 1,
                      i % 2 ? 'T' : 'F');
        // The length is given explicitly so that snprintf's terminating zero stays out of the
        // file.
        out.write(record, recordLength);
    }
    out << '\x1A';
}

}  // namespace

int main(int argc, char** argv) {
    std::string program, root;
    long rows = 1000000;
    int runs = 7;
    // Options are read in pairs, and unknown ones are passed over with their value. The number of
    // runs must be at least 1, since the medians and the slowest page need a value.
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string option = argv[i];
        if (option == "--open")
            program = argv[i + 1];
        else if (option == "--rows")
            rows = std::atol(argv[i + 1]);
        else if (option == "--runs")
            runs = std::atoi(argv[i + 1]);
        else if (option == "--root")
            root = argv[i + 1];
    }
    if (program.empty()) {
        std::fprintf(stderr,
                     "usage: trovix_table_bench --open PATH [--rows N] [--runs N] [--root DIR]\n");
        return 2;
    }
    bool removeRoot = false;
    if (root.empty()) {
        char pattern[] = "/tmp/trovix-tables-XXXXXX";
        const char* tmp = std::getenv("TMPDIR");
        std::string templ = std::string(tmp ? tmp : "/tmp") + "/trovix-tables-XXXXXX";
        // mkdtemp writes the chosen name over the X characters, so it needs a writable,
        // zero-terminated buffer.
        std::vector<char> buffer(templ.begin(), templ.end());
        buffer.push_back('\0');
        root = ::mkdtemp(buffer.data()) ? buffer.data() : pattern;
        removeRoot = true;
    }
    std::printf("%-8s %9s %10s %10s %6s %7s %11s %8s %9s %9s %8s\n", "file", "rows", "open",
                "10 rows", "ratio", "target", "peak RSS", "target", "settled", "to end", "page");
    struct Kind {
        const char* name;
        const char* file;  // the files' base name and extension
        void (*make)(const std::string&, long);
        const char* table;  // the one the view opens, or the first
    };
    // The view's file also holds the sales table, so its view has to be named; the other files
    // hold a single table.
    const Kind kinds[] = {{"SQLite", ".db", makeSqlite, ""},
                          {"view", "-view.db", makeView, "unpaid (view)"},
                          {"keyed", "-keyed.db", makeKeyed, ""},
                          {"dBASE", ".dbf", makeDbase, ""}};
    for (const Kind& kind : kinds) {
        const std::string small = root + "/small" + kind.file, large = root + "/large" + kind.file;
        // A file already there is used as it stands, which lets a directory given with --root
        // serve several invocations without generating again.
        if (::access(small.c_str(), F_OK) != 0)
            kind.make(small, 10);
        if (::access(large.c_str(), F_OK) != 0)
            kind.make(large, rows);
        runOnce(program, large, kind.table);  // the page cache warm for both
        runOnce(program, small, kind.table);
        std::vector<double> open, smallOpen, settled, end, page, rss, smallRss;
        for (int r = 0; r < runs; ++r) {
            const Figures s = runOnce(program, small, kind.table);
            const Figures l = runOnce(program, large, kind.table);
            smallOpen.push_back(s.values.at("open"));
            smallRss.push_back(s.values.at("rss"));
            open.push_back(l.values.at("open"));
            settled.push_back(l.values.at("settled"));
            end.push_back(l.values.at("end"));
            page.push_back(l.values.at("page"));
            rss.push_back(l.values.at("rss"));
        }
        const double ratio = median(open) / median(smallOpen);
        // The 10-row process stands for the window's own memory, so the difference is what the
        // rows cost: 150000 KB against 90000 KB gives 58.6 MB.
        const double overIdle = (median(rss) - median(smallRss)) / 1024;
        // The page column shows the slowest page of all runs, not a median. Only the open ratio
        // and the memory decide the verdict; the times for settled, end and page are just shown.
        std::printf(
            "%-8s %9ld %7.1f ms %7.1f ms %6.2f %7s %8.1f MB %8s %6.1f ms %6.1f ms %5.1f ms  %s\n",
            kind.name, rows, median(open), median(smallOpen), ratio, "<= 2", overIdle, "< 100",
            median(settled), median(end), *std::max_element(page.begin(), page.end()),
            ratio <= 2 && overIdle < 100 ? "pass" : "fail");
        std::fflush(stdout);
    }
    // Only the temporary directory is removed. rmdir takes nothing but an empty directory, so both
    // files of each kind go first.
    if (removeRoot) {
        for (const Kind& kind : kinds)
            for (const char* size : {"/small", "/large"})
                ::unlink((root + size + kind.file).c_str());
        ::rmdir(root.c_str());
    }
    return 0;
}
