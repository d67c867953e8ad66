// The prompt log in the main window on the test desktop (X11, `tests/run-in-session.sh`), over the
// 60-day history of 12,000 prompts:
// - opening: a new main window shown on Prompts, from the request to the end of the first paint that
//   shows loaded rows (the user's wait), 20 opens; target: median under 200 ms;
// - scrolling: the whole log from top to bottom in 120 px steps, each step's repaint; target: median
//   under 16.7 ms (a 60 Hz frame); p99 and the worst step are printed too.
#include "bench/support/SixtyDayHistory.h"

#include "Platform/foundation/Paths.h"
#include "Platform/foundation/UserDefaults.h"
#include "ui/design/AppAppearance.h"
#include "ui/design/CloseOnCommandWWindow.h"
#include "ui/mainwindow/LogPanelView.h"
#include "ui/mainwindow/MainWindowController.h"
#include "ui/mainwindow/TodayLogModel.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QListView>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

double percentile(std::vector<double> values, double p) {
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const size_t index = std::min(values.size() - 1, size_t(p * double(values.size() - 1) + 0.5));
    return values[index];
}

// Notes the end of the first paint of a viewport once its model has rows: the zero timer fires when
// the paint, and the flush that follows it, are done.
class FirstLoadedPaint : public QObject {
public:
    FirstLoadedPaint(QWidget* viewport, const TodayLogModel* model, std::function<void()> done)
        : viewport_(viewport), model_(model), done_(std::move(done)) {
        viewport_->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint && !model_->entries().empty() && !fired_) {
            fired_ = true;
            QTimer::singleShot(0, this, [this] { done_(); });
        }
        return false;
    }

private:
    QWidget* viewport_;
    const TodayLogModel* model_;
    std::function<void()> done_;
    bool fired_ = false;
};

struct Fixture {
    Database* store;
    UserDefaults defaults;
};

std::unique_ptr<MainWindowController> makeWindow(Fixture& f) {
    MainWindowController::Dependencies d;
    d.defaults = &f.defaults;
    d.bundleIdentifier = [] { return std::optional<QString>(QStringLiteral("com.quorrin.velmorith")); };
    d.track = [](const QString&) {};
    auto window = std::make_unique<MainWindowController>(d);
    window->setAccount([] { return true; }, [] { return std::optional<AuthUser>(); });
    window->setPageFactory(MainWindowSection::log, [&f] {
        TodayLogView::Dependencies log;
        log.database = f.store;
        return std::make_unique<LogPanelView>(log);
    });
    return window;
}

bool waitUntil(const std::function<bool()>& done, int ms) {
    QDeadlineTimer deadline(ms);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

} // namespace

int main(int argc, char** argv) {
    const QByteArray display = qgetenv("PONDREL_TEST_DISPLAY");
    if (display.isEmpty()) {
        std::fprintf(stderr, "MainWindowLogBench: no test desktop; run it through tests/run-in-session.sh\n");
        return 2;
    }
    qputenv("DISPLAY", display);
    qputenv("QT_QPA_PLATFORM", "xcb");
    QApplication app(argc, argv);
    QTemporaryDir home;
    Paths::setRootForTesting(home.path());
    AppAppearance::startObserving();

    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    const QString path = home.path() + QStringLiteral("/history.db");
    BenchHistory::writeSixtyDays(path);
    Database store(path);
    store.open();
    Fixture fixture{&store, {}};
    std::fprintf(stderr, "MainWindowLogBench: store ready\n");

    // Opening.
    std::vector<double> opens;
    for (int i = 0; i < 21; ++i) {
        QElapsedTimer timer;
        bool painted = false;
        timer.start();
        auto window = makeWindow(fixture);
        const double made = double(timer.nsecsElapsed()) / 1e6;
        window->show(MainWindowSection::log);
        const double shown = double(timer.nsecsElapsed()) / 1e6;
        auto* panel = dynamic_cast<LogPanelView*>(window->page(MainWindowSection::log));
        double landed = 0;
        QObject::connect(panel->logView(), &TodayLogView::logLoaded,
                         [&] { landed = double(timer.nsecsElapsed()) / 1e6; });
        FirstLoadedPaint watch(panel->logView()->listView()->viewport(), panel->logView()->model(),
                               [&] { painted = true; });
        if (!waitUntil([&] { return painted; }, 20000)) {
            std::fprintf(stderr, "MainWindowLogBench: the log never painted its rows\n");
            return 1;
        }
        const double ms = double(timer.nsecsElapsed()) / 1e6;
        std::fprintf(stderr, "MainWindowLogBench: open %d: %.1f ms (made %.1f shown %.1f landed %.1f)\n", i,
                     ms, made, shown, landed);
        if (i > 0) // the first open also warms the store's page cache and the fonts
            opens.push_back(ms);
        window.reset();
        QCoreApplication::processEvents();
    }

    // Scrolling.
    auto window = makeWindow(fixture);
    window->show(MainWindowSection::log);
    auto* panel = dynamic_cast<LogPanelView*>(window->page(MainWindowSection::log));
    waitUntil([&] { return !panel->logView()->loading() && !panel->logView()->entries().empty(); }, 20000);
    waitUntil([] { return false; }, 300);
    QListView* list = panel->logView()->listView();
    QScrollBar* bar = list->verticalScrollBar();
    std::vector<double> steps;
    for (int value = 0; value < bar->maximum(); value += 120) {
        QElapsedTimer timer;
        timer.start();
        bar->setValue(value + 120);
        list->viewport()->repaint();
        steps.push_back(double(timer.nsecsElapsed()) / 1e6);
        QCoreApplication::processEvents();
    }

    const double openMedian = percentile(opens, 0.5);
    const double stepMedian = percentile(steps, 0.5);
    std::printf("MainWindowLogBench: %zu prompts, window %dx%d\n", panel->logView()->entries().size(),
                window->window()->width(), window->window()->height());
    std::printf("show_log_ms: median %.1f  p90 %.1f  worst %.1f  (%zu opens; target: median < 200)  %s\n",
                openMedian, percentile(opens, 0.9), percentile(opens, 1.0), opens.size(),
                openMedian < 200 ? "met" : "MISSED");
    std::printf("scroll_step_ms: median %.2f  p99 %.2f  worst %.2f  (%zu steps of 120 px; target: median < "
                "16.7)  %s\n",
                stepMedian, percentile(steps, 0.99), percentile(steps, 1.0), steps.size(),
                stepMedian < 16.7 ? "met" : "MISSED");
    window.reset();
    return openMedian < 200 && stepMedian < 16.7 ? 0 : 1;
}
