#pragma once

#include <QString>
#include <QUrl>
#include <QWidget>

#include <functional>

class BrandButton;
class BrandDropdown;
class BrandSwitch;

// The accessibility page below Settings: this application's own reduce-motion, contrast and
// text-size choices, the announcements switch, and a link to the desktop's accessibility settings.
// It reads the stored choices once when it is built; its fonts stay as they were then. It also
// publishes a one-word summary that the settings page's row shows. Main thread only.
class AccessibilityPanelView final : public QWidget {
    Q_OBJECT
public:
    static inline const QString summaryDidChange = QStringLiteral("VelmorAccessibilityPanelSummaryDidChange");

    // "System" while the motion and contrast overrides follow the system, the text size is the
    // default and announcements are on; "Custom" otherwise. Read afresh from the preferences.
    static QString currentSummary();

    // `openURL` opens the desktop's settings (Workspace::current()->open when empty).
    explicit AccessibilityPanelView(std::function<bool(const QUrl&)> openURL = {}, QWidget* parent = nullptr);

    // The back button's target; set by the host.
    std::function<void()> onBack;

    BrandDropdown* motionPopup() const { return motionPopup_; }
    BrandDropdown* contrastPopup() const { return contrastPopup_; }
    BrandDropdown* textSizePopup() const { return textSizePopup_; }
    BrandSwitch* announcementsSwitch() const { return announcementsSwitch_; }
    BrandButton* backButton() const { return backButton_; }
    BrandButton* settingsLink() const { return settingsLink_; }

    void announcementsToggled();
    void backTapped();
    void openSystemSettings();

private:
    QWidget* card(const QString& eyebrow, const std::vector<QWidget*>& items);
    QWidget* labeledRow(const QString& name, const QString& description, QWidget* control);
    QWidget* separator();
    void refreshFromConfig();

    std::function<bool(const QUrl&)> openURL_;
    BrandDropdown* motionPopup_ = nullptr;
    BrandDropdown* contrastPopup_ = nullptr;
    BrandDropdown* textSizePopup_ = nullptr;
    BrandSwitch* announcementsSwitch_ = nullptr;
    BrandButton* backButton_ = nullptr;
    BrandButton* settingsLink_ = nullptr;
};
