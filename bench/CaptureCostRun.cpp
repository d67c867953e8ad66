// What capture costs while a person types: 60 s of typing at 5 characters a second with a send every
// 10 s (and 1.5 s without typing after each), into the Chromium chat page and into the chat fixture, once
// with the capture engine running and once with it stopped. Prints the engine's CPU (the difference of this
// process's CPU time between the two runs, as a share of one core), and for every send the time from the
// Return key to the stored row and from the confirmation to the row (median, 95th percentile).
// Then what it costs when nothing happens: a minute with the engine running, the prompt field focused and
// nothing typed, this process doing nothing else but its event loop; the whole process's CPU (from
// /proc/self/stat) as a share of one core.
// Run inside the test desktop:
//   tests/run-in-session.sh build-release/bench/CaptureCostRun [--seconds N] [--idle-seconds N]
//       [--only chromium|qt] [--phase typing|idle]
#include "capture/AXCapture.h"
#include "capture/CapturePersistence.h"
#include "core/Config.h"
#include "store/Database.h"

#include "Platform/accessibility/Accessibility.h"
#include "Platform/input/testing/XTestDriver.h"
#include "Platform/workspace/Workspace.h"
#include "support/LoopbackServer.h"
#include "support/TempRoot.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <map>
#include <sstream>
#include <mutex>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

const QByteArray page = R"(<!doctype html><html><head><title>Claude</title></head><body>
<div style="padding:12px;border:1px solid #888;width:560px">
<textarea id="prompt-textarea" placeholder="Message Claude" style="width:500px;height:80px"></textarea>
<button aria-label="Send message">Send</button></div>
<script>
  const field = document.getElementById('prompt-textarea');
  field.addEventListener('keydown', (e) => {
    if (e.key === 'Enter' && !e.shiftKey) { e.preventDefault(); field.value = ''; }
  });
  window.addEventListener('load', () => field.focus());
</script></body></html>)";

double cpuSeconds() {
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) / 1e9;
}

// The whole process's CPU time as the kernel accounts it, in seconds: user and system.
struct ProcessTimes {
    double user = 0;
    double system = 0;
    double total() const { return user + system; }
    ProcessTimes operator-(const ProcessTimes& o) const { return {user - o.user, system - o.system}; }
};

ProcessTimes processTimes() {
    std::ifstream stat("/proc/self/stat");
    std::string line;
    std::getline(stat, line);
    // The command name may hold spaces: the fields that follow start after its closing parenthesis.
    std::istringstream fields(line.substr(line.rfind(')') + 2));
    std::string field;
    unsigned long long utime = 0, stime = 0;
    for (int index = 3; fields >> field; ++index) {
        if (index == 14)
            utime = std::stoull(field);
        if (index == 15) {
            stime = std::stoull(field);
            break;
        }
    }
    const double tick = double(sysconf(_SC_CLK_TCK));
    return {double(utime) / tick, double(stime) / tick};
}

void pump(std::chrono::milliseconds span) {
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < span.count()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::msleep(2);
    }
}

uint8_t keycode(QChar c) {
    static const std::map<QChar, uint8_t> codes{
        {'q', 24}, {'w', 25}, {'e', 26}, {'r', 27}, {'t', 28}, {'y', 29}, {'u', 30}, {'i', 31}, {'o', 32},
        {'p', 33}, {'a', 38}, {'s', 39}, {'d', 40}, {'f', 41}, {'g', 42}, {'h', 43}, {'j', 44}, {'k', 45},
        {'l', 46}, {'z', 52}, {'x', 53}, {'c', 54}, {'v', 55}, {'b', 56}, {'n', 57}, {'m', 58}, {' ', 65}};
    return codes.at(c);
}

struct Sends {
    std::mutex mutex;
    std::vector<Clock::time_point> returns;
    std::vector<Clock::time_point> confirmed;
    std::vector<Clock::time_point> stored;
};

double percentile(std::vector<double> values, double p) {
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const std::size_t index = std::min(values.size() - 1, std::size_t(p * double(values.size() - 1) + 0.5));
    return values[index];
}

struct RunResult {
    double cpu = 0;
    std::vector<double> sendToRow;    // ms
    std::vector<double> confirmToRow; // ms
    int sends = 0;
};

// A started engine whose confirmed sends are stored in `store` and noted in `sends`.
std::shared_ptr<AXCapture> startEngine(const Config& config, Database& store,
                                       const std::shared_ptr<Sends>& sends) {
    AXCapture::Environment environment;
    environment.config = &config;
    std::shared_ptr<AXCapture> engine = AXCapture::create(environment);
    CapturePersistence::Services p;
    p.config = &config;
    p.store = &store;
    p.markCaptureVerified = [] {};
    p.track = [](const QString&, const QVariantMap&) {};
    p.scoreAndPulse = [sends](const Database::PromptRow&, bool) {
        std::lock_guard guard(sends->mutex);
        sends->stored.push_back(Clock::now());
    };
    auto persistence = std::make_shared<CapturePersistence>(p);
    engine->setPersistHook([persistence, sends](const QString& text, const QString& bundleID,
                                                const CaptureHealthContext& context,
                                                std::optional<quint64> token, bool verified) {
        {
            std::lock_guard guard(sends->mutex);
            sends->confirmed.push_back(Clock::now());
        }
        persistence->persistOnBackground(text, bundleID, context, token, verified);
    });
    engine->configureNativeTranscriptCapture();
    engine->start();
    return engine;
}

// One run of `seconds` typing into the app in front, with or without the engine.
RunResult run(bool engineOn, int seconds, const Config& config, Database& store, XTestDriver& keys) {
    auto sends = std::make_shared<Sends>();
    std::shared_ptr<AXCapture> engine;
    if (engineOn)
        engine = startEngine(config, store, sends);
    const QString sentence =
        QStringLiteral("please look at the numbers in the report and tell me what moved ");
    const double cpuBefore = cpuSeconds();
    const auto start = Clock::now();
    int typed = 0;
    int sent = 0;
    auto nextKey = start + std::chrono::milliseconds(200);
    while (Clock::now() - start < std::chrono::seconds(seconds)) {
        const auto at = Clock::now();
        // A send every 10 s; the characters in between at 5 a second, after a pause of 1.5 s in
        // which the person reads the answer.
        if (at - start >= std::chrono::seconds(10) * (sent + 1)) {
            keys.chord({}, XTestDriver::Return);
            keys.sync();
            {
                std::lock_guard guard(sends->mutex);
                sends->returns.push_back(Clock::now());
            }
            ++sent;
            nextKey = at + std::chrono::milliseconds(1500);
        } else if (at >= nextKey) {
            keys.chord({}, keycode(sentence.at(typed % sentence.size())));
            keys.sync();
            ++typed;
            nextKey += std::chrono::milliseconds(200);
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::msleep(5);
    }
    pump(std::chrono::milliseconds(2000)); // the last send's confirmation and row
    CapturePersistence::waitForPersistsInFlight(std::chrono::seconds(10));
    RunResult result;
    result.cpu = cpuSeconds() - cpuBefore;
    if (engine)
        engine->stop();
    std::lock_guard guard(sends->mutex);
    result.sends = int(sends->stored.size());
    for (std::size_t i = 0; i < sends->stored.size() && i < sends->returns.size(); ++i)
        result.sendToRow.push_back(
            std::chrono::duration<double, std::milli>(sends->stored[i] - sends->returns[i]).count());
    for (std::size_t i = 0; i < sends->stored.size() && i < sends->confirmed.size(); ++i)
        result.confirmToRow.push_back(
            std::chrono::duration<double, std::milli>(sends->stored[i] - sends->confirmed[i]).count());
    return result;
}

void report(const char* name, const RunResult& on, const RunResult& off, int seconds, double bound,
            std::vector<double>& allSendToRow, std::vector<double>& allConfirmToRow) {
    const double share = (on.cpu - off.cpu) / double(seconds + 2) * 100.0;
    std::printf("%s: capture CPU %.2f%% of a core (engine run %.3f s, stopped run %.3f s) bound %.1f%% %s\n",
                name, share, on.cpu, off.cpu, bound, share <= bound ? "met" : "MISSED");
    std::printf(
        "%s: %d sends stored; Return to row median %.0f ms p95 %.0f ms; confirmation to row median %.1f ms "
        "p95 %.1f ms\n",
        name, on.sends, percentile(on.sendToRow, 0.5), percentile(on.sendToRow, 0.95),
        percentile(on.confirmToRow, 0.5), percentile(on.confirmToRow, 0.95));
    allSendToRow.insert(allSendToRow.end(), on.sendToRow.begin(), on.sendToRow.end());
    allConfirmToRow.insert(allConfirmToRow.end(), on.confirmToRow.begin(), on.confirmToRow.end());
}

// A minute of nothing with the engine running on the app in front: only the event loop turns, as in
// the application. Returns the whole process's CPU time over that span.
ProcessTimes idle(int seconds, const Config& config, Database& store) {
    auto sends = std::make_shared<Sends>();
    const std::shared_ptr<AXCapture> engine = startEngine(config, store, sends);
    QEventLoop settle;
    QTimer::singleShot(2000, &settle, &QEventLoop::quit); // the composer is bound and first read
    settle.exec();
    const ProcessTimes before = processTimes();
    QEventLoop loop;
    QTimer::singleShot(seconds * 1000, &loop, &QEventLoop::quit);
    loop.exec();
    const ProcessTimes spent = processTimes() - before;
    engine->stop();
    return spent;
}

void reportIdle(const char* name, const ProcessTimes& spent, int seconds) {
    const double share = spent.total() / double(seconds) * 100.0;
    std::printf("%s idle: whole process CPU %.2f%% of a core (%.2f s in %d s: user %.2f s, system %.2f s) "
                "bound 0.3%% %s\n",
                name, share, spent.total(), seconds, spent.user, spent.system,
                share <= 0.3 ? "met" : "MISSED");
}

bool waitForFront(pid_t pid) {
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < 30000) {
        const auto front = Workspace::current()->frontmostApplication();
        if (front && front->processIdentifier == pid)
            return true;
        pump(std::chrono::milliseconds(50));
    }
    return false;
}

} // namespace

int main(int argc, char** argv) {
    // The test session names its display for the programs it runs.
    if (const QByteArray display = qgetenv("PONDREL_TEST_DISPLAY"); !display.isEmpty())
        qputenv("DISPLAY", display);
    QApplication app(argc, argv);
    int seconds = 60;
    int idleSeconds = 60;
    QByteArray only;  // one app alone: "chromium" or "qt"
    QByteArray phase; // one phase alone: "typing" or "idle"
    for (int i = 1; i + 1 < argc; ++i) {
        const QByteArray option(argv[i]);
        if (option == "--seconds")
            seconds = std::max(12, atoi(argv[i + 1]));
        else if (option == "--idle-seconds")
            idleSeconds = std::max(10, atoi(argv[i + 1]));
        else if (option == "--only")
            only = argv[i + 1];
        else if (option == "--phase")
            phase = argv[i + 1];
    }
    const bool typing = phase.isEmpty() || phase == "typing";
    const bool resting = phase.isEmpty() || phase == "idle";
    if (qEnvironmentVariableIsEmpty("DISPLAY")) {
        std::fprintf(stderr, "no display: run inside tests/run-in-session.sh\n");
        return 2;
    }
    TempRoot root;
    Database store(root.path() + QStringLiteral("/bench.db"));
    store.open();
    Config::Values values = Config::Values::compiledDefaults();
    values.privacyScanProvider = Config::PrivacyScanProvider::regexOnly;
    values.allowlist.insert(QStringLiteral("chat_fixture"));
    const Config config(values);
    XTestDriver keys;
    if (!keys.available() || !Accessibility::current()->isProcessTrusted()) {
        std::fprintf(stderr, "no XTest or accessibility on this display\n");
        return 2;
    }
    std::vector<double> allSendToRow, allConfirmToRow;

    // Chromium.
    if (only.isEmpty() || only == "chromium") {
        LoopbackServer web;
        auto reply = LoopbackServer::Reply::text(200, page);
        reply.contentType = "text/html; charset=utf-8";
        web.route("GET", QStringLiteral("/"), reply);
        QTemporaryDir profile;
        QProcess browser;
        QStringList arguments{
            "--force-renderer-accessibility",
            "--disable-gpu",
            "--no-first-run",
            "--disable-background-networking",
            "--disable-component-update",
            "--disable-sync",
            "--disable-quic",
            "--password-store=basic",
            "--disable-notifications",
            "--user-data-dir=" + profile.path(),
            "--window-position=0,0",
            "--window-size=1000,800",
            QStringLiteral("--host-resolver-rules=MAP claude.ai 127.0.0.1:%1").arg(web.port())};
        if (getuid() == 0)
            arguments << "--no-sandbox"
                      << "--test-type";
        arguments << "http://claude.ai/";
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove(QStringLiteral("LD_PRELOAD"));
        browser.setProcessEnvironment(env);
        browser.setStandardOutputFile(QProcess::nullDevice());
        browser.setStandardErrorFile(QProcess::nullDevice());
        browser.start(QStringLiteral("chromium"), arguments);
        if (!browser.waitForStarted(10000) || !waitForFront(pid_t(browser.processId()))) {
            std::fprintf(stderr, "Chromium did not come up\n");
            return 1;
        }
        pump(std::chrono::milliseconds(3000)); // the page loads and focuses its field
        if (typing) {
            const RunResult on = run(true, seconds, config, store, keys);
            const RunResult off = run(false, seconds, config, store, keys);
            report("chromium", on, off, seconds, 1.0, allSendToRow, allConfirmToRow);
        }
        if (resting)
            reportIdle("chromium", idle(idleSeconds, config, store), idleSeconds);
        browser.terminate();
        if (!browser.waitForFinished(5000))
            browser.kill();
        browser.waitForFinished(5000);
    }
    // The chat fixture (Qt).
    if (only.isEmpty() || only == "qt") {
        QProcess fixture;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", "xcb");
        env.insert("QT_LINUX_ACCESSIBILITY_ALWAYS_ON", "1");
        env.insert("CHAT_FIXTURE_MODE", "send");
        env.remove(QStringLiteral("LD_PRELOAD"));
        fixture.setProcessEnvironment(env);
        fixture.setStandardOutputFile(QProcess::nullDevice());
        fixture.start(QStringLiteral(CHAT_FIXTURE_PATH), {});
        if (!fixture.waitForStarted(10000) || !waitForFront(pid_t(fixture.processId()))) {
            std::fprintf(stderr, "the chat fixture did not come up\n");
            return 1;
        }
        pump(std::chrono::milliseconds(1000));
        if (typing) {
            const RunResult on = run(true, seconds, config, store, keys);
            const RunResult off = run(false, seconds, config, store, keys);
            report("qt", on, off, seconds, 1.0, allSendToRow, allConfirmToRow);
        }
        if (resting)
            reportIdle("qt", idle(idleSeconds, config, store), idleSeconds);
        fixture.terminate();
        if (!fixture.waitForFinished(5000))
            fixture.kill();
        fixture.waitForFinished(5000);
    }
    if (allSendToRow.empty())
        return 0;
    const double sendP95 = percentile(allSendToRow, 0.95);
    const double confirmP95 = percentile(allConfirmToRow, 0.95);
    std::printf(
        "all: Return to row p95 %.0f ms (bound 1300) %s; confirmation to row p95 %.1f ms (bound 50) %s\n",
        sendP95, sendP95 <= 1300 ? "met" : "MISSED", confirmP95, confirmP95 <= 50 ? "met" : "MISSED");
    return 0;
}
