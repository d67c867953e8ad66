// The accessibility page: what each control stores and posts, the summary the settings row shows,
// and the contrast choice over the system's.
#include "SettingsTestSupport.h"

#include "ui/design/QuorrinBrand.h"

#include "ui/panels/AccessibilityPanelView.h"

#include "Platform/appearance/testing/FakeAppearance.h"
#include "Platform/foundation/NotificationCenter.h"
#include "Platform/workspace/Workspace.h"
#include "core/AppAccessibility.h"

#include <QMenu>
#include <QTest>

using namespace settings_test;

namespace {

UserDefaults& prefs() {
    return UserDefaults::standard();
}

void pick(BrandDropdown* dropdown, int index) {
    ASSERT_TRUE(dropdown->accessibilityPerformPress());
    QMenu* menu = dropdown->openMenu();
    ASSERT_TRUE(menu);
    menu->actions().at(index)->trigger();
    menu->close();
}

class AccessibilityPanel : public UiTest {
protected:
    AccessibilityPanel() {
        for (const QString& name : {AppAccessibility::didChange(), AccessibilityPanelView::summaryDidChange})
            tokens.push_back(
                NotificationCenter::shared().addObserver(name, [this, name](const Notification&) {
                    posted << (name == AppAccessibility::didChange() ? "didChange" : "summary");
                }));
    }
    ~AccessibilityPanel() override {
        for (quint64 t : tokens)
            NotificationCenter::shared().removeObserver(t);
    }
    AccessibilityPanelView& make() {
        panel = std::make_unique<AccessibilityPanelView>([this](const QUrl& url) {
            opened.push_back(url);
            return openResult;
        });
        panel->show();
        settle();
        return *panel;
    }
    TempRoot root;
    std::vector<quint64> tokens;
    QStringList posted;
    std::vector<QUrl> opened;
    bool openResult = true;
    std::unique_ptr<AccessibilityPanelView> panel;
};

TEST_F(AccessibilityPanel, AFreshInstallFollowsTheSystem) {
    make();
    for (BrandDropdown* popup : {panel->motionPopup(), panel->contrastPopup(), panel->textSizePopup()})
        EXPECT_EQ(popup->selectedIndex(), 0);
    EXPECT_EQ(panel->textSizePopup()->title(), "Default");
    EXPECT_TRUE(panel->announcementsSwitch()->isOn());
    EXPECT_EQ(AccessibilityPanelView::currentSummary(), "System");
    QStringList eyebrows;
    for (QWidget* card : panel->findChildren<QWidget*>("card"))
        eyebrows << card->property("eyebrow").toString();
    EXPECT_EQ(eyebrows, (QStringList{"DISPLAY", "SCREEN READER"}));
    EXPECT_EQ(panel->settingsLink()->text(), "Open Accessibility Settings…");
    EXPECT_EQ(panel->settingsLink()->accessibleName(), "Open the desktop's accessibility settings");
    EXPECT_EQ(panel->motionPopup()->accessibleName(), "Reduce motion");
}

// Each pick stores its raw value and posts both notices (a repeated pick too); the switch only
// stores and posts the summary's.
TEST_F(AccessibilityPanel, EachControlStoresAndNotices) {
    make();
    const struct {
        const char* name;
        std::function<void()> act;
        const char* key;
        QVariant stored;
        QStringList notices;
        QString summary;
    } steps[] = {
        {"motion off",
         [&] { pick(panel->motionPopup(), 2); },
         "a11y.reduceMotionOverride",
         "alwaysOff",
         {"didChange", "summary"},
         "Custom"},
        {"motion off again",
         [&] { pick(panel->motionPopup(), 2); },
         "a11y.reduceMotionOverride",
         "alwaysOff",
         {"didChange", "summary"},
         "Custom"},
        {"motion system",
         [&] { pick(panel->motionPopup(), 0); },
         "a11y.reduceMotionOverride",
         "system",
         {"didChange", "summary"},
         "System"},
        {"contrast on",
         [&] { pick(panel->contrastPopup(), 1); },
         "a11y.increaseContrastOverride",
         "alwaysOn",
         {"didChange", "summary"},
         "Custom"},
        {"contrast system",
         [&] { pick(panel->contrastPopup(), 0); },
         "a11y.increaseContrastOverride",
         "system",
         {"didChange", "summary"},
         "System"},
        {"largest",
         [&] { pick(panel->textSizePopup(), 2); },
         "a11y.textScaleOverride",
         "largest",
         {"didChange", "summary"},
         "Custom"},
        {"default size",
         [&] { pick(panel->textSizePopup(), 0); },
         "a11y.textScaleOverride",
         "default",
         {"didChange", "summary"},
         "System"},
        {"announcements off",
         [&] { QTest::mouseClick(panel->announcementsSwitch(), Qt::LeftButton); },
         "a11y.announcementsEnabled",
         false,
         {"summary"},
         "Custom"},
        {"announcements on",
         [&] { QTest::mouseClick(panel->announcementsSwitch(), Qt::LeftButton); },
         "a11y.announcementsEnabled",
         true,
         {"summary"},
         "System"},
    };
    for (const auto& step : steps) {
        posted.clear();
        step.act();
        settle();
        EXPECT_EQ(prefs().object(step.key), step.stored) << step.name;
        EXPECT_EQ(posted, step.notices) << step.name;
        EXPECT_EQ(AccessibilityPanelView::currentSummary(), step.summary) << step.name;
    }
}

// Stored values show at build; "Off" for contrast beats a system that raises it.
TEST_F(AccessibilityPanel, StoredChoicesShowAndTheContrastOverrideWins) {
    uiAppearance().setIncreaseContrast(true);
    const auto descriptionColor = [&] { return panel->findChildren<BrandLabel*>("rowDescription").first(); };
    make();
    EXPECT_EQ(descriptionColor()->runs().front().color, QuorrinBrand::textOnLight())
        << "the system's contrast";
    prefs().set("a11y.increaseContrastOverride", "alwaysOff");
    prefs().set("a11y.textScaleOverride", "largest");
    prefs().set("a11y.announcementsEnabled", false);
    make();
    EXPECT_EQ(panel->contrastPopup()->title(), "Off");
    EXPECT_EQ(panel->textSizePopup()->title(), "Largest");
    EXPECT_FALSE(panel->announcementsSwitch()->isOn());
    EXPECT_EQ(descriptionColor()->runs().front().color, QuorrinBrand::textMuted());
    EXPECT_NEAR(pixelSize(descriptionColor()->runs().front().font), 13 * 1.3, 0.2);
    prefs().set("a11y.increaseContrastOverride", "bogus");
    EXPECT_EQ(AccessibilityPanelView::currentSummary(), "Custom") << "larger text and no announcements";
}

TEST_F(AccessibilityPanel, BackAndTheSettingsLink) {
    make();
    int backs = 0;
    panel->backButton()->click(); // nothing set: nothing happens
    panel->onBack = [&] { ++backs; };
    panel->backButton()->click();
    EXPECT_EQ(backs, 1);
    const qsizetype logAt = StoreFixtures::logSize();
    panel->settingsLink()->click();
    openResult = false;
    panel->settingsLink()->click();
    EXPECT_EQ(opened, (std::vector<QUrl>{QUrl(Workspace::accessibilitySettingsURL),
                                         QUrl(Workspace::accessibilitySettingsURL)}));
    EXPECT_EQ(StoreFixtures::logSince(logAt).count("accessibility settings could not be opened"), 1);
}

} // namespace
