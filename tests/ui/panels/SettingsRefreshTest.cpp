#include "SettingsTestSupport.h"

#include "ui/design/InsetLineEdit.h"
#include "ui/panels/AccessibilityPanelView.h"
#include "ui/panels/HotkeyRecorderControl.h"
#include "ui/panels/SettingsPage.h"

#include "Platform/foundation/NotificationCenter.h"
#include "Platform/hotkeys/testing/FakeGlobalHotKeys.h"
#include "core/HotkeyManager.h"
#include "services/AuthManager.h"

#include <QTest>

using namespace settings_test;

namespace {

class SettingsRefresh : public SettingsFixture {
protected:
    QString accessibilityValue() {
        // The old row goes one turn later.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        const auto rows = laidOut(page->accessibilityDisclosureContainer());
        if (rows.size() != 1)
            return QStringLiteral("%1 rows").arg(rows.size());
        return rows[0]->findChild<BrandLabel*>(QStringLiteral("disclosureValue"))->text();
    }
};

// The stored voice is selected with its sample; an unknown or missing one reads as Socratic and
// stays as it is.
TEST_F(SettingsRefresh, TheVoiceIsReadAgainOnEachRefresh) {
    build();
    const struct {
        std::optional<QString> stored;
        int index;
        QString title;
        QString sample;
    } cases[] = {
        {QStringLiteral("minimal"), 3, "Minimal", "Ask for a source on the next prompt."},
        {QStringLiteral("Direct"), 0, "Socratic",
         "What would have changed if you'd asked what you were missing before committing?"},
        {std::nullopt, 0, "Socratic",
         "What would have changed if you'd asked what you were missing before committing?"},
        {QStringLiteral("analytical"), 2, "Analytical",
         "Information management dropped from 4 to 3 today \u2014 two prompts accepted model claims without "
         "a "
         "source. Trade-off: speed vs. verifiability."},
    };
    for (const auto& c : cases) {
        if (c.stored)
            UserDefaults::standard().set(QStringLiteral("coachingVoice"), *c.stored);
        else
            UserDefaults::standard().remove(QStringLiteral("coachingVoice"));
        page->refresh();
        EXPECT_EQ(page->voicePopup()->selectedIndex(), c.index);
        EXPECT_EQ(page->voicePopup()->title(), c.title);
        EXPECT_EQ(page->voicePreview()->text(), c.sample);
        EXPECT_EQ(UserDefaults::standard().stringForKey(QStringLiteral("coachingVoice")), c.stored);
    }
}

TEST_F(SettingsRefresh, TheShareNameIsReadAgainOnEachRefresh) {
    build();
    Config::shared().setShareDisplayName(QStringLiteral("Ana"));
    page->refresh();
    EXPECT_EQ(page->shareDisplayNameField()->text(), "Ana");
    Config::shared().setShareDisplayName(std::nullopt);
    page->refresh();
    EXPECT_EQ(page->shareDisplayNameField()->text(), "");
    EXPECT_EQ(page->shareDisplayNameField()->placeholderText(), "Anonymous");
}

// The mode shows only paused or not: an hour's pause reads "Pause 15 min" until it runs out.
TEST_F(SettingsRefresh, ThePauseShowsPausedOrCapturing) {
    pause.pause(PauseDuration::oneHour, clock.now());
    build();
    EXPECT_EQ(page->pausePopup()->title(), "Pause 15 min");
    clock.advance(1800);
    page->refresh();
    EXPECT_EQ(page->pausePopup()->title(), "Pause 15 min");
    clock.advance(1801);
    page->refresh();
    EXPECT_EQ(page->pausePopup()->selectedIndex(), 0);
    EXPECT_EQ(page->pausePopup()->title(), "Capturing");
}

// The three notices reach a page on screen; once the page is gone they reach nothing.
TEST_F(SettingsRefresh, ObserversFollowThePageAndStopWithIt) {
    build();
    EXPECT_EQ(accessibilityValue(), "System");
    Config::shared().setTextScaleOverride(Config::TextScaleOverride::larger);
    EXPECT_EQ(accessibilityValue(), "System"); // no notice yet
    NotificationCenter::shared().post(AccessibilityPanelView::summaryDidChange);
    EXPECT_EQ(accessibilityValue(), "Custom");
    Config::shared().setTextScaleOverride(Config::TextScaleOverride::default_);
    UserDefaults::standard().set(QStringLiteral("a11y.announcementsEnabled"), false);
    NotificationCenter::shared().post(AccessibilityPanelView::summaryDidChange);
    EXPECT_EQ(accessibilityValue(), "Custom");
    UserDefaults::standard().remove(QStringLiteral("a11y.announcementsEnabled"));
    page->refresh();
    EXPECT_EQ(accessibilityValue(), "System");

    // A registration that failed marks the chord taken; a later success clears it.
    FakeGlobalHotKeys keys;
    Config defaults{Config::Values::compiledDefaults()};
    {
        HotkeyManager manager(&keys, &defaults);
        keys.nextStatus = GlobalHotKeys::Status::Taken;
        manager.install();
        ASSERT_TRUE(HotkeyManager::registrationFailed());
        EXPECT_EQ(page->hotkeyRecorder()->label()->text(), "Ctrl+Shift+M \u2014 taken");
        keys.nextStatus = GlobalHotKeys::Status::Registered;
        manager.install();
        EXPECT_EQ(page->hotkeyRecorder()->label()->text(), "Ctrl+Shift+M");
    }

    sessionHeld = true;
    user = person(true);
    NotificationCenter::shared().post(desktopAuthStateChanged);
    EXPECT_EQ(page->accountLabel()->text(), "ana@example.com");

    page.reset();
    NotificationCenter::shared().post(AccessibilityPanelView::summaryDidChange);
    NotificationCenter::shared().post(desktopAuthStateChanged);
    NotificationCenter::shared().post(HotkeyManager::hotkeyRegistrationDidChange);
    settle();
}

// The accessibility row leads to the host's accessibility page; its tooltip says what is read.
TEST_F(SettingsRefresh, TheAccessibilityRowCallsTheHost) {
    build();
    int tapped = 0;
    page->onAccessibilityTapped = [&] { ++tapped; };
    QWidget* row = laidOut(page->accessibilityDisclosureContainer()).at(0);
    EXPECT_EQ(row->cursor().shape(), Qt::PointingHandCursor);
    QTest::mouseClick(row, Qt::LeftButton, {}, QPoint(40, 10));
    EXPECT_EQ(tapped, 1);
    const QStringList tip = row->toolTip().split('\n');
    ASSERT_EQ(tip.size(), 11);
    EXPECT_EQ(tip[0], "With accessibility enabled, Quorrin reads:");
    EXPECT_EQ(tip[4], "");
    EXPECT_TRUE(tip[10].startsWith("Before any text leaves your computer, it's redacted on-device"));
    EXPECT_TRUE(tip[10].endsWith("Turn it off anytime in your desktop's accessibility settings."));
    // A row rebuilt under the press does not take the page down with it.
    page->onAccessibilityTapped = [&] {
        ++tapped;
        NotificationCenter::shared().post(AccessibilityPanelView::summaryDidChange);
    };
    QTest::mouseClick(laidOut(page->accessibilityDisclosureContainer()).at(0), Qt::LeftButton, {},
                      QPoint(40, 10));
    EXPECT_EQ(tapped, 2);
    EXPECT_EQ(accessibilityValue(), "System");
}

// The main window's page: one view, refreshed on every visit, its link to the accessibility page
// the window's callback at the moment of the press.
TEST_F(SettingsRefresh, ThePageRefreshesOnEveryVisit) {
    std::unique_ptr<MainWindowPage> settingsPage = makeSettingsPage(services());
    QWidget* view = settingsPage->view();
    ASSERT_TRUE(qobject_cast<SettingsPanelView*>(view));
    EXPECT_EQ(settingsPage->view(), view);
    auto* panel = static_cast<SettingsPanelView*>(view);
    panel->show();
    UserDefaults::standard().set(QStringLiteral("coachingVoice"), QStringLiteral("direct"));
    settingsPage->visit("2026-06-18", "2026-06-14");
    EXPECT_EQ(panel->voicePopup()->title(), "Direct");
    UserDefaults::standard().set(QStringLiteral("coachingVoice"), QStringLiteral("minimal"));
    settingsPage->visit("2026-06-18", "2026-06-14");
    EXPECT_EQ(panel->voicePopup()->title(), "Minimal");

    int tapped = 0;
    settingsPage->onAccessibilityTapped = [&] { ++tapped; };
    QTest::mouseClick(laidOut(panel->accessibilityDisclosureContainer()).at(0), Qt::LeftButton, {},
                      QPoint(40, 10));
    EXPECT_EQ(tapped, 1);
    // A view the window kept after the page went calls nothing.
    QWidget host;
    view->setParent(&host);
    settingsPage.reset();
    QTest::mouseClick(laidOut(panel->accessibilityDisclosureContainer()).at(0), Qt::LeftButton, {},
                      QPoint(40, 10));
    EXPECT_EQ(tapped, 1);
}

} // namespace
