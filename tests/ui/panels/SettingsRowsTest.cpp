#include "SettingsTestSupport.h"

#include "ui/design/InsetLineEdit.h"
#include "ui/panels/AcknowledgementsWindowController.h"

#include "Platform/foundation/NotificationCenter.h"
#include "core/AnalyticsConsent.h"
#include "core/Legal.h"
#include "services/AuthManager.h"
#include "shell/BlockingTask.h"
#include "support/Eventually.h"
#include "support/FakePondrelService.h"
#include "telemetry/AppHealthTelemetry.h"
#include "telemetry/AttributionStore.h"

#include <QJsonDocument>
#include <QMenu>
#include <QTest>
#include <QUrlQuery>

#include <functional>

using namespace settings_test;

namespace {

UserDefaults& prefs() {
    return UserDefaults::standard();
}

// Picks a dropdown's entry the way the user does: the menu opens and the entry is chosen.
void pick(BrandDropdown* dropdown, int index) {
    ASSERT_TRUE(dropdown->accessibilityPerformPress());
    QMenu* menu = dropdown->openMenu();
    ASSERT_TRUE(menu);
    menu->actions().at(index)->trigger();
    menu->close();
}

class SettingsRows : public SettingsFixture {
protected:
    // What one action left behind: calls of the stand-ins, events sent, lines logged.
    struct Effects {
        QStringList calls;
        QStringList events;
        QString log;
    };
    Effects run(const std::function<void()>& action) {
        const qsizetype logAt = StoreFixtures::logSize();
        const int eventsAt = int(captured().size());
        calls.clear();
        action();
        settle();
        return {calls, captured().mid(eventsAt), StoreFixtures::logSince(logAt)};
    }
};

// Each row's action, on a fresh page: what it stores, whom it calls, what it sends and logs.
TEST_F(SettingsRows, EachRowWritesWhatItsReaderReads) {
    int hintNotices = 0;
    const auto token = NotificationCenter::shared().addObserver(
        QStringLiteral("rewriteHintPreferenceChanged"), [&](const Notification&) { ++hintNotices; });
    const QDateTime now = clock.now();
    const struct {
        const char* name;
        std::function<void(SettingsPanelView&)> act;
        std::function<void()> check;
        QStringList calls;
        QStringList events;
        QStringList logLines;
    } cases[] = {
        {"voice",
         [](SettingsPanelView& p) { pick(p.voicePopup(), 3); },
         [&] {
             EXPECT_EQ(prefs().stringForKey("coachingVoice"), QStringLiteral("minimal"));
             EXPECT_EQ(page->voicePreview()->text(), "Ask for a source on the next prompt.");
         },
         {},
         {},
         {"coaching voice changed to minimal"}},
        {"pause for an hour",
         [](SettingsPanelView& p) { pick(p.pausePopup(), 2); },
         [&] {
             EXPECT_EQ(pause.pausedUntil(), now.addSecs(3600));
             EXPECT_EQ(page->pausePopup()->title(), "Pause 1 hour");
         },
         {},
         {},
         {}},
        {"pause until tomorrow",
         [](SettingsPanelView& p) { pick(p.pausePopup(), 3); },
         [&] { EXPECT_EQ(pause.pausedUntil(), endDate(PauseDuration::today, now)); },
         {},
         {},
         {}},
        {"resume",
         [&](SettingsPanelView& p) {
             pause.pause(PauseDuration::fifteenMinutes, now);
             pick(p.pausePopup(), 4);
         },
         [&] { EXPECT_FALSE(prefs().contains(CapturePauseManager::pausedUntilKey)); },
         {},
         {},
         {}},
        {"glyph hidden",
         [](SettingsPanelView& p) { QTest::mouseClick(p.rewriteHintToggle(), Qt::LeftButton); },
         [&] {
             EXPECT_EQ(prefs().optionalBool("rewriteHint.userHidden"), std::optional(true));
             EXPECT_EQ(hintNotices, 1);
             const auto sent = analyticsClient->captures().back();
             EXPECT_EQ(sent.properties.value("visible"), QVariant(false));
             EXPECT_EQ(sent.properties.value("source"), QVariant("settings_toggle"));
         },
         {},
         {"glyph_visibility_changed"},
         {"settings: rewrite hint show=false"}},
        {"nudge off",
         [](SettingsPanelView& p) { QTest::mouseClick(p.nextDraftNudgeToggle(), Qt::LeftButton); },
         [&] { EXPECT_EQ(prefs().optionalBool("nextDraftNudge.enabled"), std::optional(false)); },
         {},
         {},
         {"settings: next-draft nudge enabled=false"}},
        {"check for updates",
         [](SettingsPanelView& p) { p.rowButton("Check for updates")->click(); },
         [] {},
         {"checkForUpdates"},
         {},
         {"settings: Check for updates tapped"}},
        {"automatic install off",
         [](SettingsPanelView& p) { QTest::mouseClick(p.autoInstallToggle(), Qt::LeftButton); },
         [] {},
         {"autoInstall=0"},
         {},
         {}},
        {"beta on",
         [](SettingsPanelView& p) { QTest::mouseClick(p.betaChannelToggle(), Qt::LeftButton); },
         [] {},
         {"beta=1"},
         {},
         {}},
        {"privacy policy",
         [](SettingsPanelView& p) { p.rowButton("Privacy Policy")->click(); },
         [&] { EXPECT_EQ(opened.back(), LegalVersions::privacyURL()); },
         {},
         {"settings_privacy_opened"},
         {"settings: privacy policy opened (" + LegalVersions::privacyURL().toString() + ")"}},
        {"terms of service",
         [](SettingsPanelView& p) { p.rowButton("Terms of Service")->click(); },
         [&] { EXPECT_EQ(opened.back(), LegalVersions::termsURL()); },
         {},
         {"settings_terms_opened"},
         {"settings: terms of service opened (" + LegalVersions::termsURL().toString() + ")"}},
        {"email support",
         [](SettingsPanelView& p) { p.rowButton("Email support")->click(); },
         [&] { EXPECT_EQ(opened.back().scheme(), "mailto"); },
         {},
         {"support_email_opened"},
         {"settings: email-support opened"}},
        {"report an issue",
         [](SettingsPanelView& p) { p.rowButton("Report an issue")->click(); },
         [&] { EXPECT_TRUE(QUrlQuery(opened.back()).hasQueryItem("body")); },
         {},
         {"support_report_opened"},
         {"settings: report-an-issue opened"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        build();
        const Effects effects = run([&] { c.act(*page); });
        c.check();
        EXPECT_EQ(effects.calls, c.calls);
        EXPECT_EQ(effects.events, c.events);
        for (const QString& line : c.logLines)
            EXPECT_TRUE(effects.log.contains(line)) << effects.log.toStdString();
    }
    NotificationCenter::shared().removeObserver(token);
}

// Analytics off, then on again, through a configured client: the opt-out is sent and flushed
// before the client stops; the opt-in says it was off before.
TEST_F(SettingsRows, AnalyticsSwitchOptsOutAndBackIn) {
    build();
    ASSERT_TRUE(page->telemetryToggle()->isOn());
    const QStringList before = analyticsClient->callNames();
    Effects off = run([&] { QTest::mouseClick(page->telemetryToggle(), Qt::LeftButton); });
    EXPECT_FALSE(AnalyticsConsent::granted());
    EXPECT_EQ(analyticsClient->callNames().mid(before.size()),
              (QStringList{"capture:analytics_opt_out", "flush", "opt_out"}));
    EXPECT_EQ(analyticsClient->captures().back().personProperties.value("analytics_opted_in"),
              QVariant(false));
    EXPECT_TRUE(off.log.contains("analytics: opt-in set to false (configured=true)"));
    EXPECT_TRUE(off.log.contains("settings: telemetry opt-in set to false"));

    // Withdrawn: the links still open and log, and send nothing.
    Effects link = run([&] { page->rowButton("Privacy Policy")->click(); });
    EXPECT_EQ(link.events, QStringList());
    EXPECT_TRUE(link.log.contains("settings: privacy policy opened"));

    const int at = int(analyticsClient->callNames().size());
    Effects on = run([&] { QTest::mouseClick(page->telemetryToggle(), Qt::LeftButton); });
    EXPECT_TRUE(AnalyticsConsent::granted());
    EXPECT_EQ(analyticsClient->callNames().mid(at), (QStringList{"opt_in", "capture:analytics_opt_in"}));
    const auto optIn = analyticsClient->captures().back();
    EXPECT_EQ(optIn.properties.value("previously_opted_in"), QVariant(false));
    EXPECT_EQ(optIn.personProperties.value("analytics_opted_in"), QVariant(true));
    EXPECT_TRUE(optIn.personProperties.contains("timezone"));
    EXPECT_TRUE(on.log.contains("settings: telemetry opt-in set to true"));
}

// A padded name is stored trimmed; an emptied field makes the walls anonymous.
TEST_F(SettingsRows, TheShareNameIsStoredTrimmedAndEmptyMeansAnonymous) {
    build();
    InsetLineEdit* field = page->shareDisplayNameField();
    const struct {
        QString typed;
        std::optional<QString> stored;
        bool anonymous;
        QString shown;
        const char* logged;
    } cases[] = {
        {"  Ana Silva \n", QStringLiteral("Ana Silva"), false, "Ana Silva", "anonymous=false)"},
        {"   ", std::nullopt, true, "", "anonymous=true)"},
        {"Bo", QStringLiteral("Bo"), false, "Bo", "anonymous=false)"},
        {"", std::nullopt, true, "", "anonymous=true)"},
    };
    for (const auto& c : cases) {
        const Effects effects = run([&] {
            field->setText(c.typed);
            emit field->editingFinished();
        });
        EXPECT_EQ(prefs().stringForKey("share.displayName"), c.stored) << c.typed.toStdString();
        EXPECT_EQ(prefs().boolForKey("share.anonymous"), c.anonymous);
        EXPECT_EQ(field->text(), c.shown);
        EXPECT_TRUE(effects.log.contains(QStringLiteral("share display name updated (") + c.logged));
    }
}

// The ad-measurement switch writes the consent record both ways and has the account client send it:
// one request to the service each time.
TEST_F(SettingsRows, AdMeasurementStoresTheRecordAndSyncsItOnce) {
    FakePondrelService service;
    Config serviceConfig{service.configValues()};
    AppHealthTelemetry health;
    AuthManager account([&] {
        AuthManager::Dependencies d;
        d.config = &serviceConfig;
        d.analytics = analytics.get();
        d.health = &health;
        return d;
    }());
    BlockingTask::run([&] { account.signInNative(service.account().email, service.account().password); });
    account.waitForBackgroundWork();
    const QString consentPath = FakePondrelService::api("/auth/google-consent");
    ASSERT_EQ(service.callCount("POST", consentPath), 0u);

    // A visit's click identifier and campaign, as a deep link leaves them (captured now, in seconds).
    prefs().set(AttributionStore::defaultsKey("gclid"), QStringLiteral("click-1"));
    prefs().set(AttributionStore::capturedAtKey, double(QDateTime::currentSecsSinceEpoch()));
    prefs().set(AttributionStore::defaultsKey("utmSource"), QStringLiteral("newsletter"));
    prefs().set(AttributionStore::campaignCapturedAtKey, double(QDateTime::currentSecsSinceEpoch()));

    SettingsPanelView::Services s = services();
    s.useAccount(account);
    s.now = [] { return QDateTime::currentDateTimeUtc(); };
    build(std::move(s));
    ASSERT_TRUE(page->adMeasurementToggle()->isOn());

    const struct {
        bool on;
        QString value;
        bool identifiersKept;
    } steps[] = {{false, "denied", false}, {true, "granted", false}};
    std::size_t sent = 0;
    for (const auto& step : steps) {
        const Effects effects = run([&] { QTest::mouseClick(page->adMeasurementToggle(), Qt::LeftButton); });
        EXPECT_EQ(page->adMeasurementToggle()->isOn(), step.on);
        const auto record = AttributionStore(prefs()).storedConsent();
        ASSERT_TRUE(record);
        for (const QString& field :
             {record->adStorage, record->adUserData, record->adPersonalization, record->analyticsStorage})
            EXPECT_EQ(field, step.value);
        EXPECT_EQ(record->source, "pondrel-desktop");
        EXPECT_EQ(record->updatedAt.size(), 20) << record->updatedAt.toStdString(); // no fractional seconds
        EXPECT_EQ(prefs().contains(AttributionStore::defaultsKey("gclid")), step.identifiersKept);
        EXPECT_EQ(prefs().stringForKey(AttributionStore::defaultsKey("utmSource")),
                  QStringLiteral("newsletter"));
        EXPECT_EQ(Config::shared().adMeasurementEnabled(), step.on);
        EXPECT_TRUE(effects.log.contains(QStringLiteral("settings: ad measurement set to ") +
                                         (step.on ? "true" : "false")))
            << effects.log.toStdString();

        ++sent;
        ASSERT_TRUE(eventually([&] { return service.callCount("POST", consentPath) == sent; }));
        account.waitForBackgroundWork();
        EXPECT_EQ(service.callCount("POST", consentPath), sent);
        const QJsonObject body =
            QJsonDocument::fromJson(service.calls("POST", consentPath).back().body).object();
        const QJsonObject consent =
            QJsonDocument::fromJson(body.value("googleConsent").toString().toUtf8()).object();
        EXPECT_EQ(consent.value("adUserData").toString(), step.value)
            << body.value("googleConsent").toString().toStdString();
    }
}

// "View" while the window is open brings the same window forward: two events, one log line.
TEST_F(SettingsRows, ViewTwiceKeepsOneAcknowledgementsWindow) {
    build();
    const Effects effects = run([&] {
        page->rowButton("Acknowledgements")->click();
        page->rowButton("Acknowledgements")->click();
    });
    AcknowledgementsWindowController* window = page->acknowledgementsController();
    ASSERT_TRUE(window);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(effects.events,
              (QStringList{"settings_acknowledgements_opened", "settings_acknowledgements_opened"}));
    EXPECT_EQ(effects.log.count("settings: acknowledgements window opened"), 1);
    int windows = 0;
    for (QWidget* w : QApplication::topLevelWidgets())
        windows += qobject_cast<AcknowledgementsWindowController*>(w) && w->isVisible();
    EXPECT_EQ(windows, 1);

    // Closed, then viewed again: a fresh window, logged again.
    window->close();
    const Effects again = run([&] { page->rowButton("Acknowledgements")->click(); });
    EXPECT_TRUE(page->acknowledgementsController()->isVisible());
    EXPECT_EQ(again.log.count("settings: acknowledgements window opened"), 1);
}

} // namespace
