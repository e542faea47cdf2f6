// The tables case: opening a 1,000,000-row SQLite table, a view over one,
// a table without rowids (a key of two columns) and a 1,000,000-record
// dBASE file in the table view to its first painted rows, against the same
// files of 10 rows, measured in the same run (the runs of both sizes
// alternate). Prints one row per file kind.
//
// Then the hostile files: a view of 40 MB cells, a table of 2 MB cells, a
// view that never yields a row, an endless view and a dBASE file of
// 65,000-byte fields, each opened, scrolled, jumped to its end, sorted and
// closed in the middle of it, against the 10-row SQLite file in the same
// run: the window's first paint after it appears, its peak memory, the
// longest its event loop was kept waiting, and how long closing took.
//
//   trovix_table_bench --open PATH/trovix_table_open [--rows N] [--runs N]
//                      [--hostile-runs N] [--root DIR] [--only hostile|large]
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
Figures runOnce(const std::string& program, const std::string& file, const std::string& table = "",
                bool hostile = false) {
    Figures f;
    const std::string command = "QT_QPA_PLATFORM=offscreen '" + program + "'" +
                                (hostile ? " --hostile" : "") + " '" + file + "'" +
                                (table.empty() ? std::string() : " '" + table + "'");
    FILE* out = ::popen(command.c_str(), "r");
    if (!out) {
        std::perror("popen");
        std::exit(1);
    }
    char line[256], name[32];
    double value = 0;
    while (std::fgets(line, sizeof line, out))
        if (std::sscanf(line, "%31s %lf", name, &value) == 2)
            f.values[name] = value;
    const bool complete = f.values.count("shown") && f.values.count("open") &&
                          f.values.count("settled") && f.values.count("end") &&
                          f.values.count("page") && f.values.count("stall") &&
                          f.values.count("close") && f.values.count("rss");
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

// A view of `rows` rows whose second column SQLite computes as 40 MB of text.
void makeHugeCells(const std::string& path, long) {
    ::unlink(path.c_str());
    run(path,
        "CREATE VIEW cells AS WITH RECURSIVE c(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM c "
        "WHERE i < 1000) SELECT i AS id, printf('%.*c', 40000000, 'x') AS cell FROM c;");
}

// 40 rows of 2 MB of text each, stored.
void makeWideCells(const std::string& path, long) {
    ::unlink(path.c_str());
    run(path,
        "PRAGMA journal_mode=OFF; CREATE TABLE notes (id INTEGER PRIMARY KEY, body TEXT);"
        "WITH RECURSIVE c(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM c WHERE i < 40) "
        "INSERT INTO notes SELECT i, printf('%.*c', 2000000, 'x') FROM c;");
}

void makeNeverYields(const std::string& path, long) {
    ::unlink(path.c_str());
    run(path,
        "CREATE VIEW never AS WITH RECURSIVE c(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM c) "
        "SELECT i AS id FROM c WHERE i < 0;");
}

void makeEndless(const std::string& path, long) {
    ::unlink(path.c_str());
    run(path,
        "CREATE VIEW endless AS WITH RECURSIVE c(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM c) "
        "SELECT i AS id, 'row ' || i AS name FROM c;");
}

// FoxPro: ID N(6), TEXT C(65000); 1,000 records, 65 MB.
void makeWideDbase(const std::string& path, long) {
    const int width = 65000, recordLength = 1 + 6 + width;
    std::string header(32, '\0');
    header[0] = static_cast<char>(0xF5);
    header[1] = 124;
    header[2] = 1;
    header[3] = 1;
    put(header, 4, 1000, 4);
    put(header, 8, 32 + 32 * 2 + 1, 2);
    put(header, 10, recordLength, 2);
    std::string id(32, '\0'), text(32, '\0');
    id.replace(0, 2, "ID");
    id[11] = 'N';
    id[16] = 6;
    text.replace(0, 4, "TEXT");
    text[11] = 'C';
    put(text, 16, width, 2);  // a long character field's length in two bytes
    header += id + text + '\r';
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << header;
    std::string record(recordLength, 'x');
    for (int i = 0; i < 1000; ++i) {
        char n[8];
        std::snprintf(n, sizeof n, " %6d", i + 1);
        record.replace(0, 7, n, 7);
        out.write(record.data(), recordLength);
    }
    out << '\x1A';
}

}  // namespace

int main(int argc, char** argv) {
    std::string program, root, only;
    long rows = 1000000;
    int runs = 7, hostileRuns = 3;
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
        else if (option == "--hostile-runs")
            hostileRuns = std::atoi(argv[i + 1]);
        else if (option == "--only")
            only = argv[i + 1];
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
        std::vector<char> buffer(templ.begin(), templ.end());
        buffer.push_back('\0');
        root = ::mkdtemp(buffer.data()) ? buffer.data() : pattern;
        removeRoot = true;
    }
    if (only != "hostile")
        std::printf("%-8s %9s %10s %10s %6s %7s %11s %8s %9s %9s %8s\n", "file", "rows", "open",
                    "10 rows", "ratio", "target", "peak RSS", "target", "settled", "to end",
                    "page");
    struct Kind {
        const char* name;
        const char* file;  // the files' base name and extension
        void (*make)(const std::string&, long);
        const char* table;  // the one the view opens, or the first
    };
    const Kind kinds[] = {{"SQLite", ".db", makeSqlite, ""},
                          {"view", "-view.db", makeView, "unpaid (view)"},
                          {"keyed", "-keyed.db", makeKeyed, ""},
                          {"dBASE", ".dbf", makeDbase, ""}};
    for (const Kind& kind : kinds) {
        if (only == "hostile")
            break;
        const std::string small = root + "/small" + kind.file, large = root + "/large" + kind.file;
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
        const double overIdle = (median(rss) - median(smallRss)) / 1024;
        std::printf(
            "%-8s %9ld %7.1f ms %7.1f ms %6.2f %7s %8.1f MB %8s %6.1f ms %6.1f ms %5.1f ms  %s\n",
            kind.name, rows, median(open), median(smallOpen), ratio, "<= 2", overIdle, "< 100",
            median(settled), median(end), *std::max_element(page.begin(), page.end()),
            ratio <= 2 && overIdle < 100 ? "pass" : "fail");
        std::fflush(stdout);
    }
    const Kind hostile[] = {{"40 MB cells", "-cells.db", makeHugeCells, ""},
                            {"2 MB cells", "-wide.db", makeWideCells, ""},
                            {"never yields", "-never.db", makeNeverYields, ""},
                            {"endless", "-endless.db", makeEndless, ""},
                            {"wide dBASE", "-wide.dbf", makeWideDbase, ""}};
    if (only != "large") {
        std::printf("\n%-13s %12s %10s %7s %11s %9s %8s %9s %8s\n", "file", "first paint",
                    "10 rows", "target", "peak RSS", "target", "stall", "to end", "close");
        const std::string small = root + "/small.db";
        if (::access(small.c_str(), F_OK) != 0)
            makeSqlite(small, 10);
        for (const Kind& kind : hostile) {
            const std::string file = root + "/hostile" + kind.file;
            if (::access(file.c_str(), F_OK) != 0)
                kind.make(file, 0);
            runOnce(program, file, kind.table, true);  // the page cache warm
            std::vector<double> shown, smallShown, rss, stall, end, close;
            for (int r = 0; r < hostileRuns; ++r) {
                const Figures s = runOnce(program, small, "", true);
                const Figures h = runOnce(program, file, kind.table, true);
                smallShown.push_back(s.values.at("shown"));
                shown.push_back(h.values.at("shown"));
                rss.push_back(h.values.at("rss") / 1024);
                stall.push_back(h.values.at("stall"));
                end.push_back(h.values.at("end"));
                close.push_back(h.values.at("close"));
            }
            const double worstShown = *std::max_element(shown.begin(), shown.end());
            const double worstRss = *std::max_element(rss.begin(), rss.end());
            const double endMs = median(end);
            char endText[32];
            if (endMs < 0)
                std::snprintf(endText, sizeof endText, "%9s", "stopped");
            else
                std::snprintf(endText, sizeof endText, "%6.1f ms", endMs);
            std::printf("%-13s %9.1f ms %7.1f ms %7s %8.1f MB %9s %5.1f ms %s %5.1f ms  %s\n",
                        kind.name, worstShown, median(smallShown), "<= 100", worstRss, "<= 256",
                        *std::max_element(stall.begin(), stall.end()), endText,
                        *std::max_element(close.begin(), close.end()),
                        worstShown <= 100 && worstRss <= 256 ? "pass" : "fail");
            std::fflush(stdout);
        }
    }
    if (removeRoot) {
        for (const Kind& kind : kinds)
            for (const char* size : {"/small", "/large"})
                ::unlink((root + size + kind.file).c_str());
        for (const Kind& kind : hostile)
            ::unlink((root + "/hostile" + kind.file).c_str());
        ::rmdir(root.c_str());
    }
    return 0;
}
