// The accessibility reads of one capture poll against Chromium on the test desktop: the application
// in front, its focused element, role, the walk up to the page address, the secure-field attributes
// and value, and the field's extents. 300 polls at 5 Hz; prints the wall time of a poll (median,
// 95th percentile) and the CPU time this process spent per poll (all its threads). Run inside the
// test desktop: tests/run-in-session.sh build-release/bench/AccessibilityPollBench [--polls N]
#include "Platform/accessibility/AtspiAccessibility.h"
#include "Platform/workspace/X11Workspace.h"
#include "support/ChromiumBrowser.h"
#include "support/LoopbackServer.h"

#include <QGuiApplication>
#include <QThread>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <unistd.h>
#include <vector>

namespace {

const QByteArray page = R"(<!doctype html><html><head><title>Claude</title></head><body>
<div><div><div><textarea id="prompt-textarea" placeholder="Message Claude" style="width:500px;height:80px">a draft of a prompt that is being typed</textarea></div></div></div>
<button aria-label="Send message">Send</button>
<script>window.addEventListener('load', () => document.getElementById('prompt-textarea').focus());</script>
</body></html>)";

double cpuSeconds() {
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) / 1e9;
}

double now() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// One poll as capture makes it; false when the field was not found.
bool poll(Accessibility& ax, Workspace& workspace) {
    const auto front = workspace.frontmostApplication();
    if (!front)
        return false;
    const AXElement app = ax.application(front->processIdentifier);
    const auto focused = ax.copyAttributeValue(app, QStringLiteral("AXFocusedUIElement"));
    if (!focused.ok())
        return false;
    const AXElement field = *focused.value.element();
    const auto role = ax.copyAttributeValue(field, QStringLiteral("AXRole"));
    ax.copyAttributeValue(field, QStringLiteral("AXSubrole"));
    bool host = false;
    AXElement current = field;
    for (int i = 0; i < 40 && !host && !current.isNull(); ++i) {
        const auto url = ax.copyAttributeValue(current, QStringLiteral("AXURL"));
        if (url.ok() && url.value.url() && !url.value.url()->host().isEmpty()) {
            host = true;
            break;
        }
        current =
            ax.copyAttributeValue(current, QStringLiteral("AXParent")).value.element().value_or(AXElement());
    }
    ax.copyAttributeValue(field, QStringLiteral("AXRoleDescription"));
    ax.copyAttributeValue(field, QStringLiteral("AXPlaceholderValue"));
    const auto value = ax.copyAttributeValue(field, QStringLiteral("AXValue"));
    const auto position = ax.copyAttributeValue(field, QStringLiteral("AXPosition"));
    const auto size = ax.copyAttributeValue(field, QStringLiteral("AXSize"));
    return role.ok() && host && value.ok() && position.ok() && size.ok();
}

double percentile(std::vector<double> values, double p) {
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, std::size_t(p * double(values.size() - 1) + 0.5))];
}

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication application(argc, argv);
    int polls = 300;
    for (int i = 1; i + 1 < argc; ++i)
        if (QByteArray(argv[i]) == "--polls")
            polls = std::max(1, atoi(argv[i + 1]));
    if (const QByteArray display = qgetenv("PONDREL_TEST_DISPLAY"); !display.isEmpty())
        qputenv("DISPLAY", display);
    if (qEnvironmentVariableIsEmpty("DISPLAY")) {
        std::fprintf(stderr, "no X display: run inside tests/run-in-session.sh\n");
        return 2;
    }

    LoopbackServer server;
    ChromiumBrowser::servePage(server, page);
    ChromiumBrowser browser;
    if (!browser.start(server.port())) {
        std::fprintf(stderr, "Chromium did not start\n");
        return 2;
    }

    AtspiAccessibility ax;
    X11Workspace workspace;
    bool ready = false;
    double firstWall = 0;
    double firstCpu = 0;
    for (int i = 0; i < 300 && !ready; ++i) {
        QThread::msleep(100);
        const double c = cpuSeconds();
        const double w = now();
        ready = poll(ax, workspace) &&
                workspace.frontmostApplication()->processIdentifier == browser.pid();
        firstWall = (now() - w) * 1e3;
        firstCpu = (cpuSeconds() - c) * 1e3;
    }
    if (!ready) {
        std::fprintf(stderr, "the page's field never became readable\n");
        return 2;
    }
    // The first poll that found the field had (almost) nothing cached yet.
    std::printf("first poll: wall %.2f ms, CPU %.2f ms\n", firstWall, firstCpu);

    std::vector<double> walls;
    std::vector<double> cpus;
    int failures = 0;
    const double start = now();
    const double cpuStart = cpuSeconds();
    for (int i = 0; i < polls; ++i) {
        const double due = start + i * 0.2;
        while (now() < due)
            QThread::usleep(std::max(1000, int((due - now()) * 1e6)));
        const double c = cpuSeconds();
        const double w = now();
        if (!poll(ax, workspace))
            ++failures;
        walls.push_back((now() - w) * 1e3);
        cpus.push_back((cpuSeconds() - c) * 1e3);
    }
    const double elapsed = now() - start;
    const double cpuTotal = cpuSeconds() - cpuStart;
    double cpuMean = 0;
    for (double c : cpus)
        cpuMean += c;
    cpuMean /= double(cpus.size());
    std::printf("%d polls at 5 Hz (%d without the field)\n", polls, failures);
    std::printf("wall per poll: median %.2f ms, p95 %.2f ms, max %.2f ms\n", percentile(walls, 0.5),
                percentile(walls, 0.95), percentile(walls, 1.0));
    std::printf("CPU per poll: mean %.3f ms, median %.3f ms (target <= 1 ms)\n", cpuMean,
                percentile(cpus, 0.5));
    std::printf("CPU over the run: %.3f%% of one core (all threads, idle time included)\n",
                100 * cpuTotal / elapsed);
    browser.stop();
    return failures == polls ? 1 : 0;
}
