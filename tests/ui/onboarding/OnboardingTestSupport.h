#pragma once

// An onboarding window on the offscreen platform with every outside service a double: scripted
// accessibility and workspace, tray hosts as the test sets them, in-memory settings, recorded
// analytics, a recording login screen and a rewrite service the test scripts.
#include "support/RecordingLoginScreen.h"
#include "support/QtPrinting.h"
#include "support/UiTestSupport.h"

#include "ui/design/BrandButton.h"

#include "Platform/accessibility/testing/ScriptedAccessibility.h"
#include "Platform/analytics/testing/RecordingAnalyticsClient.h"
#include "Platform/foundation/UserDefaults.h"
#include "Platform/tray/testing/FakeTrayHostWatch.h"
#include "Platform/workspace/testing/ScriptedWorkspace.h"
#include "core/Analytics.h"
#include "core/AnalyticsConsent.h"
#include "core/Config.h"
#include "ui/onboarding/OnboardingWindow.h"

#include <QCoreApplication>

#include <memory>

class OnboardingTest : public UiTest {
protected:
    static Config::Values withAnalyticsKey() {
        Config::Values values = Config::Values::compiledDefaults();
        values.analyticsProjectKey = QStringLiteral("project-key");
        values.analyticsHost = QStringLiteral("https://insights.invalid");
        return values;
    }

    OnboardingTest() {
        AnalyticsConsent::reset();
        analytics.configureIfConsented();
        accessibility->setTrusted(false);
    }
    ~OnboardingTest() override {
        window.reset();
        analytics.waitUntilIdle();
        AnalyticsConsent::reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    OnboardingWindow& make(bool withLogin = true) {
        OnboardingWindow::Dependencies d;
        d.defaults = &defaults;
        d.analytics = &analytics;
        d.signedIn = [this] { return signedIn; };
        d.accessibility = accessibility;
        d.workspace = workspace;
        d.trayHosts = trayHosts;
        d.wayland = [this] { return wayland; };
        d.rewriteChord = QStringLiteral("Ctrl+Shift+M");
        d.popoverChord = QStringLiteral("Ctrl+Alt+M");
        if (withLogin)
            d.loginScreen = RecordingLoginScreen::factory(&login);
        d.rewriteService = rewriteService;
        d.trustPollInterval = std::chrono::milliseconds(10'000); // ticks are driven by the tests
        window = std::make_unique<OnboardingWindow>(std::move(d));
        window->onFinish = [this] { ++finishes; };
        return *window;
    }

    QStringList events() {
        analytics.waitUntilIdle();
        QStringList out;
        for (const auto& call : client->captures()) {
            if (call.name.startsWith(QLatin1String("analytics_")))
                continue;
            QString line = call.name;
            // The flow's own properties, not the operational fields every event carries.
            for (const char* key :
                 {"analytics_opted_in", "lens", "lens_explicitly_chosen", "mode", "screen", "step_index"})
                if (call.properties.contains(QLatin1String(key)))
                    line += u' ' + QLatin1String(key) + u'=' +
                            call.properties.value(QLatin1String(key)).toString();
            out << line;
        }
        return out;
    }
    QStringList eventNames() {
        analytics.waitUntilIdle();
        QStringList out;
        for (const QString& name : client->capturedEvents())
            if (!name.startsWith(QLatin1String("analytics_")))
                out << name;
        return out;
    }

    UserDefaults defaults;
    std::shared_ptr<RecordingAnalyticsClient> client = std::make_shared<RecordingAnalyticsClient>();
    Config config{withAnalyticsKey()};
    Analytics analytics{client, config};
    std::shared_ptr<ScriptedAccessibility> accessibility = std::make_shared<ScriptedAccessibility>();
    std::shared_ptr<ScriptedWorkspace> workspace = std::make_shared<ScriptedWorkspace>();
    std::shared_ptr<FakeTrayHostWatch> trayHosts = std::make_shared<FakeTrayHostWatch>();
    OnboardingDemoRewrite::Service rewriteService{
        [](const QString&) { return std::optional<QString>(); },
        [](const QString&, const QString&, const QString&, CoachingVoice) -> RewritePrompts::RewriteResult {
            throw std::runtime_error("no service in this test");
        },
        [] { return CoachingVoice::socratic; }, [] { return QStringLiteral("2026-12-27"); }};
    bool signedIn = false;
    bool wayland = false;
    RecordingLoginScreen* login = nullptr;
    std::unique_ptr<OnboardingWindow> window;
    int finishes = 0;
};
