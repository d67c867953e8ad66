// settings_probe: the Settings page on a real X server for the desktop tests, beside a real mentor
// coordinator (a recording panel in place of its window) that registers its hot key through the X
// server. Prints "ready <recorder rect>" once the page shows; then reads commands on stdin, one a
// line:
//   state   -> "state recording=<0|1> key=<stored code or -> mask=<stored mask or -> calls=<n> label=<text>"
// where calls counts what the coordinator asked of the mentor panel (a press of the mentor's hot key that
// reaches it shows the panel, the next closes it). Rectangles are global "x y width height". Ends when stdin
// closes.
#include "ui/panels/HotkeyRecorderControl.h"
#include "ui/panels/SettingsPanelView.h"
#include "ui/design/BrandLabel.h"

#include "Platform/analytics/testing/RecordingAnalyticsClient.h"
#include "Platform/appearance/testing/FakeAppearance.h"
#include "Platform/foundation/Paths.h"
#include "Platform/foundation/UserDefaults.h"
#include "Platform/hotkeys/GlobalHotKeys.h"
#include "Platform/http/HttpTransport.h"
#include "Platform/input/DisplaySession.h"
#include "Platform/input/testing/FakePasteboard.h"
#include "Platform/keychain/testing/InMemoryKeychain.h"
#include "Platform/workspace/testing/ScriptedWorkspace.h"
#include "core/Analytics.h"
#include "core/AnalyticsConsent.h"
#include "core/Config.h"
#include "core/Logger.h"
#include "mentor/MentorCoordinator.h"
#include "capture/RewriteTracker.h"
#include "services/PondrelLlmClient.h"
#include "store/Database.h"
#include "support/RecordingMentorPanel.h"
#include "telemetry/AnalysisHealthTelemetry.h"

#include <QApplication>
#include <QSocketNotifier>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>
#include <unistd.h>

namespace {

void say(const QString& line) {
    std::printf("%s\n", qPrintable(line));
    std::fflush(stdout);
}

QString rect(const QWidget* w) {
    const QPoint at = w->mapToGlobal(QPoint(0, 0));
    return QStringLiteral("%1 %2 %3 %4").arg(at.x()).arg(at.y()).arg(w->width()).arg(w->height());
}

// No prompt field anywhere: the mentor shows its no-text notice for every press that reaches it.
class NoWriteback final : public MentorWriteback {
public:
    std::optional<QRectF> anchorRectForFocusedElement() override { return std::nullopt; }
    std::optional<Target> captureFocusedTarget(pid_t) override { return std::nullopt; }
    std::optional<Target> captureAnchoredTarget(const AXElement&, const std::optional<AXElement>&,
                                                pid_t) override {
        return std::nullopt;
    }
    QString describeFocusedTargetFailure(pid_t) override { return QStringLiteral("no field"); }
    Acceptance acceptRewrite(const QString&, const Target&) override { return {}; }
};

class NoTokens final : public AccessTokenSource {
public:
    std::optional<QString> validAccessToken() override { return std::nullopt; }
    bool forceRefreshAccessToken() override { return false; }
};

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    // Nothing of the user's: a folder, preferences and a keychain of the probe's own.
    QTemporaryDir home;
    Paths::setRootForTesting(home.path());
    UserDefaults::reloadSharedForTesting();
    Logger::resetForTesting();
    ScopedInMemoryKeychain keychain;
    Appearance::setShared(std::make_shared<FakeAppearance>());
    DisplaySession::setWaylandForTesting(false);

    Config config{Config::Values::compiledDefaults()};
    Database store{home.path() + QStringLiteral("/store.db")};
    store.open();
    auto analyticsClient = std::make_shared<RecordingAnalyticsClient>();
    Analytics analytics(analyticsClient, config);
    std::shared_ptr<GlobalHotKeys> keys = makeX11GlobalHotKeys();
    NoTokens tokens;
    AnalysisHealthTelemetry health{[] {
                                       return AnalyticsConsent::Snapshot{true, 1};
                                   },
                                   [] { return QDateTime::currentDateTimeUtc(); }};
    PondrelLlmClient client(
        HttpTransport::shared(), tokens, [] { return QStringLiteral("https://localhost.invalid"); }, health);
    RewriteTracker tracker;
    UserDefaults nudges;

    auto recording = std::make_unique<RecordingMentorPanel>();
    RecordingMentorPanel* panel = recording.get();
    MentorCoordinator::Dependencies d;
    d.panel = std::move(recording);
    d.writeback = std::make_shared<NoWriteback>();
    d.workspace = std::make_shared<ScriptedWorkspace>();
    d.hotKeys = keys.get();
    d.config = &config;
    d.client = &client;
    d.store = &store;
    d.tracker = &tracker;
    d.analytics = &analytics;
    d.defaults = &nudges;
    d.announce = [](const QString&, AppAccessibility::Priority) {};
    MentorCoordinator coordinator(std::move(d));
    coordinator.hotkey().install();

    FakePasteboard pasteboard;
    SettingsPanelView::Services services;
    services.store = &store;
    services.config = &config;
    services.analytics = &analytics;
    services.pasteboard = &pasteboard;
    services.openURL = [](const QUrl&) { return false; };
    services.alert = [](const QString&, const QString&) {};
    SettingsPanelView page(std::move(services));
    page.setWindowTitle(QStringLiteral("Settings probe"));
    page.setGeometry(80, 80, 680, 600);

    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QByteArray pending;
    QObject::connect(&input, &QSocketNotifier::activated, [&] {
        char buffer[256];
        const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (n <= 0) {
            app.quit();
            return;
        }
        pending.append(buffer, n);
        for (qsizetype end = pending.indexOf('\n'); end >= 0; end = pending.indexOf('\n')) {
            const QByteArray command = pending.left(end).trimmed();
            pending.remove(0, end + 1);
            if (command == "state") {
                const UserDefaults& prefs = UserDefaults::standard();
                const auto number = [&](const QString& key) {
                    const auto value = prefs.optionalInteger(key);
                    return value ? QString::number(*value) : QStringLiteral("-");
                };
                say(QStringLiteral("state recording=%1 key=%2 mask=%3 calls=%4 label=%5")
                        .arg(int(page.hotkeyRecorder()->isRecording()))
                        .arg(number(HotkeyRecorderControl::keyCodeKey),
                             number(HotkeyRecorderControl::modifierFlagsKey))
                        .arg(panel->calls.size())
                        .arg(page.hotkeyRecorder()->label()->text()));
            }
        }
    });

    page.show();
    page.activateWindow();
    QTimer::singleShot(300, [&] { say(QStringLiteral("ready ") + rect(page.hotkeyRecorder())); });
    const int status = app.exec();
    coordinator.stop();
    return status;
}
