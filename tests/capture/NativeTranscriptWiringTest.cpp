#include "capture/NativeTranscriptWiring.h"

#include "core/Logger.h"
#include "transcript/CaptureHealthTelemetry.h"

#include "Platform/accessibility/ScreenGeometry.h"
#include "Platform/input/testing/FakeGlobalInputMonitor.h"
#include "Platform/workspace/testing/ScriptedWorkspace.h"
#include "support/TempRoot.h"

#include <QFile>

#include <gtest/gtest.h>

namespace {

struct Intent {
    QString bundleID;
    pid_t pid = 0;
    QDateTime at;
    std::optional<QPointF> click;
    friend bool operator==(const Intent&, const Intent&) = default;
};

// Records every call the hooks make.
class RecordingTranscript final : public NativeTranscriptTarget {
public:
    void reset() override { ++resets; }
    void observeDraft(const QString& text, const QString& bundleID, const AXElement& composer,
                      const std::optional<AXElement>& windowHint, pid_t pid, const CaptureHealthContext&,
                      std::optional<std::uint64_t> token) override {
        drafts.push_back({text, bundleID, composer, windowHint, pid, token});
    }
    void submitIntent(const QString& bundleID, pid_t pid, const QDateTime& at,
                      std::optional<QPointF> click) override {
        intents.push_back({bundleID, pid, at, click});
    }
    void retainAllowedBundles(const QSet<QString>& allowed) override { retained.push_back(allowed); }
    std::vector<CaptureConfirmedSend> poll(const QString& bundleID, pid_t pid) override {
        polls.emplace_back(bundleID, pid);
        return std::exchange(confirmations, {});
    }

    struct Draft {
        QString text;
        QString bundleID;
        AXElement composer;
        std::optional<AXElement> window;
        pid_t pid;
        std::optional<std::uint64_t> token;
    };
    int resets = 0;
    std::vector<Draft> drafts;
    std::vector<Intent> intents;
    std::vector<QSet<QString>> retained;
    std::vector<std::pair<QString, pid_t>> polls;
    std::vector<CaptureConfirmedSend> confirmations;
};

const QString chat = QStringLiteral("com.openai.chat");
const QString codex = QStringLiteral("com.openai.codex");

class WiringFixture : public ::testing::Test {
public:
    WiringFixture() {
        health->start();
        engine->observedElement = [this] { return composer; };
        engine->composerWindow = [this] { return window; };
        engine->foreground = [this] { return pollFront; };
        engine->lastTrusted = [this] { return trusted; };
        engine->isStarted = [this] { return started; };
        engine->healthContext = [] { return CaptureHealthContext{}; };
        engine->health = health;
        engine->onPollQueue = [this](std::function<void()> block) {
            ++queued;
            block();
        };
        engine->persistConfirmedSend = [this](const CaptureConfirmedSend& send, const QString& reason,
                                              bool verified) {
            persisted.push_back({send, reason, verified});
        };
        engine->isPaused = [this](const QDateTime&) { return paused; };
        engine->allowlist = [this] { return allowed; };
        engine->now = [this] { return now; };
        setFront(chat, 500);
    }
    ~WiringFixture() override { health->stop(); }

    void setFront(const QString& bundleID, pid_t pid) {
        RunningApplication app{pid, bundleID, bundleID, "/usr/bin/app"};
        workspace->setFrontmost(app);
        pollFront = app;
    }
    NativeTranscriptHooks hooks() {
        return NativeTranscriptWiring::makeHooks(engine, transcript, &monitor, workspace, screens);
    }
    GlobalInputMonitor::Event key(int code, quint64 flags = 0, double age = 0.25) {
        GlobalInputMonitor::Event e;
        e.type = GlobalInputMonitor::EventType::KeyDown;
        e.keyCode = code;
        e.modifierFlags = flags;
        e.timestamp = GlobalInputMonitor::uptime() - age;
        return e;
    }
    GlobalInputMonitor::Event click(QPointF at) {
        GlobalInputMonitor::Event e;
        e.type = GlobalInputMonitor::EventType::LeftMouseDown;
        e.location = at;
        e.timestamp = GlobalInputMonitor::uptime();
        return e;
    }
    QStringList monitorLog() {
        QFile file(Logger::fileURL());
        QStringList found;
        if (file.open(QIODevice::ReadOnly))
            for (const QString& line : QString::fromUtf8(file.readAll()).split('\n'))
                if (const qsizetype at = line.indexOf("submit_monitor="); at >= 0)
                    found << line.mid(at + 15);
        return found;
    }

    TempRoot root;
    std::shared_ptr<NativeTranscriptEngine> engine = std::make_shared<NativeTranscriptEngine>();
    std::shared_ptr<RecordingTranscript> transcript = std::make_shared<RecordingTranscript>();
    FakeGlobalInputMonitor monitor;
    std::shared_ptr<ScriptedWorkspace> workspace = std::make_shared<ScriptedWorkspace>();
    std::shared_ptr<FixedScreenGeometry> screens = std::make_shared<FixedScreenGeometry>(
        std::vector<ScreenInfo>{{QRectF(0, 0, 1280, 1000), QRectF(0, 0, 1280, 976), 1}});
    std::shared_ptr<CaptureHealthTelemetry> health = std::make_shared<CaptureHealthTelemetry>(
        [] {
            return CaptureHealthTelemetry::ConsentState{true, 9};
        },
        [](const QVariantMap&, quint64) {});
    std::optional<AXElement> composer = AXElement(":1.5", "/composer", 500);
    std::optional<AXElement> window = AXElement(":1.5", "/window", 500);
    std::optional<RunningApplication> pollFront;
    bool trusted = true;
    bool started = true;
    bool paused = false;
    QSet<QString> allowed{chat, codex, "com.anthropic.claudefordesktop"};
    QDateTime now = QDateTime(QDate(2026, 3, 14), QTime(9, 30), Qt::UTC);
    int queued = 0;
    struct Persisted {
        CaptureConfirmedSend send;
        QString reason;
        bool verified;
    };
    std::vector<Persisted> persisted;
};

TEST_F(WiringFixture, ReturnOrKeypadEnterWithoutModifiersIsASubmitIntent) {
    NativeTranscriptHooks h = hooks();
    h.trustChanged(true);
    ASSERT_EQ(monitor.monitors.size(), 1u);
    EXPECT_EQ(monitor.monitors.begin()->second.first, GlobalInputMonitor::EventMask(1026));
    struct Case {
        int keyCode;
        quint64 flags;
        bool intent;
    };
    for (const Case& c : std::vector<Case>{{36, 0, true},
                                           {76, 0, true},
                                           {36, 0x10000, true},   // caps lock does not disqualify
                                           {36, 0x20000, false},  // shift
                                           {36, 0x40000, false},  // control (Super)
                                           {76, 0x80000, false},  // option (Alt)
                                           {36, 0x100000, false}, // command (Ctrl)
                                           {48, 0, false}}) {     // tab
        transcript->intents.clear();
        monitor.inject(key(c.keyCode, c.flags));
        if (c.intent) {
            ASSERT_EQ(transcript->intents.size(), 1u) << c.keyCode << " " << c.flags;
            const Intent& intent = transcript->intents[0];
            EXPECT_EQ(intent.bundleID, chat);
            EXPECT_EQ(intent.pid, 500);
            EXPECT_EQ(intent.click, std::nullopt);
            // The wall-clock instant of the event: a quarter of a second before now.
            EXPECT_NEAR(double(intent.at.msecsTo(now)), 250, 5);
        } else {
            EXPECT_TRUE(transcript->intents.empty()) << c.keyCode << " " << c.flags;
        }
    }
}

TEST_F(WiringFixture, AClickCarriesItsPointInAccessibilityCoordinatesOnlyInTheTranscriptApps) {
    NativeTranscriptHooks h = hooks();
    h.trustChanged(true);
    setFront(codex, 600);
    monitor.inject(click(QPointF(300, 700)));
    ASSERT_EQ(transcript->intents.size(), 1u);
    EXPECT_EQ(transcript->intents[0].click, QPointF(300, 300));
    EXPECT_EQ(transcript->intents[0].bundleID, codex);
    EXPECT_EQ(transcript->intents[0].pid, 600);
    // Another app in front: nothing, and nothing is queued.
    setFront("com.anthropic.claudefordesktop", 700);
    const int before = queued;
    monitor.inject(key(36));
    monitor.inject(click(QPointF(300, 700)));
    EXPECT_EQ(transcript->intents.size(), 1u);
    EXPECT_EQ(queued, before);
    // Without a screen a click cannot be placed.
    setFront(codex, 600);
    screens = std::make_shared<FixedScreenGeometry>(std::vector<ScreenInfo>{});
    h.trustChanged(false);
    NativeTranscriptHooks blind = hooks();
    blind.trustChanged(true);
    monitor.inject(click(QPointF(300, 700)));
    EXPECT_EQ(transcript->intents.size(), 1u);
}

TEST_F(WiringFixture, PauseAllowlistTrustAndAChangedFrontAppStopAGestureOnThePollQueue) {
    NativeTranscriptHooks h = hooks();
    h.trustChanged(true);
    struct Case {
        const char* name;
        std::function<void(WiringFixture&)> set;
        std::function<void(WiringFixture&)> unset;
    };
    const std::vector<Case> cases{
        {"paused", [](WiringFixture& f) { f.paused = true; }, [](WiringFixture& f) { f.paused = false; }},
        {"off the allowlist", [](WiringFixture& f) { f.allowed.remove(chat); },
         [](WiringFixture& f) { f.allowed.insert(chat); }},
        {"untrusted", [](WiringFixture& f) { f.trusted = false; },
         [](WiringFixture& f) { f.trusted = true; }},
        {"front changed", [](WiringFixture& f) { f.pollFront->processIdentifier = 501; },
         [](WiringFixture& f) { f.pollFront->processIdentifier = 500; }},
        {"engine stopped", [](WiringFixture& f) { f.pollFront.reset(); },
         [](WiringFixture& f) { f.setFront(chat, 500); }},
    };
    for (const Case& c : cases) {
        c.set(*this);
        monitor.inject(key(36));
        EXPECT_TRUE(transcript->intents.empty()) << c.name;
        c.unset(*this);
        monitor.inject(key(36));
        EXPECT_EQ(transcript->intents.size(), 1u) << c.name;
        transcript->intents.clear();
    }
}

TEST_F(WiringFixture, TheMonitorLivesWhileStartedAndTrustedAndIsReinstalledOnEveryTrustedEdge) {
    NativeTranscriptHooks h = hooks();
    started = false;
    h.trustChanged(true);
    EXPECT_TRUE(monitor.monitors.empty());
    EXPECT_TRUE(monitorLog().isEmpty());
    started = true;
    h.trustChanged(true);
    ASSERT_EQ(monitor.monitors.size(), 1u);
    const auto first = monitor.monitors.begin()->first;
    h.trustChanged(false);
    EXPECT_TRUE(monitor.monitors.empty());
    EXPECT_EQ(engine->nativeSubmitMonitor, std::nullopt);
    monitor.inject(key(36));
    EXPECT_TRUE(transcript->intents.empty());
    h.trustChanged(true);
    ASSERT_EQ(monitor.monitors.size(), 1u);
    EXPECT_NE(monitor.monitors.begin()->first, first);
    EXPECT_EQ(monitorLog(), (QStringList{"installed", "installed"}));
    // Where nothing can watch (Wayland), the hook says so and gestures go unreported.
    monitor.available = false;
    h.trustChanged(true);
    EXPECT_TRUE(monitor.monitors.empty());
    EXPECT_EQ(monitorLog().last(), "unavailable");
    // Once the engine is gone the hooks do nothing.
    monitor.available = true;
    engine.reset();
    h.trustChanged(true);
    EXPECT_TRUE(monitor.monitors.empty());
    EXPECT_FALSE(h.draftHandler("a draft", chat));
}

TEST_F(WiringFixture, TheTranscriptAppsDraftsGoToTheTranscriptWithTheTelemetrysToken) {
    NativeTranscriptHooks h = hooks();
    EXPECT_FALSE(h.draftHandler("a draft in another app", "com.anthropic.claudefordesktop"));
    EXPECT_TRUE(transcript->drafts.empty());
    EXPECT_TRUE(h.draftHandler("a draft", chat));
    ASSERT_EQ(transcript->drafts.size(), 1u);
    EXPECT_EQ(transcript->drafts[0].text, "a draft");
    EXPECT_EQ(transcript->drafts[0].composer, *composer);
    EXPECT_EQ(transcript->drafts[0].window, window);
    EXPECT_EQ(transcript->drafts[0].pid, 500);
    EXPECT_EQ(transcript->drafts[0].token, std::optional<std::uint64_t>(9));
    // No bound composer, or another app in front: still the transcript's, but nothing to hand over.
    composer.reset();
    EXPECT_TRUE(h.draftHandler("a draft", chat));
    composer = AXElement(":1.5", "/composer", 500);
    EXPECT_TRUE(h.draftHandler("a draft", codex));
    EXPECT_EQ(transcript->drafts.size(), 1u);
    // Without counting allowed the draft carries no token.
    health->stop();
    EXPECT_TRUE(h.draftHandler("a later draft", chat));
    ASSERT_EQ(transcript->drafts.size(), 2u);
    EXPECT_EQ(transcript->drafts[1].token, std::nullopt);
    h.reset();
    EXPECT_EQ(transcript->resets, 1);
}

TEST_F(WiringFixture, ThePollHookPersistsTranscriptConfirmationsAsVerified) {
    NativeTranscriptHooks h = hooks();
    const CaptureConfirmedSend send{"a confirmed prompt", chat, CaptureHealthContext{}, 9};
    transcript->confirmations = {send, send};
    h.poll();
    ASSERT_EQ(transcript->polls.size(), 1u);
    EXPECT_EQ(transcript->polls[0], (std::pair<QString, pid_t>{chat, 500}));
    ASSERT_EQ(persisted.size(), 2u);
    EXPECT_EQ(persisted[0].send, send);
    EXPECT_EQ(persisted[0].reason, "chatgpt-transcript");
    EXPECT_TRUE(persisted[0].verified);
    // Pruned on every tick; polled only for an allowed transcript app, trusted and not paused.
    for (auto set : std::vector<std::function<void()>>{
             [this] { paused = true; }, [this] { trusted = false; }, [this] { allowed.remove(chat); },
             [this] { setFront("com.anthropic.claudefordesktop", 7); }}) {
        paused = false;
        trusted = true;
        allowed.insert(chat);
        setFront(chat, 500);
        set();
        h.poll();
    }
    EXPECT_EQ(transcript->polls.size(), 1u);
    EXPECT_EQ(transcript->retained.size(), 5u);
}

} // namespace
