// The write-back on the test desktop. Run inside tests/run-in-session.sh.
// - HotkeyToCapturedTarget: what the mentor's hot key costs before the panel can show, against
//   Chromium showing a chat page: the frontmost app, the panel's anchor and the captured target
//   (target: median under 100 ms, it blocks the interface).
// - WrittenIntoChatFixture: an accepted rewrite set as the chat fixture's prompt value, the target's
//   re-check included (target: median under 50 ms).
// Each iteration is timed on its own; `median_ms` and `p90_ms` are over the iterations.
#include "Platform/workspace/Workspace.h"
#include "core/Config.h"
#include "mentor/AXWriteback.h"
#include "support/ChromiumBrowser.h"
#include "support/LoopbackServer.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QProcess>
#include <QStandardPaths>
#include <QThread>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <optional>
#include <unistd.h>
#include <vector>

namespace {

const QString draft = QStringLiteral("help me write a launch plan for the new product");

const QByteArray page = R"(<!doctype html>
<html><head><title>Claude</title></head><body>
<div><div><form><div><textarea id="prompt-textarea" style="width:600px;height:120px">help me write a launch plan for the new product</textarea></div></form></div></div>
<script>window.addEventListener('load', () => {
  const t = document.getElementById('prompt-textarea'); t.focus(); t.setSelectionRange(t.value.length, t.value.length); });</script>
</body></html>
)";

bool enterDisplay(QString& failure) {
    if (const QByteArray display = qgetenv("PONDREL_TEST_DISPLAY"); !display.isEmpty())
        qputenv("DISPLAY", display);
    if (qEnvironmentVariableIsEmpty("DISPLAY")) {
        failure = QStringLiteral("no X display: run through tests/run-in-session.sh");
        return false;
    }
    return true;
}

void stop(QProcess& process) {
    if (process.state() == QProcess::NotRunning)
        return;
    process.terminate();
    if (!process.waitForFinished(5000)) {
        process.kill();
        process.waitForFinished(5000);
    }
}

// Waits (running events) until `done` or `ms` pass.
bool waitFor(const std::function<bool()>& done, int ms) {
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > ms)
            return false;
        QCoreApplication::processEvents();
        QThread::msleep(50);
    }
    return true;
}

pid_t frontPid() {
    const auto front = Workspace::current()->frontmostApplication();
    return front ? front->processIdentifier : 0;
}

struct Chromium {
    LoopbackServer server;
    ChromiumBrowser browser;
    QString failure;

    Chromium() {
        if (!enterDisplay(failure))
            return;
        if (QStandardPaths::findExecutable(QStringLiteral("chromium")).isEmpty()) {
            failure = QStringLiteral("Chromium is not installed");
            return;
        }
        ChromiumBrowser::servePage(server, page);
        ChromiumBrowser::Options options;
        options.disableQuic = false;
        options.disableNotifications = false;
        browser.start(server.port(), options);
        const pid_t pid = browser.pid();
        if (!waitFor([&] { return frontPid() == pid && AXWriteback::captureFocusedTarget(pid).has_value(); },
                     30000))
            failure =
                QStringLiteral("no target in Chromium: ") + AXWriteback::describeFocusedTargetFailure(pid);
    }
};

struct ChatFixture {
    QProcess process;
    std::unique_ptr<Config> config;
    QString failure;

    ChatFixture() {
        if (!enterDisplay(failure))
            return;
#ifdef CHAT_FIXTURE_PATH
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        env.insert(QStringLiteral("QT_LINUX_ACCESSIBILITY_ALWAYS_ON"), QStringLiteral("1"));
        process.setProcessEnvironment(env);
        process.start(QStringLiteral(CHAT_FIXTURE_PATH), {});
        process.waitForStarted(10000);
        const pid_t pid = pid_t(process.processId());
        if (!waitFor([&] { return frontPid() == pid; }, 15000)) {
            failure = QStringLiteral("the chat fixture never came to the front");
            return;
        }
        process.write(("set " + draft + "\n").toUtf8());
        // The fixture's own identity joins the allowlist.
        Config::Values values = Config::Values::compiledDefaults();
        values.allowlist.insert(
            Workspace::current()->frontmostApplication()->bundleIdentifier.value_or(QString()));
        config = std::make_unique<Config>(values);
        AXWriteback::Environment writeback;
        writeback.config = config.get();
        AXWriteback::setEnvironment(writeback);
        if (!waitFor([&] { return AXWriteback::captureFocusedTarget(pid).has_value(); }, 15000))
            failure = QStringLiteral("no target in the chat fixture: ") +
                      AXWriteback::describeFocusedTargetFailure(pid);
#else
        failure = QStringLiteral("built without the chat fixture (tests off)");
#endif
    }
    ~ChatFixture() {
        AXWriteback::setEnvironment({});
        stop(process);
    }
};

double milliseconds(std::chrono::steady_clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

void report(benchmark::State& state, std::vector<double> samples, double bound) {
    if (samples.empty())
        return;
    std::sort(samples.begin(), samples.end());
    const double median = samples[samples.size() / 2];
    state.counters["median_ms"] = median;
    state.counters["p90_ms"] = samples[samples.size() * 9 / 10];
    state.counters["bound_ms"] = bound;
    state.counters["within_bound"] = median < bound ? 1 : 0;
}

void HotkeyToCapturedTarget(benchmark::State& state) {
    std::optional<Chromium> chromium;
    chromium.emplace();
    if (!chromium->failure.isEmpty()) {
        state.SkipWithError(chromium->failure.toStdString().c_str());
        return;
    }
    std::vector<double> samples;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        const auto front = Workspace::current()->frontmostApplication();
        auto anchor = AXWriteback::anchorRectForFocusedElement();
        auto target = front ? AXWriteback::captureFocusedTarget(front->processIdentifier) : std::nullopt;
        const double ms = milliseconds(std::chrono::steady_clock::now() - start);
        if (!target || target->value != draft) {
            state.SkipWithError("the target was lost");
            return;
        }
        benchmark::DoNotOptimize(anchor);
        state.SetIterationTime(ms / 1000);
        samples.push_back(ms);
    }
    report(state, samples, 100);
}

void WrittenIntoChatFixture(benchmark::State& state) {
    std::optional<ChatFixture> fixture;
    fixture.emplace();
    if (!fixture->failure.isEmpty()) {
        state.SkipWithError(fixture->failure.toStdString().c_str());
        return;
    }
    const pid_t pid = pid_t(fixture->process.processId());
    const QString rewrites[] = {QStringLiteral("Write a launch plan: audience, channels and dates"),
                                QStringLiteral("Plan the product launch in three steps, with one risk each")};
    std::vector<double> samples;
    int i = 0;
    for (auto _ : state) {
        const auto target = AXWriteback::captureFocusedTarget(pid);
        if (!target) {
            state.SkipWithError("the target was lost");
            return;
        }
        const auto start = std::chrono::steady_clock::now();
        const auto outcome = AXWriteback::acceptRewrite(rewrites[i++ % 2], *target);
        const double ms = milliseconds(std::chrono::steady_clock::now() - start);
        if (outcome != AXWriteback::Acceptance::written) {
            state.SkipWithError("the rewrite was not written");
            return;
        }
        state.SetIterationTime(ms / 1000);
        samples.push_back(ms);
    }
    report(state, samples, 50);
}

} // namespace

BENCHMARK(HotkeyToCapturedTarget)->UseManualTime()->Iterations(200)->Unit(benchmark::kMillisecond);
BENCHMARK(WrittenIntoChatFixture)->UseManualTime()->Iterations(200)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    QGuiApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
