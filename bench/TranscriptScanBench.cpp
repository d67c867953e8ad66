// One transcript scan of a 300-message chat window, as the transcript capture makes it: Chromium
// showing a chat page (about 700 nodes) and the chat fixture in its transcript mode (Qt, about 600
// nodes). Prints nodes, completion, milliseconds per scan and per node, the reads the reader makes
// per node (calls to the accessibility interface) and the calls per node that reach the application
// (what a scan waits for); fails (exit 1) when either scan does not complete in 0.25 s (median) or
// needs more than 2.5 calls per node on average. Run inside the test desktop:
//   tests/run-in-session.sh build-release/bench/TranscriptScanBench [--scans N]
#include "Platform/accessibility/Accessibility.h"
#include "support/ChromiumBrowser.h"
#include "support/LoopbackServer.h"
#include "transcript/TranscriptAXReader.h"

#include <QGuiApplication>
#include <QProcess>
#include <QStandardPaths>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <dlfcn.h>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <unistd.h>
#include <unordered_set>
#include <vector>

// Calls to other programs, counted where libdbus sends them: every call libatspi (or the back end)
// makes to an application waits for an answer, so the calls that wait are the ones counted; the
// inner call libdbus makes for a blocking one is not counted twice. The D-Bus types stay opaque.
namespace busCalls {
std::atomic<long> sent{0};
thread_local int depth = 0;
} // namespace busCalls

extern "C" {
unsigned dbus_connection_send_with_reply(void* connection, void* message, void** pending, int timeout) {
    using Send = unsigned (*)(void*, void*, void**, int);
    static const auto real =
        reinterpret_cast<Send>(dlvsym(RTLD_NEXT, "dbus_connection_send_with_reply", "LIBDBUS_1_3"));
    if (busCalls::depth == 0)
        ++busCalls::sent;
    return real(connection, message, pending, timeout);
}

void* dbus_connection_send_with_reply_and_block(void* connection, void* message, int timeout, void* error) {
    using Send = void* (*)(void*, void*, int, void*);
    static const auto real =
        reinterpret_cast<Send>(dlvsym(RTLD_NEXT, "dbus_connection_send_with_reply_and_block", "LIBDBUS_1_3"));
    if (busCalls::depth++ == 0)
        ++busCalls::sent;
    void* reply = real(connection, message, timeout, error);
    --busCalls::depth;
    return reply;
}
}

namespace {

const QByteArray page = R"html(<!doctype html><html><head><title>ChatGPT</title></head><body>
<main id="transcript"></main>
<div id="composer" contenteditable="true" role="textbox" aria-multiline="true" aria-label="Message"></div>
<button aria-label="Send">Send</button>
<script>
  const transcript = document.getElementById('transcript');
  for (let i = 0; i < 300; ++i) {
    const message = document.createElement('div');
    message.style.whiteSpace = 'pre-wrap';
    message.textContent = 'message number ' + i + ' of this conversation\nwith a second line';
    transcript.appendChild(message);
  }
  window.addEventListener('load', () => document.getElementById('composer').focus());
</script>
</body></html>)html";

// The current service, counting calls and the distinct elements whose role was read (the nodes).
class Counting : public Accessibility {
public:
    explicit Counting(std::shared_ptr<Accessibility> inner) : inner_(std::move(inner)) {}
    bool isProcessTrusted(bool prompt) override { return inner_->isProcessTrusted(prompt); }
    AXElement application(pid_t pid) override { return inner_->application(pid); }
    AXResult<pid_t> pid(const AXElement& e) override { return inner_->pid(e); }
    AXResult<AXValue> copyAttributeValue(const AXElement& e, const QString& a) override {
        ++calls;
        if (a == QLatin1String("AXRole"))
            nodes.insert(e);
        return inner_->copyAttributeValue(e, a);
    }
    AXResult<int> attributeValueCount(const AXElement& e, const QString& a) override {
        ++calls;
        return inner_->attributeValueCount(e, a);
    }
    AXResult<std::vector<AXElement>> copyAttributeValues(const AXElement& e, const QString& a, int index,
                                                         int max) override {
        ++calls;
        return inner_->copyAttributeValues(e, a, index, max);
    }
    AXResult<bool> isAttributeSettable(const AXElement& e, const QString& a) override {
        ++calls;
        return inner_->isAttributeSettable(e, a);
    }
    AXError setAttributeValue(const AXElement& e, const QString& a, const AXValue& v) override {
        ++calls;
        return inner_->setAttributeValue(e, a, v);
    }
    AXResult<AXElement> elementAtPosition(const AXElement& app, float x, float y) override {
        return inner_->elementAtPosition(app, x, y);
    }
    AXResult<std::shared_ptr<AXObserver>> createObserver(pid_t pid, AXObserver::Callback cb) override {
        return inner_->createObserver(pid, std::move(cb));
    }
    bool readsAhead() const override { return inner_->readsAhead(); }
    std::vector<AXResult<AXValue>> readAhead(const std::vector<AXRead>& reads) override {
        ++calls;
        return inner_->readAhead(reads);
    }
    void reset() {
        calls = 0;
        nodes.clear();
        busCalls::sent = 0;
    }
    long calls = 0; // through the interface
    std::unordered_set<AXElement> nodes;

private:
    std::shared_ptr<Accessibility> inner_;
};

struct Figures {
    double medianMs = 0;
    bool complete = false;
    QString fault;
    std::size_t nodes = 0;
    double readsPerNode = 0;
    double callsPerNode = 0;
};

// Waits for the app's focused window to hold at least `minNodes` nodes in a scan, then scans.
std::optional<Figures> measure(Counting& ax, pid_t pid, int scans, std::size_t minNodes) {
    TranscriptAXReader reader(std::shared_ptr<Accessibility>(&ax, [](Accessibility*) {}));
    std::optional<AXElement> window;
    std::size_t seen = 0;
    QString fault;
    for (int i = 0; i < 300 && !window; ++i) {
        window = reader.focusedWindow(pid);
        if (window) {
            ax.reset();
            fault = reader.scanWindow(*window, {}, {}, {}).fault;
            seen = ax.nodes.size();
            if (seen < minNodes)
                window.reset();
        }
        if (!window)
            QThread::msleep(100);
    }
    if (!window) {
        std::fprintf(stderr, "last scan: %zu nodes, fault %s\n", seen, fault.toUtf8().constData());
        return std::nullopt;
    }
    Figures figures;
    std::vector<double> times;
    const std::vector<TranscriptAXTarget> targets{
        {QStringLiteral("1"), QStringLiteral("message number 150 of this conversation\nwith a second line")}};
    for (int i = 0; i < scans; ++i) {
        ax.reset();
        const auto start = std::chrono::steady_clock::now();
        const auto scan = reader.scanWindow(*window, targets, {}, {});
        times.push_back(
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
        figures.complete = scan.complete;
        figures.fault = scan.fault;
        figures.nodes = ax.nodes.size();
        figures.readsPerNode = figures.nodes ? double(ax.calls) / double(figures.nodes) : 0;
        figures.callsPerNode = figures.nodes ? double(busCalls::sent.load()) / double(figures.nodes) : 0;
    }
    std::sort(times.begin(), times.end());
    figures.medianMs = times[times.size() / 2];
    return figures;
}

void print(const char* name, const Figures& f) {
    std::printf("%-9s nodes=%zu complete=%s fault=%s ms/scan=%.1f ms/node=%.3f reads/node=%.2f "
                "calls/node=%.2f\n",
                name, f.nodes, f.complete ? "yes" : "no", f.fault.toUtf8().constData(), f.medianMs,
                f.nodes ? f.medianMs / double(f.nodes) : 0.0, f.readsPerNode, f.callsPerNode);
}

bool withinTargets(const Figures& f) {
    return f.complete && f.medianMs < 250 && f.callsPerNode <= 2.5;
}

} // namespace

int main(int argc, char** argv) {
    int scans = 20;
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], "--scans") == 0)
            scans = std::max(1, std::atoi(argv[i + 1]));
    if (const QByteArray display = qgetenv("PONDREL_TEST_DISPLAY"); !display.isEmpty())
        qputenv("DISPLAY", display);
    QGuiApplication app(argc, argv);
    Counting ax(Accessibility::current());
    if (!ax.isProcessTrusted(false)) {
        std::fprintf(stderr, "accessibility is not enabled: run inside tests/run-in-session.sh\n");
        return 2;
    }
    int status = 0;

    // Chromium.
    if (QStandardPaths::findExecutable(QStringLiteral("chromium")).isEmpty()) {
        std::printf("chromium  not installed\n");
    } else {
        LoopbackServer server;
        ChromiumBrowser::servePage(server, page);
        ChromiumBrowser::Options options;
        options.hosts = {QStringLiteral("chat.pondrel.test")};
        options.disableQuic = false;
        options.disableNotifications = false;
        options.windowAtOrigin = false;
        ChromiumBrowser browser;
        browser.start(server.port(), options);
        const auto figures = measure(ax, browser.pid(), scans, 500);
        if (!figures) {
            std::printf("chromium  window never showed the transcript\n");
            status = 1;
        } else {
            print("chromium", *figures);
            if (!withinTargets(*figures))
                status = 1;
        }
        browser.stop();
    }

    // The Qt chat fixture, 300 messages sent through its "send" command.
    {
        QProcess fixture;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("CHAT_FIXTURE_MODE"), QStringLiteral("transcript"));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        env.insert(QStringLiteral("QT_LINUX_ACCESSIBILITY_ALWAYS_ON"), QStringLiteral("1"));
        env.remove(QStringLiteral("LD_PRELOAD"));
        fixture.setProcessEnvironment(env);
        fixture.start(QStringLiteral(CHAT_FIXTURE_PATH), {});
        fixture.waitForStarted(10000);
        // One message at a time: the fixture reads its commands in chunks and wants whole lines.
        for (int i = 0; i < 300; ++i) {
            fixture.write(
                QStringLiteral("set message number %1 of this conversation\nsend\n").arg(i).toUtf8());
            QByteArray answered;
            while (!answered.contains("ok send") && fixture.waitForReadyRead(5000))
                answered += fixture.readAll();
        }
        const auto figures = measure(ax, pid_t(fixture.processId()), std::max(3, scans / 4), 1);
        if (figures) {
            print("qt", *figures);
            if (!withinTargets(*figures))
                status = 1;
        } else {
            std::printf("qt        window never showed the transcript\n");
            status = 1;
        }
        fixture.write("quit\n");
        if (!fixture.waitForFinished(5000))
            fixture.kill();
    }
    return status;
}
