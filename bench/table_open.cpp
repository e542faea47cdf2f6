// The table view's side of the tables case: opens one table file in the
// table view window as a double-click does, and reports, in this order:
//   open MS      from the open's start to the first paint of the window
//   settled MS   from there until the view knows every row and the count is final
//   end MS       a jump to the last row, painted
//   page MS      the slowest of 50 pages up from there, each painted
//   rss KB       peak resident memory of the process
//
//   trovix_table_open FILE [TABLE]
//
// TABLE, a name as the table chooser shows it, is the one table the window
// is given, as if the file held no other.
#include <sys/resource.h>
#include <unistd.h>

#include <QApplication>
#include <QScrollBar>
#include <QTableView>
#include <QTimer>
#include <algorithm>
#include <cstdio>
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

private:
    std::unique_ptr<trovix::TableDocument> all_;
    std::size_t table_;
    std::vector<std::string> names_;
};

double since(long long t0) {
    return static_cast<double>(trovix::bench::FirstPaint::now() - t0) / 1e6;
}

}  // namespace

int main(int argc, char** argv) {
    using namespace trovix;
    if (argc != 2 && argc != 3) {
        std::fprintf(stderr, "usage: trovix_table_open FILE [TABLE]\n");
        return 2;
    }
    int qtArgc = 1;
    QApplication application(qtArgc, argv);
    const long long t0 = bench::FirstPaint::now();
    auto document = openTableDocument(argv[1], "C:\\BENCH");
    if (!document) {
        std::fprintf(stderr, "%s\n", document.error().message().c_str());
        return 1;
    }
    std::unique_ptr<TableDocument> shown = std::move(document).value();
    if (argc == 3) {
        const auto& names = shown->tableNames();
        const auto table = std::find(names.begin(), names.end(), std::string(argv[2]));
        if (table == names.end()) {
            std::fprintf(stderr, "no table %s\n", argv[2]);
            return 1;
        }
        const auto index = static_cast<std::size_t>(table - names.begin());
        shown = std::make_unique<OneTable>(std::move(shown), index, argv[2]);
    }
    auto window = qt::TableWindow::open(std::move(shown), QStringLiteral("C:\\BENCH"));
    if (!window) {
        std::fprintf(stderr, "%s\n", window.error().message().c_str());
        return 1;
    }
    qt::TableWindow* w = window.value();
    // After the first paint the view hears of every row and the count
    // settles while idle; the scrolling is measured once it has.
    long long painted = 0;
    QTimer poll;
    poll.setInterval(1);
    QObject::connect(&poll, &QTimer::timeout, [w, &painted, &poll] {
        if (!w->model()->settled())
            return;
        poll.stop();
        std::printf("settled %.3f\n", since(painted));
        QTableView* view = w->view();
        const long long end = bench::FirstPaint::now();
        view->scrollToBottom();
        view->viewport()->repaint();
        std::printf("end %.3f\n", since(end));
        double worst = 0;
        for (int i = 0; i < 50; ++i) {
            const long long page = bench::FirstPaint::now();
            QScrollBar* bar = view->verticalScrollBar();
            bar->setValue(bar->value() - bar->pageStep());
            view->viewport()->repaint();
            worst = std::max(worst, since(page));
        }
        std::printf("page %.3f\n", worst);
        rusage usage{};
        getrusage(RUSAGE_SELF, &usage);
        std::printf("rss %ld\n", usage.ru_maxrss);
        std::fflush(stdout);
        _exit(0);
    });
    bench::FirstPaint firstPaint(*w, [t0, &painted, &poll] {
        std::printf("open %.3f\n", since(t0));
        painted = bench::FirstPaint::now();
        poll.start();
    });
    w->show();
    return application.exec();
}
