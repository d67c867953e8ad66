// The cost of watching input while the user works: a minute of XTest typing (10 keys a second) and
// pointer motion with both hot keys registered and every global monitor installed, as CPU time of
// this process less the driver thread's own, in percent of one core; and the time from a hot-key
// press to its handler on the main thread. Needs an X server: run it through tests/run-in-session.sh.
#include "Platform/hotkeys/GlobalHotKeys.h"
#include "Platform/input/GlobalInputMonitor.h"
#include "Platform/input/testing/XTestDriver.h"

#include <QEventLoop>
#include <QGuiApplication>
#include <QMetaObject>
#include <QTimer>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <thread>
#include <vector>

namespace {

using Type = GlobalInputMonitor::EventType;
constexpr auto maskOf = GlobalInputMonitor::maskOf;
constexpr uint8_t kM = 58;

QGuiApplication& app() {
    static int argc = 1;
    static char name[] = "InputMonitorBench";
    static char* argv[] = {name, nullptr};
    qputenv("QT_QPA_PLATFORM", "offscreen");
    if (const QByteArray display = qgetenv("PONDREL_TEST_DISPLAY"); !display.isEmpty())
        qputenv("DISPLAY", display);
    static QGuiApplication instance(argc, argv);
    return instance;
}

// The same clock as the driver thread's, so the difference is only ours.
double processCpu() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

double threadCpu() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

// Types 10 keys a second and moves the pointer 100 times a second; answers the keys typed. The
// driver's connection is closed before it returns, so its CPU time is all the caller's thread's.
long drive(int durationSeconds) {
    XTestDriver driver;
    const uint8_t letters[] = {38, 56, 54, 40, 26, 41, 42, 43, 31, 44}; // a b c d e f g h i j
    long keys = 0;
    const auto start = std::chrono::steady_clock::now();
    for (int tick = 0;; ++tick) {
        const auto due = start + std::chrono::milliseconds(10 * tick);
        if (due - start >= std::chrono::seconds(durationSeconds))
            break;
        std::this_thread::sleep_until(due);
        const double angle = tick * 0.05;
        driver.moveTo(int(640 + 300 * std::cos(angle)), int(512 + 300 * std::sin(angle)));
        if (tick % 10 == 0) {
            const auto key = letters[(tick / 10) % 10];
            driver.key(key, true);
            driver.key(key, false);
            ++keys;
        }
    }
    return keys;
}

void BM_MonitoringWhileTyping(benchmark::State& state) {
    auto& application = app();
    const int durationSeconds = int(state.range(0));
    auto hotKeys = makeX11GlobalHotKeys();
    if (hotKeys->registerHotKey(46, 0x300, {0x564C4D52, 1}).status != GlobalHotKeys::Status::Registered) {
        state.SkipWithError("no X server (run through tests/run-in-session.sh)");
        return;
    }
    hotKeys->registerHotKey(46, 0x900, {0x564C4D52, 2});
    hotKeys->addHandler([](const GlobalHotKeys::Identifier&) { return true; });
    auto monitor = makeX11GlobalInputMonitor();
    std::atomic<long> delivered{0};
    if (state.range(1) != 0) {
    auto count = [&](const GlobalInputMonitor::Event&) { ++delivered; };
    monitor->addMonitor(maskOf(Type::KeyDown) | maskOf(Type::LeftMouseDown), count); // submit
    monitor->addMonitor(maskOf(Type::LeftMouseDown) | maskOf(Type::LeftMouseUp) | maskOf(Type::LeftMouseDragged),
                        count);                                                        // glyph drags
    monitor->addMonitor(maskOf(Type::LeftMouseDown) | maskOf(Type::RightMouseDown), count); // panel dismiss
    }

    for (auto _ : state) {
        double driverCpu = 0;
        long keys = 0;
        const double cpuBefore = processCpu();
        const auto wallBefore = std::chrono::steady_clock::now();
        QEventLoop loop;
        std::thread driver([&] {
            keys = drive(durationSeconds);
            driverCpu = threadCpu();
            QMetaObject::invokeMethod(&loop, "quit", Qt::QueuedConnection);
        });
        loop.exec();
        driver.join();
        // Let the last events drain.
        QTimer::singleShot(200, &loop, &QEventLoop::quit);
        loop.exec();
        const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wallBefore).count();
        const double cpu = processCpu() - cpuBefore - driverCpu;
        state.SetIterationTime(wall);
        state.counters["cpu_percent_of_core"] = 100.0 * cpu / wall;
        state.counters["keys_typed"] = double(keys);
        state.counters["events_delivered"] = double(delivered.load());
    }
    (void)application;
}
// Arguments: seconds of typing; monitors on (1) or the idle process alone as the baseline (0).
BENCHMARK(BM_MonitoringWhileTyping)->Args({60, 1})->Args({20, 0})->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

void BM_HotKeyPressToHandler(benchmark::State& state) {
    app();
    auto hotKeys = makeX11GlobalHotKeys();
    if (hotKeys->registerHotKey(46, 0x300, {0x564C4D52, 1}).status != GlobalHotKeys::Status::Registered) {
        state.SkipWithError("no X server (run through tests/run-in-session.sh)");
        return;
    }
    auto monitor = makeX11GlobalInputMonitor(); // monitors on, as in the app
    monitor->addMonitor(maskOf(Type::KeyDown) | maskOf(Type::LeftMouseDown), [](const GlobalInputMonitor::Event&) {});
    QEventLoop loop;
    std::chrono::steady_clock::time_point pressedAt;
    std::vector<double> latencies;
    hotKeys->addHandler([&](const GlobalHotKeys::Identifier&) {
        latencies.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - pressedAt).count());
        loop.quit();
        return true;
    });
    XTestDriver driver;
    QTimer lost; // a lost press ends the wait
    lost.setSingleShot(true);
    QObject::connect(&lost, &QTimer::timeout, &loop, &QEventLoop::quit);
    for (auto _ : state) {
        driver.key(XTestDriver::ControlL, true);
        driver.key(XTestDriver::ShiftL, true);
        pressedAt = std::chrono::steady_clock::now();
        driver.key(kM, true);
        lost.start(1000);
        loop.exec();
        lost.stop();
        driver.key(kM, false);
        driver.key(XTestDriver::ShiftL, false);
        driver.key(XTestDriver::ControlL, false);
    }
    std::sort(latencies.begin(), latencies.end());
    if (!latencies.empty()) {
        state.counters["median_ms"] = latencies[latencies.size() / 2];
        state.counters["p90_ms"] = latencies[latencies.size() * 9 / 10];
    }
    state.counters["presses_handled"] = double(latencies.size());
}
BENCHMARK(BM_HotKeyPressToHandler)->Iterations(200)->Unit(benchmark::kMillisecond);

} // namespace
