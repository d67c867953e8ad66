// The Chrome adapter's steady state on the test desktop: Chromium showing a chat page, named as
// Google Chrome, answers the plain read at once. What the adapter adds to a successful read (the
// role read and the host walk of its bookkeeping) is the difference between its focusedElement and
// the accessibility layer's own read of the focused element. Run inside tests/run-in-session.sh.
// Wall time and the process's CPU time (the layer's owner thread included); compare the medians.
#include "Platform/accessibility/AtspiAccessibility.h"
#include "support/ChromiumBrowser.h"
#include "support/LoopbackServer.h"
#include "transcript/ChromeAXAdapter.h"

#include <QCoreApplication>
#include <QStandardPaths>
#include <QThread>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>

namespace {

const QByteArray page = R"(<!doctype html>
<html><head><title>Claude</title></head><body>
<div><div><div><form><div><textarea id="prompt-textarea" style="width:500px;height:80px">draft</textarea></div></form></div></div></div>
<script>window.addEventListener('load', () => document.getElementById('prompt-textarea').focus());</script>
</body></html>
)";

// The page's web server and the browser, started once for the whole run.
struct Desktop {
    LoopbackServer server;
    ChromiumBrowser browser;
    std::shared_ptr<AtspiAccessibility> ax;
    AXElement app;
    QString failure;

    Desktop() {
        if (const QByteArray display = qgetenv("PONDREL_TEST_DISPLAY"); !display.isEmpty())
            qputenv("DISPLAY", display);
        if (qEnvironmentVariableIsEmpty("DISPLAY")) {
            failure = QStringLiteral("no X display: run through tests/run-in-session.sh");
            return;
        }
        if (QStandardPaths::findExecutable(QStringLiteral("chromium")).isEmpty()) {
            failure = QStringLiteral("Chromium is not installed");
            return;
        }
        ChromiumBrowser::servePage(server, page);
        ChromiumBrowser::Options options;
        options.disableQuic = false;
        options.disableNotifications = false;
        browser.start(server.port(), options);
        ax = std::make_shared<AtspiAccessibility>();
        for (int i = 0; i < 300; ++i) {
            // Asked afresh: until the browser is on the accessibility bus its element answers nothing.
            app = ax->application(browser.pid());
            const auto focused = ax->copyAttributeValue(app, QStringLiteral("AXFocusedUIElement"));
            if (focused.ok() && focused.value.element()) {
                const auto role = ax->copyAttributeValue(*focused.value.element(), QStringLiteral("AXRole"));
                if (role.ok() && role.value.text() == QStringLiteral("AXTextArea"))
                    break;
            }
            QCoreApplication::processEvents();
            QThread::msleep(100);
        }
        ChromeAXAdapter::Environment env;
        env.accessibility = ax;
        ChromeAXAdapter::setEnvironment(env);
        const auto element = ChromeAXAdapter::focusedElement(
            app, QStringLiteral("com.google.Chrome"), ChromeAXAdapter::Reason::captureNilFocusedElement);
        if (!element || ChromeAXAdapter::hostForElement(*element) != QStringLiteral("claude.ai"))
            failure = QStringLiteral("the page's composer is not readable through the adapter");
    }
    ~Desktop() {
        ChromeAXAdapter::setEnvironment({});
        browser.stop();
    }
};

Desktop& desktop() {
    static Desktop instance;
    return instance;
}

void LayerPlainRead(benchmark::State& state) {
    Desktop& d = desktop();
    if (!d.failure.isEmpty()) {
        state.SkipWithError(d.failure.toStdString().c_str());
        return;
    }
    for (auto _ : state) {
        auto focused = d.ax->copyAttributeValue(d.app, QStringLiteral("AXFocusedUIElement"));
        benchmark::DoNotOptimize(focused);
    }
}

void AdapterFocusedElement(benchmark::State& state) {
    Desktop& d = desktop();
    if (!d.failure.isEmpty()) {
        state.SkipWithError(d.failure.toStdString().c_str());
        return;
    }
    const QString bundleID = QStringLiteral("com.google.Chrome");
    for (auto _ : state) {
        auto focused = ChromeAXAdapter::focusedElement(d.app, bundleID,
                                                       ChromeAXAdapter::Reason::captureNilFocusedElement);
        if (!focused) {
            state.SkipWithError("the adapter lost the composer");
            return;
        }
        benchmark::DoNotOptimize(focused);
    }
}

// The host walk alone, from the composer up to the page's address.
void HostWalk(benchmark::State& state) {
    Desktop& d = desktop();
    if (!d.failure.isEmpty()) {
        state.SkipWithError(d.failure.toStdString().c_str());
        return;
    }
    const auto focused = d.ax->copyAttributeValue(d.app, QStringLiteral("AXFocusedUIElement"));
    const AXElement composer = focused.value.element().value_or(AXElement());
    for (auto _ : state) {
        auto host = ChromeAXAdapter::hostForElement(composer);
        benchmark::DoNotOptimize(host);
    }
}

} // namespace

BENCHMARK(HostWalk)
    ->UseRealTime()
    ->MeasureProcessCPUTime()
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(7)
    ->MinTime(0.5);
BENCHMARK(LayerPlainRead)
    ->UseRealTime()
    ->MeasureProcessCPUTime()
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(7)
    ->MinTime(0.5);
BENCHMARK(AdapterFocusedElement)
    ->UseRealTime()
    ->MeasureProcessCPUTime()
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(7)
    ->MinTime(0.5);

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
