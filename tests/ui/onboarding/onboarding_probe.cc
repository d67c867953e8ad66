// onboarding_probe: the onboarding window on a real X server for the desktop tests, with
// accessibility trusted and a rewrite service that answers "Live rewrite through <measure>".
// Without arguments the user is signed in and screen 3 is empty. With "--account" the account
// screen signs up or in against a fake service of its own (one account, "ada@pondrel.test" with
// the password "Quartz-field-77"), keeping the session in memory; "--onboarded" also marks
// onboarding completed, so the window opens as the sign-in window. The data folder is
// $ONBOARDING_PROBE_HOME when set (the test reads the log there), else a temporary one.
// Prints "ready" once the window shows and, when the flow ends, "finished completed=<0|1>
// lens=<key>" followed, with an account, by " signedin=<e-mail|-> events=<names>"; then exits.
#include "Platform/accessibility/testing/ScriptedAccessibility.h"
#include "Platform/analytics/testing/RecordingAnalyticsClient.h"
#include "Platform/foundation/Paths.h"
#include "Platform/foundation/UserDefaults.h"
#include "Platform/keychain/testing/InMemoryKeychain.h"
#include "Platform/tray/testing/FakeTrayHostWatch.h"
#include "Platform/workspace/testing/ScriptedWorkspace.h"
#include "core/Analytics.h"
#include "core/AnalyticsConsent.h"
#include "core/Legal.h"
#include "services/AuthManager.h"
#include "support/FakePondrelService.h"
#include "telemetry/AppHealthTelemetry.h"
#include "ui/design/AppAppearance.h"
#include "ui/onboarding/OnboardingSignInScreen.h"
#include "ui/onboarding/OnboardingWindow.h"

#include <QApplication>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>
#include <optional>

namespace {

void say(const QString& line) {
    std::printf("%s\n", qPrintable(line));
    std::fflush(stdout);
}

// The account side: the fake service, the account client and recorded analytics.
struct AccountRig {
    AccountRig() {
        service.addAccount({QString(), QStringLiteral("ada@pondrel.test"), QStringLiteral("Quartz-field-77"),
                            std::nullopt, std::nullopt, std::nullopt, std::nullopt});
        AuthManager::Dependencies d;
        d.config = &config;
        d.defaults = &accountDefaults;
        d.analytics = &analytics;
        d.health = &health;
        account = std::make_unique<AuthManager>(std::move(d));
        AnalyticsConsent::reset();
        analytics.configureIfConsented();
    }
    static Config::Values values(const FakePondrelService& service) {
        Config::Values v = service.configValues();
        v.analyticsProjectKey = QStringLiteral("project-key");
        v.analyticsHost = QStringLiteral("https://insights.invalid");
        return v;
    }
    QString events() {
        analytics.waitUntilIdle();
        QStringList names;
        for (const QString& name : client->capturedEvents())
            if (!name.startsWith(QLatin1String("analytics_")))
                names << name;
        return names.join(u',');
    }

    ScopedInMemoryKeychain keychain;
    FakePondrelService service;
    Config config{values(service)};
    UserDefaults accountDefaults;
    AppHealthTelemetry health;
    std::shared_ptr<RecordingAnalyticsClient> client = std::make_shared<RecordingAnalyticsClient>();
    Analytics analytics{client, config};
    std::unique_ptr<AuthManager> account;
};

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    const bool withAccount = args.contains(QStringLiteral("--account"));
    const bool onboarded = args.contains(QStringLiteral("--onboarded"));
    QTemporaryDir home;
    const QString root = qEnvironmentVariable("ONBOARDING_PROBE_HOME", home.path());
    Paths::setRootForTesting(root);
    UserDefaults::reloadSharedForTesting();
    AppAppearance::startObserving();

    UserDefaults defaults;
    if (onboarded) {
        defaults.set(QStringLiteral("onboarding.completed"), true);
        LegalAcceptance::record();
    }
    std::optional<AccountRig> rig;
    if (withAccount)
        rig.emplace();

    auto accessibility = std::make_shared<ScriptedAccessibility>();
    accessibility->setTrusted(true);
    auto workspace = std::make_shared<ScriptedWorkspace>();
    OnboardingWindow::Dependencies d;
    d.defaults = &defaults;
    d.accessibility = accessibility;
    d.workspace = workspace;
    d.trayHosts = std::make_shared<FakeTrayHostWatch>();
    d.wayland = [] { return false; };
    if (rig) {
        AuthManager* account = rig->account.get();
        d.analytics = &rig->analytics;
        d.signedIn = [account] { return account->isSignedIn(); };
        d.loginScreen =
            [account, analytics = &rig->analytics,
             workspace](const OnboardingLoginScreen::Frame& frame) -> std::unique_ptr<OnboardingLoginScreen> {
            OnboardingSignInScreen::Services s;
            s.account = account;
            s.analytics = analytics;
            s.workspace = workspace;
            s.restoreHistory = [] {};
            return std::make_unique<OnboardingSignInScreen>(frame, std::move(s));
        };
    } else {
        d.signedIn = [] { return true; };
    }
    d.rewriteService.weakestDimension = [](const QString&) {
        return std::optional<QString>(QStringLiteral("task_management"));
    };
    d.rewriteService.rewrite = [](const QString&, const QString&, const QString& measure, CoachingVoice) {
        return RewritePrompts::RewriteResult{QStringLiteral("Live rewrite through ") + measure, {}};
    };
    d.rewriteService.voice = [] { return CoachingVoice::socratic; };
    d.rewriteService.today = [] { return QStringLiteral("2026-12-27"); };
    auto window = std::make_unique<OnboardingWindow>(std::move(d));
    window->onFinish = [&] {
        QString line =
            QStringLiteral("finished completed=%1 lens=%2")
                .arg(defaults.boolForKey(QStringLiteral("onboarding.completed")) ? 1 : 0)
                .arg(defaults.stringForKey(QStringLiteral("onboarding.selectedLens")).value_or("-"));
        if (rig) {
            const auto user = rig->account->user();
            line += QStringLiteral(" signedin=%1 hidden=%2 events=%3")
                        .arg(rig->account->isSignedIn() && user ? user->email : QStringLiteral("-"))
                        .arg(window->isHidden() ? 1 : 0)
                        .arg(rig->events());
        }
        say(line);
        QTimer::singleShot(0, &app, &QApplication::quit);
    };
    window->present();
    QTimer::singleShot(300, [] { say(QStringLiteral("ready")); });
    const int status = app.exec();
    window.reset();
    if (rig)
        rig->account->waitForBackgroundWork();
    return status;
}
