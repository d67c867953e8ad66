#pragma once

// The settings page over collaborators of the test's own: a store file in a temporary folder, a
// manual clock, a configured analytics facade over a recording client, an in-memory clipboard, and
// updater, opener, quit and alert stand-ins that write down what they were asked.
#include "ui/design/BrandButton.h"
#include "ui/design/BrandControls.h"
#include "ui/design/BrandLabel.h"
#include "ui/panels/SettingsPanelView.h"

#include "Platform/analytics/testing/RecordingAnalyticsClient.h"
#include "Platform/foundation/UserDefaults.h"
#include "Platform/foundation/testing/ManualClock.h"
#include "Platform/input/testing/FakePasteboard.h"
#include "core/Analytics.h"
#include "core/Config.h"
#include "store/Database.h"
#include "store/StoreFixtures.h"
#include "support/TempRoot.h"
#include "support/UiTestSupport.h"
#include "telemetry/Funnel.h"
#include "transcript/CapturePauseManager.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QLayout>
#include <QScreen>
#include <QStringList>

#include <memory>
#include <optional>
#include <vector>

namespace settings_test {

inline double pixelSize(const QFont& font) {
    return font.pointSizeF() * QGuiApplication::primaryScreen()->logicalDotsPerInch() / 72.0;
}

// The widgets of a layout, in order.
inline std::vector<QWidget*> laidOut(const QWidget* owner) {
    std::vector<QWidget*> widgets;
    if (QLayout* layout = owner ? owner->layout() : nullptr)
        for (int i = 0; i < layout->count(); ++i)
            if (QWidget* w = layout->itemAt(i)->widget())
                widgets.push_back(w);
    return widgets;
}

// The name label's text of a row ("settingsRow" or "disclosureRow"), or the kind of a divider,
// status line or helper.
inline QString describe(const QWidget* item) {
    const QString kind = item->objectName();
    if (kind == QLatin1String("settingsRow") || kind == QLatin1String("disclosureRow"))
        if (const auto* name = item->findChild<BrandLabel*>(QStringLiteral("rowName")))
            return name->text();
    return QLatin1Char('<') + kind + QLatin1Char('>');
}

class SettingsFixture : public UiTest {
protected:
    SettingsFixture() {
        store.open();
        analytics->configureIfConsented();
        previousFunnel = Funnel::setEnvironment({&UserDefaults::standard(), analytics.get()});
    }
    ~SettingsFixture() override {
        page.reset();
        analytics->waitUntilIdle();
        Funnel::setEnvironment(previousFunnel);
    }

    static Config::Values configured(bool promptWidget = true) {
        Config::Values values = Config::Values::compiledDefaults();
        values.analyticsProjectKey = QStringLiteral("phc_test");
        values.analyticsHost = QStringLiteral("https://insights.invalid");
        values.promptWidgetEnabled = promptWidget;
        return values;
    }

    SettingsPanelView::Services services() {
        SettingsPanelView::Services s;
        s.checkForUpdates = [this] { calls << QStringLiteral("checkForUpdates"); };
        s.autoInstallEnabled = [this] { return autoInstall; };
        s.setAutoInstallEnabled = [this](bool on) { calls << QStringLiteral("autoInstall=%1").arg(on); };
        s.betaChannelEnabled = [this] { return beta; };
        s.setBetaChannelEnabled = [this](bool on) { calls << QStringLiteral("beta=%1").arg(on); };
        s.currentVersionDisplay = [this] { return version; };
        s.quit = [this] { calls << QStringLiteral("quit"); };
        s.openURL = [this](const QUrl& url) {
            opened.push_back(url);
            return openSucceeds;
        };
        s.isSignedIn = [this] { return sessionHeld; };
        s.user = [this] { return user; };
        s.startGoogleConsentSync = [this] { calls << QStringLiteral("consentSync"); };
        s.store = &store;
        s.now = [this] { return clock.now(); };
        s.config = &config;
        s.analytics = analytics.get();
        s.capturePause = &pause;
        s.pasteboard = &pasteboard;
        s.alert = [this](const QString& title, const QString& text) {
            alerts << title + QLatin1Char('|') + text;
        };
        return s;
    }

    SettingsPanelView& build(std::optional<SettingsPanelView::Services> with = std::nullopt) {
        page.reset();
        page = std::make_unique<SettingsPanelView>(with ? std::move(*with) : services());
        page->resize(680, 900);
        page->show();
        settle();
        return *page;
    }

    // The page's cards, in order: the objects the column lays out.
    std::vector<QWidget*> cards() const { return laidOut(page->column()); }
    QWidget* card(const QString& eyebrow) const {
        for (QWidget* c : cards())
            if (c->property("eyebrow").toString() == eyebrow)
                return c;
        return nullptr;
    }
    // A card's body: rows, dividers and the helper, in order.
    QStringList body(const QString& eyebrow) const {
        QStringList items;
        if (QWidget* c = card(eyebrow))
            for (QWidget* item : laidOut(c->findChild<QWidget*>(QStringLiteral("cardBody"))))
                items << describe(item);
        return items;
    }
    QStringList captured() {
        analytics->waitUntilIdle();
        return analyticsClient->capturedEvents();
    }

    TempRoot root;
    ManualClock clock{QDateTime::fromString(QStringLiteral("2026-06-18T15:00:00.000Z"), Qt::ISODateWithMs)};
    Database store{root.path() + QStringLiteral("/store.db")};
    Config config{configured()};
    std::shared_ptr<RecordingAnalyticsClient> analyticsClient = std::make_shared<RecordingAnalyticsClient>();
    std::unique_ptr<Analytics> analytics = std::make_unique<Analytics>(analyticsClient, config);
    CapturePauseManager pause{UserDefaults::standard()};
    FakePasteboard pasteboard;
    Funnel::Environment previousFunnel;

    // What the stand-ins answer and record.
    bool autoInstall = true;
    bool beta = false;
    QString version = QStringLiteral("v1.4.2 (57)");
    bool openSucceeds = true;
    bool sessionHeld = false;
    std::optional<AuthUser> user;
    QStringList calls;
    std::vector<QUrl> opened;
    QStringList alerts;

    std::unique_ptr<SettingsPanelView> page;
};

inline AuthUser person(std::optional<bool> verified) {
    AuthUser u;
    u.id = QStringLiteral("u-1");
    u.email = QStringLiteral("ana@example.com");
    u.emailVerified = verified;
    return u;
}

} // namespace settings_test
