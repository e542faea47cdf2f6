// The table view's side of the tables case: opens one table file in the
// table view window as a double-click does, and reports, in this order:
//   shown MS     from show() to the window's first paint, whatever it holds
//   open MS      from the open's start to the first rows painted
//   settled MS   from there until the view knows every row and the count is
//                final (-1: not within the bound)
//   end MS       a jump to the last row, until its rows are painted (-1: not
//                within the bound)
//   page MS      the slowest of 50 pages up from there, each until painted
//   stall MS     the longest the window's event loop was kept from running
//   close MS     closing the window, whatever it was doing
//   rss KB       peak resident memory of the process
//
//   trovix_table_open [--hostile] FILE [TABLE]
//
// TABLE, a name as the table chooser shows it, is the one table the window
// is given, as if the file held no other. --hostile bounds every wait (a
// hostile file may never settle), sorts by the first column after the end
// jump, and closes the window in the middle of whatever it does then.
#include <sys/resource.h>
#include <unistd.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QScrollBar>
#include <QTableView>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "bench/first_paint.h"
#include "host/core/grid/grid.h"
#include "host/qt/table_model.h"
#include "host/qt/table_window.h"

namespace {

class OneTable : public trovix::TableDocument {
public:
    OneTable(std::unique_ptr<trovix::TableDocument> all, std::size_t table, std::string name)
        : all_(std::move(all)), table_(table), names_{std::move(name)} {}
    std::string kind() const override { return all_->kind(); }
    const std::vector<std::string>& tableNames() const override { return names_; }
    trovix::Result<std::unique_ptr<trovix::Grid>> open(std::size_t) override {
        return all_->open(table_);
    }
    void watch(const trovix::StopSignal* stop) override { all_->watch(stop); }

private:
    std::unique_ptr<trovix::TableDocument> all_;
    std::size_t table_;
    std::vector<std::string> names_;
};

long long now() {
    return trovix::bench::FirstPaint::now();
}

double since(long long t0) {
    return static_cast<double>(now() - t0) / 1e6;
}

// Runs the event loop until `done` or `ms` have passed; false on the bound.
bool until(const std::function<bool()>& done, int ms) {
    QElapsedTimer bound;
    bound.start();
    while (!done()) {
        if (bound.elapsed() > ms)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

// The rows on the screen are read: the view paints them as they are.
bool screenRead(trovix::qt::TableWindow* w) {
    QTableView* view = w->view();
    const int top = std::max(0, view->rowAt(0));
    int bottom = view->rowAt(view->viewport()->height() - 1);
    if (bottom < 0)
        bottom = w->model()->rowCount() - 1;
    for (int r = top; r <= bottom; ++r) {
        w->model()->data(w->model()->index(r, 0), Qt::DisplayRole);  // asks for it
        if (!w->model()->isRead(r))
            return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    using namespace trovix;
    std::vector<std::string> args(argv + 1, argv + argc);
    const bool hostile = !args.empty() && args[0] == "--hostile";
    if (hostile)
        args.erase(args.begin());
    if (args.size() != 1 && args.size() != 2) {
        std::fprintf(stderr, "usage: trovix_table_open [--hostile] FILE [TABLE]\n");
        return 2;
    }
    int qtArgc = 1;
    QApplication application(qtArgc, argv);
    // The longest the event loop was kept from a 5 ms timer.
    double stall = 0;
    QElapsedTimer tick;
    QTimer beat;
    beat.setInterval(5);
    QObject::connect(&beat, &QTimer::timeout, [&] {
        stall = std::max(stall, static_cast<double>(tick.nsecsElapsed()) / 1e6 - 5);
        tick.restart();
    });

    limitSqliteMemory();  // as a table view of its own process does
    const long long t0 = now();
    auto document = openTableDocument(args[0], "C:\\BENCH");
    if (!document) {
        std::fprintf(stderr, "%s\n", document.error().message().c_str());
        return 1;
    }
    std::unique_ptr<TableDocument> shown = std::move(document).value();
    if (args.size() == 2) {
        const auto& names = shown->tableNames();
        const auto table = std::find(names.begin(), names.end(), args[1]);
        if (table == names.end()) {
            std::fprintf(stderr, "no table %s\n", args[1].c_str());
            return 1;
        }
        const auto index = static_cast<std::size_t>(table - names.begin());
        shown = std::make_unique<OneTable>(std::move(shown), index, args[1]);
    }
    auto window = qt::TableWindow::open(std::move(shown), QStringLiteral("C:\\BENCH"));
    if (!window) {
        std::fprintf(stderr, "%s\n", window.error().message().c_str());
        return 1;
    }
    qt::TableWindow* w = window.value();
    long long showing = 0, painted = 0;
    bool firstPaint = false, rowsPainted = false;
    QObject::connect(w->model(), &qt::TableModel::rowsArrived, w, [&, w](int first, int) {
        if (rowsPainted || first != 0)
            return;
        rowsPainted = true;
        w->view()->viewport()->repaint();
        std::printf("open %.3f\n", since(t0));
        painted = now();
    });
    bench::FirstPaint watch(*w, [&] {
        std::printf("shown %.3f\n", since(showing));
        firstPaint = true;
    });
    showing = now();
    tick.start();
    beat.start();
    w->show();

    const int bound = hostile ? 3000 : 60000;
    if (!until([&] { return firstPaint && (rowsPainted || hostile); }, bound))
        return 1;
    if (!rowsPainted) {
        until([&] { return rowsPainted; }, 1000);
        if (!rowsPainted)
            std::printf("open -1\n");
        painted = now();
    }
    // After the first paint the view hears of every row and the count
    // settles; the scrolling is measured once it has.
    const bool settled = until([&] { return w->model()->settled(); }, bound);
    std::printf("settled %.3f\n", settled ? since(painted) : -1.0);
    QTableView* view = w->view();
    const long long end = now();
    view->scrollToBottom();
    const bool atEnd = until([&] { return screenRead(w); }, bound);
    view->viewport()->repaint();
    std::printf("end %.3f\n", atEnd ? since(end) : -1.0);
    double worst = 0;
    for (int i = 0; i < (hostile ? 10 : 50); ++i) {
        const long long page = now();
        QScrollBar* bar = view->verticalScrollBar();
        bar->setValue(bar->value() - bar->pageStep());
        until([&] { return screenRead(w); }, hostile ? 300 : bound);
        view->viewport()->repaint();
        worst = std::max(worst, since(page));
    }
    std::printf("page %.3f\n", worst);
    if (hostile) {
        // A sort by the first column, then closed while it runs or reads.
        view->sortByColumn(0, Qt::DescendingOrder);
        until([] { return false; }, 1000);
    }
    std::printf("stall %.3f\n", stall);
    const long long closing = now();
    delete w;
    std::printf("close %.3f\n", since(closing));
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    std::printf("rss %ld\n", usage.ru_maxrss);
    std::fflush(stdout);
    _exit(0);
}
