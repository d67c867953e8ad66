#pragma once

// The capture engine on the scripted accessibility service and workspace, with a clock that moves
// only when the test says so, in-memory preferences, a watchdog of its own, and a recording persist
// hook. Polls run on the engine's own queue; the harness waits for them.

#include "Platform/accessibility/testing/ScriptedAccessibility.h"
#include "Platform/foundation/SerialQueue.h"
#include "Platform/foundation/UserDefaults.h"
#include "Platform/foundation/testing/ManualClock.h"
#include "Platform/workspace/testing/ScriptedWorkspace.h"
#include "capture/AXCapture.h"
#include "core/Config.h"
#include "core/Logger.h"
#include "support/QtPrinting.h"
#include "support/TempRoot.h"
#include "transcript/CaptureWatchdog.h"

#include <QCoreApplication>
#include <QFile>
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

// Reaches the engine's poll-queue state for the tests.
class AXCaptureTestAccess {
public:
    template <typename F> static auto onQueue(AXCapture& engine, F&& block) {
        return engine.pollQueue->sync(std::forward<F>(block));
    }
    static void tick(AXCapture& engine) {
        onQueue(engine, [&] { engine.tick(); });
    }
    static void drain(AXCapture& engine) {
        onQueue(engine, [] {});
    }
    static CaptureDraftState active(AXCapture& engine) {
        return onQueue(engine, [&] { return engine.activeState(); });
    }
    static void setActive(AXCapture& engine, const CaptureDraftState& state) {
        onQueue(engine, [&] { engine.activeState() = state; });
    }
    static void handle(AXCapture& engine, const QString& value, const QString& bundleID,
                       const QString& source = QStringLiteral("poll"),
                       const std::optional<QString>& role = std::nullopt) {
        onQueue(engine, [&] { engine.handleDraftValue(value, bundleID, source, role); });
    }
    static qint64 tickCount(AXCapture& engine) {
        return onQueue(engine, [&] { return engine.tickCount; });
    }
    static std::optional<AXElement> observed(AXCapture& engine) {
        return onQueue(engine, [&] { return engine.observedElement; });
    }
    static CaptureFocusGrace grace(AXCapture& engine) {
        return onQueue(engine, [&] { return engine.focusGrace; });
    }
    static QString recoveryOutcome(AXCapture& engine) {
        return onQueue(engine, [&] { return engine.recoveryOutcome; });
    }
    static bool bind(AXCapture& engine, const AXElement& element, const QString& bundleID, pid_t pid,
                     const QString& signature) {
        return onQueue(engine, [&] { return engine.observeValueChanges(element, bundleID, pid, signature); });
    }
    static std::optional<AXElement> recover(AXCapture& engine, const QString& bundleID, pid_t pid) {
        return onQueue(engine, [&] { return engine.recoverVisibleComposer(bundleID, pid); });
    }
    static QString summary(AXCapture& engine, const AXElement& element) {
        return onQueue(engine, [&] { return engine.diagnosticSummary(element); });
    }
    static std::optional<QString> host(AXCapture& engine, const AXElement& element) {
        return onQueue(engine, [&] { return engine.hostForFocusedElement(element); });
    }
    static void persist(AXCapture& engine, const CaptureConfirmedSend& send, const QString& reason) {
        onQueue(engine, [&] { engine.persistConfirmedSend(send, reason, false); });
    }
    static std::shared_ptr<CaptureHealthTelemetry> telemetry(AXCapture& engine) {
        return engine.healthTelemetry;
    }
    static CaptureHealthContext healthContext(AXCapture& engine) {
        return onQueue(engine, [&] { return engine.healthContext; });
    }
    static void setDraftHandler(AXCapture& engine,
                                std::function<bool(const QString&, const QString&)> handler) {
        onQueue(engine, [&] { engine.nativeTranscriptDraftHandler = std::move(handler); });
    }
    static void setQueueHooks(AXCapture& engine, std::function<void()> poll, std::function<void()> reset) {
        onQueue(engine, [&] {
            engine.nativeTranscriptPoll = std::move(poll);
            engine.nativeTranscriptReset = std::move(reset);
        });
    }
    // Main thread, before start.
    static void setTrustHook(AXCapture& engine, std::function<void(bool)> hook) {
        engine.nativeTranscriptTrustChanged = std::move(hook);
    }
    static SerialQueue& queue(AXCapture& engine) { return *engine.pollQueue; }
};

struct PersistedSend {
    QString text;
    QString bundleID;
    CaptureHealthContext context;
    std::optional<quint64> token;
    bool verified = false;
};

struct TrackedEvent {
    QString name;
    QVariantMap properties;
    quint64 generation = 0;
};

// An accessibility service whose observers can be made to fail.
class FailingObserverAccessibility : public ScriptedAccessibility {
public:
    std::atomic<bool> failObservers{false};
    AXResult<std::shared_ptr<AXObserver>> createObserver(pid_t pid, AXObserver::Callback callback) override {
        if (failObservers)
            return {AXError::cannotComplete, nullptr};
        return ScriptedAccessibility::createObserver(pid, std::move(callback));
    }
};

class CaptureEngineTest : public ::testing::Test {
protected:
    static constexpr pid_t chatPid = 4242;
    static inline const QString chatApp = QStringLiteral("com.example.chat");

    CaptureEngineTest() {
        Config::Values values = Config::Values::compiledDefaults();
        values.allowlist.insert(chatApp);
        values.allowlist.insert(QStringLiteral("com.brave.Browser.beta")); // as the allowlist file adds it
        config = std::make_unique<Config>(values);

        clock = std::make_shared<ManualClock>(QDateTime(QDate(2026, 3, 2), QTime(9, 0), Qt::UTC));
        CaptureWatchdog::Environment watch;
        watch.defaults = &defaults;
        watch.consent = [] { return AnalyticsConsent::Snapshot{true, 7}; };
        watch.track = [](const QString&, const QVariantMap&, const std::optional<QVariantMap>&, quint64) {};
        watch.trusted = [] { return true; };
        watch.paused = [](const QDateTime&) { return false; };
        watch.now = [this] { return clock->now(); };
        watch.post = [](const CaptureWatchdog::Notice&) {};
        watchdog = std::make_unique<CaptureWatchdog>(watch);

        app = ax->addApplication(chatPid);
        window = ax->addElement(app, QStringLiteral("AXWindow"));
        composer = ax->addElement(window, QStringLiteral("AXTextArea"));
        ax->setAttribute(composer, QStringLiteral("AXValue"), QString());
        ax->setAttribute(composer, QStringLiteral("AXWindow"), window);
        ax->setAttribute(app, QStringLiteral("AXFocusedWindow"), window);
        ax->setFocusedElement(app, composer);
        workspace->setFrontmost(RunningApplication{chatPid, chatApp, QStringLiteral("Chat"), {}});
    }

    ~CaptureEngineTest() override {
        if (engine) {
            engine->stop();
            engine.reset();
        }
        QCoreApplication::processEvents();
    }

    AXCapture::Environment environment() {
        AXCapture::Environment env;
        env.accessibility = ax;
        env.workspace = workspace;
        env.config = config.get();
        env.defaults = &defaults;
        env.clock = clock;
        env.watchdog = watchdog.get();
        env.paused = [this](const QDateTime&) { return paused.load(); };
        env.consent = [this] { return AnalyticsConsent::Snapshot{granted.load(), generation.load()}; };
        env.track = [this](const QString& name, const QVariantMap& properties, quint64 g) {
            std::lock_guard lock(mutex);
            events.push_back({name, properties, g});
        };
        env.stagedAgeDays = [](const QDateTime&) { return std::optional<qint64>(); };
        return env;
    }

    // Creates the engine (not started) with the recording hook.
    AXCapture& make() {
        engine = AXCapture::create(environment());
        engine->setPersistHook([this](const QString& prompt, const QString& bundleID,
                                      const CaptureHealthContext& context, std::optional<quint64> token,
                                      bool verified) {
            std::lock_guard lock(mutex);
            sends.push_back({prompt, bundleID, context, token, verified});
        });
        return *engine;
    }

    // Starts the engine and runs its first poll.
    AXCapture& started() {
        if (!engine)
            make();
        engine->start();
        settle();
        return *engine;
    }

    // Lets queued polls and main-thread work run.
    void settle() {
        for (int i = 0; i < 3; ++i) {
            AXCaptureTestAccess::drain(*engine);
            QCoreApplication::processEvents();
        }
    }

    // Moves the clock by `seconds` in timer periods, letting each poll finish before the next
    // (so no poll reads the clock while it moves).
    void poll(double seconds = 0.2) {
        qint64 left = qRound64(seconds * 1000);
        while (left > 0) {
            const qint64 step = std::min<qint64>(left, 200);
            clock->advance(double(step) / 1000);
            settle();
            left -= step;
        }
    }

    void type(const AXElement& element, const QString& text) {
        ax->setAttribute(element, QStringLiteral("AXValue"), text);
    }

    std::vector<PersistedSend> persisted() {
        std::lock_guard lock(mutex);
        return sends;
    }

    QStringList logLines() {
        QFile file(Logger::fileURL());
        if (!file.open(QIODevice::ReadOnly))
            return {};
        QStringList lines;
        for (const QString& line :
             QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts))
            lines << line.section(QStringLiteral("] "), 1); // without the time stamp
        return lines;
    }
    int logCount(const QString& prefix) {
        int n = 0;
        for (const QString& line : logLines())
            n += line.startsWith(prefix) ? 1 : 0;
        return n;
    }

    qint64 counter(CaptureHealthTelemetry::Counter which) {
        qint64 total = 0;
        for (const auto& [context, row] : AXCaptureTestAccess::telemetry(*engine)->rows())
            if (auto it = row.find(which); it != row.end())
                total += it->second;
        return total;
    }

    TempRoot root;
    std::shared_ptr<FailingObserverAccessibility> ax = std::make_shared<FailingObserverAccessibility>();
    std::shared_ptr<ScriptedWorkspace> workspace = std::make_shared<ScriptedWorkspace>();
    std::unique_ptr<Config> config;
    UserDefaults defaults;
    std::shared_ptr<ManualClock> clock;
    std::unique_ptr<CaptureWatchdog> watchdog;
    std::atomic<bool> paused{false};
    std::atomic<bool> granted{true};
    std::atomic<quint64> generation{7};
    std::mutex mutex;
    std::vector<PersistedSend> sends;
    std::vector<TrackedEvent> events;
    AXElement app;
    AXElement window;
    AXElement composer;
    std::shared_ptr<AXCapture> engine;
};
