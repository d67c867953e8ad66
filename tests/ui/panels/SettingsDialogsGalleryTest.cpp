// Pictures of the account dialogs, the type-to-confirm dialogs, the alerts and the danger zone,
// light, dark, at the largest text and with increased contrast, under build/ui-gallery/settings/.
#include "SettingsTestSupport.h"

#include "ui/design/AppAppearance.h"
#include "ui/design/QuorrinBrand.h"
#include "ui/panels/AccessibilityPanelView.h"
#include "ui/panels/FeedbackPanelView.h"
#include "ui/panels/PanelDialog.h"

#include "Platform/foundation/NotificationCenter.h"
#include "services/AuthManager.h"
#include "telemetry/AppHealthTelemetry.h"

#include <QDialog>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>

using namespace settings_test;

namespace {

const QString area = QStringLiteral("settings");

class SettingsDialogsGallery : public SettingsFixture {
protected:
    // Runs `action` on a page in each variant; the dialog it opens is pictured as `name`.
    void dialogPictures(const QString& name, const std::function<void(SettingsPanelView&)>& action,
                        const QString& typed = {}) {
        for (const GalleryVariant& v : galleryVariants()) {
            applyGalleryVariant(v);
            int shown = 0;
            SettingsPanelView::Services s = services();
            s.account = &account; // the profile comes from the stand-in user
            s.runDialog = [&](QDialog& dialog) {
                ++shown;
                if (!typed.isEmpty())
                    QTest::keyClicks(dialog.findChild<QLineEdit*>(), typed);
                dialog.show();
                settleUi();
                const QSize hint = dialog.sizeHint();
                EXPECT_GE(dialog.width(), hint.width()) << name.toStdString();
                saveGallery(&dialog, area, name + QLatin1Char('-') + QLatin1String(v.suffix));
                return int(QDialog::Rejected);
            };
            build(std::move(s));
            action(*page);
            EXPECT_EQ(shown, 1) << name.toStdString();
        }
        resetUiSettings();
    }

    AppHealthTelemetry health;
    AuthManager account{[&] {
        AuthManager::Dependencies d;
        d.analytics = analytics.get();
        d.health = &health;
        return d;
    }()};
};

TEST_F(SettingsDialogsGallery, SavesEachDialogAlertAndTheCard) {
    sessionHeld = true;
    user = person(false);
    user->firstName = QStringLiteral("Ana");
    user->lastName = QStringLiteral("Lovelace");
    dialogPictures("dialog-edit-profile", [](SettingsPanelView& p) { p.editProfileTapped(); });
    dialogPictures("dialog-change-password", [](SettingsPanelView& p) { p.changePasswordTapped(); });
    dialogPictures("dialog-clear-data", [](SettingsPanelView& p) { p.clearDataPressed(); });
    dialogPictures(
        "dialog-clear-data-typed", [](SettingsPanelView& p) { p.clearDataPressed(); }, "CLEAR");
    dialogPictures("dialog-forget", [](SettingsPanelView& p) { p.forgetEverythingPressed(); });
    dialogPictures("dialog-uninstall", [](SettingsPanelView& p) { p.uninstallPressed(); });

    const struct {
        const char* name;
        QString title, text;
        QStringList buttons;
    } alerts[] = {
        {"alert-profile-updated", "Profile updated", "Your Pondrel profile has been saved.", {}},
        {"alert-password-failed", "Password change failed", "Current password is incorrect", {}},
        {"alert-data-cleared",
         "Data cleared.",
         "Your captured prompts and analyses are gone. Your account and settings are unchanged.",
         {}},
        {"alert-clear-left",
         SettingsPanelView::clearDataSummary({"the captured prompts", "the daily analyses"}).first,
         SettingsPanelView::clearDataSummary({"the captured prompts", "the daily analyses"}).second,
         {}},
        {"alert-forget-left",
         SettingsPanelView::forgetSummary({"this computer's sign-in in the keyring"}).first,
         SettingsPanelView::forgetSummary({"this computer's sign-in in the keyring"}).second,
         {}},
        {"alert-forget-unfinished",
         SettingsPanelView::forgetSummary({}, QString("Keychain rejected the new database encryption key"))
             .first,
         SettingsPanelView::forgetSummary({}, QString("Keychain rejected the new database encryption key"))
             .second,
         {}},
        {"alert-uninstalled",
         SettingsPanelView::uninstallSummary({}, std::nullopt).first,
         SettingsPanelView::uninstallSummary({}, std::nullopt).second,
         {"Open Accessibility Settings", "Quit"}},
        {"alert-uninstall-left",
         SettingsPanelView::uninstallSummary({"/home/ana/.velmor-coach/data.db"}, QString("/opt/pondrel/bin"))
             .first,
         SettingsPanelView::uninstallSummary({"/home/ana/.velmor-coach/data.db"}, QString("/opt/pondrel/bin"))
             .second,
         {"Open Accessibility Settings", "Quit"}},
    };
    for (const auto& a : alerts)
        saveGalleryVariants(
            [&] { return SettingsPanelView::makeAlertBox(a.title, a.text, a.buttons, false); }, area, a.name);

    std::unique_ptr<SettingsPanelView> owner;
    saveGalleryVariants(
        [&]() -> std::unique_ptr<QWidget> {
            owner = std::make_unique<SettingsPanelView>(services());
            auto frame = std::make_unique<QWidget>();
            setAdaptiveColors(frame.get(), QuorrinBrand::gray50(), std::nullopt);
            auto* layout = new QVBoxLayout(frame.get());
            layout->setContentsMargins(20, 16, 20, 16);
            layout->addWidget(owner->dangerZone());
            frame->adjustSize();
            return frame;
        },
        area, "danger-zone");
}

TEST_F(SettingsDialogsGallery, SavesTheAccessibilityAndFeedbackPages) {
    const auto onBackground = [](QWidget* view, QSize size) {
        auto frame = std::make_unique<QWidget>();
        setAdaptiveColors(frame.get(), QuorrinBrand::gray50(), std::nullopt);
        auto* layout = new QVBoxLayout(frame.get());
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(view);
        frame->resize(size);
        return frame;
    };
    saveGalleryVariants(
        [&] {
            return onBackground(new AccessibilityPanelView([](const QUrl&) { return true; }), {400, 520});
        },
        area, "accessibility-page", galleryVariantsWithDarkContrast()); // its descriptions darken
    saveGalleryVariants(
        [&] {
            auto* panel = new FeedbackPanelView(
                [](FeedbackClient::Kind, std::optional<int>, const std::optional<QString>&) {});
            panel->starTapped(4);
            return onBackground(panel, {600, 820});
        },
        area, "feedback-page");
    saveGalleryVariants(
        [&] {
            // An idea: no rating card.
            auto* panel = new FeedbackPanelView(
                [](FeedbackClient::Kind, std::optional<int>, const std::optional<QString>&) {});
            panel->segmented()->segmentButtons()[1]->click();
            return onBackground(panel, {600, 820});
        },
        area, "feedback-page-empty");
}

} // namespace
