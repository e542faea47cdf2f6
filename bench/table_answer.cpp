// The navigator's answer while hostile table files open: the Trovix window
// over its form asks for a repaint every 5 ms while the table view (the
// real trovix --table, a process of its own) opens each file, and the
// longest wait from a repaint asked for to the paint is its answer time,
// against the same window opening a 10-row table in the same run. Each file's view runs
// until it ends or --seconds pass; then it is ended. Prints one row per
// file: the answer time (median of the runs' longest, and the worst), its
// ratio to the 10-row file's, the target, and what became of the view.
//
//   trovix_table_answer --trovix PATH/trovix [--runs N] [--seconds S] [--root DIR]
#include <signal.h>
#include <sqlite3.h>
#include <unistd.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "form/objects.h"
#include "form/pictures.h"
#include "host/core/system/host.h"
#include "host/core/system/settings.h"
#include "host/engine/form.h"
#include "host/qt/event_loop.h"
#include "host/qt/form_window.h"

namespace {

using namespace trovix;

void sql(const std::string& path, const std::string& text) {
    ::unlink(path.c_str());
    sqlite3* db = nullptr;
    sqlite3_open(path.c_str(), &db);
    if (sqlite3_exec(db, text.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK) {
        std::fprintf(stderr, "%s: %s\n", path.c_str(), sqlite3_errmsg(db));
        std::exit(1);
    }
    sqlite3_close(db);
}

void put(std::string& s, std::size_t at, unsigned value, int bytes) {
    for (int i = 0; i < bytes; ++i)
        s[at + static_cast<std::size_t>(i)] = static_cast<char>((value >> (8 * i)) & 0xFF);
}

// dBASE III with two character fields of 65,000 bytes (Clipper's two-byte
// length), 100 records.
void makeWideDbase(const std::string& path) {
    const unsigned width = 65000, fields = 2, records = 100;
    const unsigned recordLength = 1 + fields * width;
    std::string header(32, '\0');
    header[0] = 0x03;
    put(header, 4, records, 4);
    put(header, 8, 32 + 32 * fields + 1, 2);
    put(header, 10, recordLength, 2);
    for (unsigned f = 0; f < fields; ++f) {
        std::string d(32, '\0');
        d[0] = static_cast<char>('A' + f);
        d[11] = 'C';
        put(d, 16, width, 2);
        header += d;
    }
    header += '\r';
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << header;
    const std::string record = " " + std::string(fields * width, 'x');
    for (unsigned r = 0; r < records; ++r)
        out << record;
    out << '\x1A';
}

struct Case {
    const char* name;
    const char* file;
    void (*make)(const std::string& path);
};

const Case kCases[] = {
    {"10 rows", "SMALL.DB",
     [](const std::string& p) {
         sql(p,
             "CREATE TABLE t (n INTEGER, s TEXT);"
             "WITH RECURSIVE c(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM c WHERE i < 10) "
             "INSERT INTO t SELECT i, 'row ' || i FROM c;");
     }},
    {"40 MB cells", "CELLS40.DB",
     [](const std::string& p) {
         sql(p,
             "CREATE VIEW v AS WITH RECURSIVE c(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM c "
             "WHERE i < 200) SELECT i, printf('%.*c', 40000000, 'x') AS big FROM c;");
     }},
    {"2 MB cells", "CELLS2.DB",
     [](const std::string& p) {
         sql(p,
             "CREATE VIEW v AS WITH RECURSIVE c(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM c "
             "WHERE i < 40) SELECT i, printf('%.*c', 2000000, 'x') AS big FROM c;");
     }},
    {"never yields", "NEVER.DB",
     [](const std::string& p) {
         sql(p,
             "CREATE VIEW v AS WITH RECURSIVE c(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM c) "
             "SELECT i FROM c WHERE i < 0;");
     }},
    {"endless", "ENDLESS.DB",
     [](const std::string& p) {
         sql(p,
             "CREATE VIEW v AS WITH RECURSIVE c(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM c) "
             "SELECT i FROM c;");
     }},
    {"wide dBASE", "WIDE.DBF", makeWideDbase},
};

// The longest wait from a repaint asked for to the paint, asked for every
// 5 ms.
class Answer : public QObject {
public:
    explicit Answer(QWidget& window) : window_(window) {
        window.installEventFilter(this);
        connect(&ask_, &QTimer::timeout, this, [this] {
            if (asked_ < 0)
                asked_ = clock_.nsecsElapsed();
            window_.update();
        });
        clock_.start();
        ask_.start(5);
        // The first is asked for before the view is started, so that the
        // start counts too.
        asked_ = 0;
        window_.update();
    }
    double longestMs() const { return static_cast<double>(longest_) / 1e6; }

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint && asked_ >= 0) {
            longest_ = std::max(longest_, clock_.nsecsElapsed() - asked_);
            asked_ = -1;
        }
        return false;
    }

private:
    QWidget& window_;
    QTimer ask_;
    QElapsedTimer clock_;
    qint64 asked_ = -1, longest_ = 0;
};

struct Run {
    double answerMs = 0;
    std::string became;  // what the status line said, or that it stayed open
};

Run openOnce(Host& host, qt::FormWindow& window, const std::string& dos, int seconds) {
    window.showStatus("");
    Run run;
    const std::size_t before = host.tableViews().size();
    {
        Answer answer(window);
        QElapsedTimer since;
        since.start();
        window.openDocument(engine::FrontEnd::Document::TableView, dos);
        while (host.tableViews().size() > before && since.elapsed() < seconds * 1000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        // The line comes as a host event after the end.
        const qint64 ended = since.elapsed();
        while (since.elapsed() < ended + 100)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        run.answerMs = answer.longestMs();
    }
    const bool open = host.tableViews().size() > before;
    run.became = open ? "still open after " + std::to_string(seconds) + " s"
                      : window.statusText().toStdString();
    if (run.became.empty())
        run.became = "closed";
    for (int pid : host.tableViews())
        ::kill(pid, SIGKILL);
    while (host.tableViews().size() > before)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    return run;
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    std::string trovixProgram, root;
    int runs = 3, seconds = 3;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string option = argv[i];
        if (option == "--trovix")
            trovixProgram = argv[i + 1];
        else if (option == "--runs")
            runs = std::max(1, std::atoi(argv[i + 1]));
        else if (option == "--seconds")
            seconds = std::max(1, std::atoi(argv[i + 1]));
        else if (option == "--root")
            root = argv[i + 1];
    }
    if (trovixProgram.empty()) {
        std::fprintf(stderr,
                     "usage: trovix_table_answer --trovix PATH [--runs N] [--seconds S] "
                     "[--root DIR]\n");
        return 2;
    }
    bool removeRoot = false;
    if (root.empty()) {
        const char* tmp = std::getenv("TMPDIR");
        std::string templ = std::string(tmp ? tmp : "/tmp") + "/trovix-answer-XXXXXX";
        if (!::mkdtemp(templ.data())) {
            std::perror("mkdtemp");
            return 1;
        }
        root = templ;
        removeRoot = true;
    }
    for (const Case& c : kCases)
        c.make(root + "/" + c.file);
    const std::string config = root + "/host.ini";
    std::ofstream(config) << "[Drives]\nC=" << root
                          << "\nAutoMount=0\n[Windows]\nDirectory=" << root << "\n";
    auto settings = loadSettings(config, true, root, root, root);
    if (!settings) {
        std::fprintf(stderr, "%s\n", settings.error().message().c_str());
        return 1;
    }

    int qtArgc = 1;
    QApplication application(qtArgc, argv);
    Host host(*settings, root);
    host.setProgram(trovixProgram);
    qt::QtEventLoop events;
    host.setEventLoop(&events);
    qt::FormWindow window(host, &form::pictureXpm);
    auto loaded = engine::Form::load(host, window, form::objectTable());
    if (!loaded) {
        std::fprintf(stderr, "%s\n", loaded.error().message().c_str());
        return 1;
    }
    std::unique_ptr<engine::Form> form = std::move(loaded).value();
    events.setForm(form.get());
    window.showForm(*form);
    window.show();
    for (int i = 0; i < 20; ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);

    std::printf("%-13s %10s %10s %7s %8s  %s\n", "file", "answer", "worst", "ratio", "target",
                "the view");
    double baseline = 0;
    for (const Case& c : kCases) {
        std::vector<double> answers;
        std::string became;
        for (int r = 0; r < runs; ++r) {
            const Run run = openOnce(host, window, std::string("C:\\") + c.file, seconds);
            answers.push_back(run.answerMs);
            became = run.became;
        }
        const double answer = median(answers);
        const double worst = *std::max_element(answers.begin(), answers.end());
        if (baseline == 0)
            baseline = answer;
        std::printf("%-13s %7.1f ms %7.1f ms %7.2f %8s  %s  %s\n", c.name, answer, worst,
                    answer / baseline, "<= 100", worst <= 100 ? "pass" : "fail", became.c_str());
        std::fflush(stdout);
    }
    if (removeRoot) {
        for (const Case& c : kCases)
            ::unlink((root + "/" + c.file).c_str());
        ::unlink(config.c_str());
        ::rmdir(root.c_str());
    }
    return 0;
}
