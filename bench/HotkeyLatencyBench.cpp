// From an XTest press of the mentor's chord to HotkeyManager's onHotkey on the main thread: the X
// server's delivery, the back end's reader thread, the handler chain and the queued dispatch.
// Needs an X server: run it through tests/run-in-session.sh.
#include "Platform/hotkeys/GlobalHotKeys.h"
#include "Platform/input/testing/XTestDriver.h"
#include "core/Config.h"
#include "core/HotkeyManager.h"

#include <QEventLoop>
#include <QGuiApplication>
#include <QTimer>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <vector>

namespace {

constexpr uint8_t kM = 58;

QGuiApplication& app() {
    static int argc = 1;
    static char name[] = "HotkeyLatencyBench";
    static char* argv[] = {name, nullptr};
    qputenv("QT_QPA_PLATFORM", "offscreen");
    if (const QByteArray display = qgetenv("PONDREL_TEST_DISPLAY"); !display.isEmpty())
        qputenv("DISPLAY", display);
    static QGuiApplication instance(argc, argv);
    return instance;
}

void BM_MentorPressToOnHotkey(benchmark::State& state) {
    app();
    auto keys = makeX11GlobalHotKeys();
    Config config(Config::Values::compiledDefaults());
    HotkeyManager manager(keys.get(), &config);
    QEventLoop loop;
    std::chrono::steady_clock::time_point pressedAt;
    std::vector<double> latencies;
    manager.onHotkey = [&] {
        latencies.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - pressedAt).count());
        loop.quit();
    };
    manager.install();
    if (!manager.isInstalled()) {
        state.SkipWithError("the chord could not be registered (run through tests/run-in-session.sh)");
        return;
    }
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
        state.counters["p99_ms"] = latencies[std::min(latencies.size() - 1, latencies.size() * 99 / 100)];
        state.counters["max_ms"] = latencies.back();
    }
    state.counters["presses_handled"] = double(latencies.size());
}
BENCHMARK(BM_MentorPressToOnHotkey)->Iterations(200)->Unit(benchmark::kMillisecond);

} // namespace
