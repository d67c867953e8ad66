#pragma once

// The delegate with every collaborator a fake of the test's own: a manual clock, in-memory
// preferences, a real store file, and runtime objects that write what happens to them into one trace.
#include "Platform/analytics/testing/RecordingAnalyticsClient.h"
#include "Platform/foundation/NotificationCenter.h"
#include "Platform/foundation/UserDefaults.h"
#include "Platform/foundation/testing/ManualClock.h"
#include "core/Analytics.h"
#include "core/Config.h"
#include "core/Logger.h"
#include "services/AuthManager.h"
#include "services/HistoryClient.h"
#include "shell/AppDelegate.h"
#include "shell/RegionGate.h"
#include "shell/SessionRestorer.h"
#include "store/Database.h"

#include <QThreadPool>
#include "telemetry/AnalysisHealthTelemetry.h"
#include "telemetry/AppHealthTelemetry.h"
#include "transcript/CaptureWatchdog.h"

#include <QCoreApplication>
#include <QFile>
#include <QStringList>

#include <functional>
#include <memory>
#include <stdexcept>

namespace harness {

inline QString logText() {
    QFile file(Logger::fileURL());
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// Runs what the delegate queued for the main thread (background answers, one-turn-later work).
inline void pump() {
    for (int i = 0; i < 20; ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents);
}

struct Trace {
    QStringList steps;
    void add(const QString& step) { steps << step; }
    int count(const QString& step) const { return static_cast<int>(steps.count(step)); }
};

class FakeStoppable final : public Runtime::Stoppable {
public:
    FakeStoppable(Trace& trace, QString name) : trace_(trace), name_(std::move(name)) {}
    void stop() override { trace_.add(name_ + ".stop"); }

private:
    Trace& trace_;
    QString name_;
};

class FakeCapture final : public Runtime::CaptureEngine {
public:
    explicit FakeCapture(Trace& trace) : trace_(trace) { trace_.add("capture.start"); }
    void stop() override { trace_.add("capture.stop"); }
    void clearWidgetCallbacks() override { trace_.add("capture.clearWidgetCallbacks"); }

private:
    Trace& trace_;
};

class FakePopover final : public Runtime::Popover {
public:
    explicit FakePopover(Trace& trace) : trace_(trace) { trace_.add("popover"); }
    ~FakePopover() override { trace_.add("popover.released"); }
    void setSignedOutRecoveryMode(bool on) override {
        trace_.add(on ? "popover.signedOut" : "popover.signedIn");
    }
    void markRecapPending() override { trace_.add("popover.recapPending"); }
    void showSummoned(const QString& source) override { trace_.add("popover.show:" + source); }
    void shareToday(const std::optional<QRect>& pressedButton) override {
        trace_.add(pressedButton ? QStringLiteral("popover.shareToday at %1,%2")
                                       .arg(pressedButton->x())
                                       .arg(pressedButton->y())
                                 : QStringLiteral("popover.shareToday"));
    }

private:
    Trace& trace_;
};

class FakeWidget final : public Runtime::PromptWidget {
public:
    explicit FakeWidget(Trace& trace) : trace_(trace) { trace_.add("widget"); }
    void hideNow() override { trace_.add("widget.hide"); }

private:
    Trace& trace_;
};

class FakeMentor final : public Runtime::Mentor {
public:
    explicit FakeMentor(Trace& trace) : trace_(trace) { trace_.add("mentor"); }
    void stop() override { trace_.add("mentor.stop"); }
    void onHotkeyPressed(const QString& trigger) override { trace_.add("mentor.pressed:" + trigger); }
    HotkeyState hotkeyState() override { return state; }

    HotkeyState state;

private:
    Trace& trace_;
};

class FakeWindow final : public Runtime::Window {
public:
    FakeWindow(Trace& trace, QString name, std::function<void()> done)
        : trace_(trace), name_(std::move(name)), done(std::move(done)) {}
    void present() override { trace_.add(name_ + ".present"); }

    Trace& trace_;
    QString name_;
    std::function<void()> done;
};

class FakeMainWindow final : public Runtime::MainWindow {
public:
    explicit FakeMainWindow(Trace& trace) : trace_(trace) {}
    void show(const QString& section) override { trace_.add("main.show:" + section); }
    void orderOut() override { trace_.add("main.orderOut"); }
    void setRecapHandlers(std::function<void(const std::optional<QRect>&)> daily,
                          std::function<void()> weekly,
                          std::function<void(const QStringList&)> carry) override {
        trace_.add("main.handlers");
        onShareDaily = std::move(daily);
        onShareWeekly = std::move(weekly);
        onCarryWeekly = std::move(carry);
    }
    void setAccount(std::function<bool()> isSignedIn,
                    std::function<std::optional<AuthUser>()> reader) override {
        ++accountSets; // kept out of the trace: it comes with the first use of the window
        signedIn = std::move(isSignedIn);
        user = std::move(reader);
    }
    std::function<void(const std::optional<QRect>&)> onShareDaily;
    std::function<void()> onShareWeekly;
    std::function<void(const QStringList&)> onCarryWeekly;
    std::function<bool()> signedIn;
    std::function<std::optional<AuthUser>()> user;
    int accountSets = 0;

private:
    Trace& trace_;
};

// Waits that never fire unless a test fires them.
class HeldScheduler final : public HistoryClient::Scheduler {
public:
    Token schedule(double, std::function<void()>) override { return ++next_; }
    void cancel(Token) override {}

private:
    Token next_ = 0;
};

// Every collaborator of the delegate, faked. Tests change the public fields before make().
class Harness {
public:
    explicit Harness(const QString& folder)
        : database(folder + "/harness.db"),
          appHealth(
              defaults,
              [] {
                  return AnalyticsConsent::Snapshot{true, 0};
              },
              [this](const QString& event, const QVariantMap& properties, quint64) {
                  healthEvents << event + ":" + properties.value("reason").toString();
              },
              clock),
          analysisHealth(
              [] {
                  return AnalyticsConsent::Snapshot{true, 0};
              },
              [this] { return clock->now(); }, {}, clock),
          watchdog(watchdogEnvironment()) {
        // A history client that knows no account: its restores and uploads are skipped.
        HistoryClient::Dependencies historyDependencies;
        historyDependencies.database = &database;
        historyDependencies.defaults = &defaults;
        historyDependencies.environment = [] { return QStringLiteral("https://127.0.0.1:9"); };
        historyDependencies.accessToken = [] { return std::optional<QString>(); };
        historyDependencies.accountID = [] { return std::optional<QString>(); };
        historyDependencies.send = [](const HttpRequest&) { return HttpResponse{}; };
        historyDependencies.analytics = &analytics;
        historyDependencies.scheduler = std::make_shared<HeldScheduler>();
        historyDependencies.now = [this] { return clock->now(); };
        ownHistory = std::make_unique<HistoryClient>(historyDependencies);
        history = ownHistory.get();
        RegionGate::setRegionSourceForTesting([] { return QStringLiteral("US"); });
        defaults.set("onboarding.completed", true);
    }
    ~Harness() {
        delegate.reset();
        // A health snapshot asked for before may still be reading this harness's store on a pool thread.
        QThreadPool::globalInstance()->waitForDone();
        ownHistory.reset();
        analytics.waitUntilIdle();
        RegionGate::setRegionSourceForTesting({});
    }

    CaptureWatchdog::Environment watchdogEnvironment() {
        CaptureWatchdog::Environment environment;
        environment.defaults = &defaults;
        environment.consent = [] { return AnalyticsConsent::Snapshot{true, 0}; };
        environment.track = [](const QString&, const QVariantMap&, const std::optional<QVariantMap>&,
                               quint64) {};
        environment.trusted = [this] { return trusted; };
        environment.paused = [](const QDateTime&) { return false; };
        environment.now = [this] { return clock->now(); };
        environment.post = [](const CaptureWatchdog::Notice&) {};
        return environment;
    }

    AppDelegate::Dependencies dependencies() {
        AppDelegate::Dependencies d;
        d.defaults = &defaults;
        d.database = &database;
        d.history = history;
        d.watchdog = &watchdog;
        d.appHealth = &appHealth;
        d.analysisHealth = &analysisHealth;
        d.clock = clock;
        d.bundleIdentifier = [this] { return bundleIdentifier; };
        d.runInBackground = [](std::function<void()> work) { work(); };
        d.loadAccount = [this] { trace.add("account.load"); };
        d.isSignedIn = [this] { return signedIn; };
        d.currentUser = [this] { return user; };
        d.refreshSession = [this] {
            trace.add("account.refresh");
            return true;
        };
        d.openStore = [this] {
            ++opens;
            openTimes << clock->now();
            if (opens <= failingOpens)
                throw std::runtime_error("database key unavailable (keyring locked)");
            database.open();
        };
        d.legalIsCurrent = [this] { return legalCurrent; };
        // The health snapshot asks without prompting too: only the runtime's prompt is traced.
        d.accessibilityTrusted = [this](bool prompt) {
            if (prompt)
                trace.add("ax.prompt");
            return trusted;
        };
        d.postNotification = [this](const UserNotifications::Request& request) { posted << request; };
        d.notificationShown = [this](const QString& kind) { trace.add("funnel.shown:" + kind); };
        d.markCaptureEnabledIfFirst = [this] { trace.add("funnel.captureEnabled"); };
        if (restorer)
            d.sessionRestorer = [this] { return *restorer; };
        d.exitEventLoop = [this] { trace.add("exit"); };
        d.temporaryFolder = temporaryFolder;

        d.makeOnboardingWindow = [this](std::function<void()> onFinish) -> std::unique_ptr<Runtime::Window> {
            auto window = std::make_unique<FakeWindow>(trace, "onboarding", std::move(onFinish));
            onboarding = window.get();
            return window;
        };
        d.makeLegalAcceptanceWindow = [this](std::function<void()> onAccept,
                                             std::function<void()>) -> std::unique_ptr<Runtime::Window> {
            auto window = std::make_unique<FakeWindow>(trace, "legal", std::move(onAccept));
            legal = window.get();
            return window;
        };
        d.mainWindow = [this]() -> Runtime::MainWindow* { return &mainWindow; };
        d.makeCapture = [this]() -> std::unique_ptr<Runtime::CaptureEngine> {
            return std::make_unique<FakeCapture>(trace);
        };
        d.makePopover = [this](Runtime::CaptureEngine&, const ShellRoutes&,
                               QMenu*) -> std::unique_ptr<Runtime::Popover> {
            return std::make_unique<FakePopover>(trace);
        };
        d.makePromptWidget =
            [this](Runtime::CaptureEngine&, std::function<void()> improve,
                   std::function<void()> openWall) -> std::unique_ptr<Runtime::PromptWidget> {
            onImprovePrompt = std::move(improve);
            onOpenWall = std::move(openWall);
            if (!widgetMade)
                return nullptr;
            return std::make_unique<FakeWidget>(trace);
        };
        d.promptWidgetEnabled = [this] { return widgetEnabled; };
        d.analysisHour = [] { return 7; };
        d.makeScheduler = [this](int hour) -> std::unique_ptr<Runtime::Stoppable> {
            trace.add(QStringLiteral("scheduler(%1)").arg(hour));
            return std::make_unique<FakeStoppable>(trace, "scheduler");
        };
        d.makeBackfillScheduler = [this]() -> std::unique_ptr<Runtime::Stoppable> {
            trace.add("backfill");
            return std::make_unique<FakeStoppable>(trace, "backfill");
        };
        d.makeRecapScheduler = [this](int weekly, int daily,
                                      std::function<void()> onFire) -> std::unique_ptr<Runtime::Stoppable> {
            trace.add(QStringLiteral("recap(%1,%2)").arg(weekly).arg(daily));
            onRecapFire = std::move(onFire);
            return std::make_unique<FakeStoppable>(trace, "recap");
        };
        d.makeMentor = [this](Runtime::CaptureEngine&) -> std::unique_ptr<Runtime::Mentor> {
            auto mentor = std::make_unique<FakeMentor>(trace);
            mentor->state = mentorHotkey;
            return mentor;
        };
        d.shareTodayWithoutStatusItem = [this](const std::optional<QRect>& pressedButton) {
            trace.add(
                pressedButton
                    ? QStringLiteral("share.today at %1,%2").arg(pressedButton->x()).arg(pressedButton->y())
                    : QStringLiteral("share.today"));
        };
        d.runMilestoneChecks = [this](const QList<TileCanvas::Tile>& today) {
            trace.add(QStringLiteral("milestones(%1)").arg(today.size()));
        };
        return d;
    }

    AppDelegate& make() {
        delegate = std::make_unique<AppDelegate>(dependencies());
        return *delegate;
    }
    // Launches and lets the background answers arrive.
    AppDelegate& launch() {
        make().applicationDidFinishLaunching();
        pump();
        return *delegate;
    }

    // The fields tests set.
    std::shared_ptr<ManualClock> clock =
        std::make_shared<ManualClock>(QDateTime::fromString("2026-03-02T10:00:00.000Z", Qt::ISODateWithMs));
    UserDefaults defaults;
    Database database;
    Config config{Config::Values{}};
    std::shared_ptr<RecordingAnalyticsClient> analyticsClient = std::make_shared<RecordingAnalyticsClient>();
    Analytics analytics{analyticsClient, config};
    std::unique_ptr<HistoryClient> ownHistory;
    HistoryClient* history = nullptr;
    std::optional<QString> bundleIdentifier = QStringLiteral("com.quorrin.velmorith");
    bool signedIn = true;
    std::optional<AuthUser> user;
    bool legalCurrent = true;
    bool trusted = true;
    bool widgetEnabled = true;
    bool widgetMade = true; // false: the factory makes none (a Wayland session)
    int failingOpens = 0;
    Runtime::Mentor::HotkeyState mentorHotkey{QStringLiteral("Ctrl+Shift+M"), std::nullopt};
    std::optional<SessionRestorer> restorer;
    QString temporaryFolder;

    // What happened.
    Trace trace;
    int opens = 0;
    QList<QDateTime> openTimes;
    QList<UserNotifications::Request> posted;
    QStringList healthEvents;
    FakeWindow* onboarding = nullptr;
    FakeWindow* legal = nullptr;
    FakeMainWindow mainWindow{trace};
    std::function<void()> onImprovePrompt, onOpenWall, onRecapFire;

    AppHealthTelemetry appHealth;
    AnalysisHealthTelemetry analysisHealth;
    CaptureWatchdog watchdog;
    std::unique_ptr<AppDelegate> delegate;
};

// A decision's seven operations answering fixed values; `calls` records which were asked.
struct FakeRestorer {
    bool recovered = false;
    bool session = false;
    bool valid = false;
    std::optional<int> days;
    bool local = false;

    QStringList calls;
    bool marked = false;
    QString outcome;
    QVariantMap properties;

    SessionRestorer make() {
        SessionRestorer r;
        r.recoverCredentials = [this] {
            calls << "recover";
            return QtFuture::makeReadyFuture(recovered);
        };
        r.hasSession = [this] {
            calls << "session";
            return session;
        };
        r.validateSession = [this] {
            calls << "validate";
            return QtFuture::makeReadyFuture(valid);
        };
        r.serverHistoryDays = [this] {
            calls << "days";
            return QtFuture::makeReadyFuture(days);
        };
        r.hasLocalTraces = [this] {
            calls << "local";
            return local;
        };
        r.markSetupComplete = [this] { marked = true; };
        r.diagnostic = [this](const QString& o, const QVariantMap& p) {
            outcome = o;
            properties = p;
        };
        return r;
    }
};

} // namespace harness
