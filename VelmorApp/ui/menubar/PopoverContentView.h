#pragma once

#include "ui/menubar/PopoverContent.h"
#include "ui/mentor/FirstFiveRewritesCard.h"

#include "services/AccountRecords.h"

#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class Accessibility;
class AchievementBanner;
class Appearance;
class ArrangedStack;
class BrandButton;
class BrandLabel;
class DailyTileCard;
class Database;
class MeasureDetailPanelView;
class MilestoneStore;
class QLabel;
class QScrollArea;
class TileDetailPopup;
class WhatWeSeeTeaserView;
class Workspace;

// The tray popover's content, 360 x 600: the accessibility and milestone banners, the greeting,
// today's wall, the "what we see" teaser, the first-five card, and a footer that opens the main
// window; a second page, one measure in detail, takes the column's place when the teaser is tapped.
// Built once; `render` refreshes every part from its own source. Everything it cannot do itself
// goes to the callbacks its controller sets. Main thread.
class PopoverContentView final : public QWidget, public PopoverContent {
    Q_OBJECT
public:
    // Where the parts read; an empty one is the application's own.
    struct Dependencies {
        Database* store = nullptr;            // Database::shared()
        MilestoneStore* milestones = nullptr; // MilestoneStore::shared()
        // The signed-in user (the shell passes the account client's); none: the greeting has no name.
        std::function<std::optional<AuthUser>()> currentUser;
        std::shared_ptr<Accessibility> accessibility;  // Accessibility::current(): the banner's tap
        std::shared_ptr<Workspace> workspace;          // Workspace::current(): the settings it opens
        std::shared_ptr<Appearance> appearance;        // Appearance::shared(): reduce transparency
        FirstFiveRewritesCard::Dependencies firstFive; // its store defaults to `store`
        // After a tap that finds the accessibility bus on: offers the Chromium-family launchers'
        // override when a browser in use shows no page; true when it offered. None: nothing more.
        std::function<bool()> offerChromiumLaunchers;
    };

    static constexpr int contentWidth = 360;
    static constexpr int contentHeight = 600;
    static constexpr int columnWidth = 320;

    explicit PopoverContentView(QWidget* parent = nullptr);
    explicit PopoverContentView(Dependencies dependencies, QWidget* parent = nullptr);
    ~PopoverContentView() override;

    // "Hello Ada, how are you thinking today?": the trimmed first name, else the display name's first
    // word, else no name.
    static QString heroGreeting(const std::optional<QString>& firstName,
                                const std::optional<QString>& displayName);

    QWidget* widget() override { return this; }
    void render() override;
    void refreshTiles() override;
    void setAccessibilityBannerVisible(bool visible) override;
    void refreshAchievements() override;

    void handleOpenWindowTap();
    // Asks for accessibility (which turns the bus on); still without it, opens the desktop's
    // accessibility settings.
    void handleAXBannerTap();

    BrandLabel* heroLabel() const { return heroLabel_; }
    DailyTileCard* measuresPanel() const { return measuresPanel_; }
    TileDetailPopup* tileDetailPopover() const { return tileDetailPopover_; }
    BrandButton* axBanner() const { return axBanner_; }
    BrandLabel* axBannerTitle() const { return axBannerTitle_; }
    AchievementBanner* achievementBanner() const { return achievementBanner_; }
    MeasureDetailPanelView* measureDetailPanel() const { return measureDetailPanel_; }
    WhatWeSeeTeaserView* whatWeSeeTeaser() const { return whatWeSeeTeaser_; }
    FirstFiveRewritesCard* firstFiveCard() const { return firstFiveCard_; }
    // The main column (in a scroll area of its own: the largest text can make it taller than 600).
    QWidget* mainStack() const { return mainStack_; }
    QScrollArea* columnScrollArea() const { return columnScroll_; }
    ArrangedStack* arranged() const { return arranged_; }
    QWidget* separator() const { return separator_; }
    QWidget* footer() const { return footer_; }
    QLabel* wordmark() const { return wordmark_; }
    BrandButton* openButton() const { return openButton_; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void build();
    QWidget* buildFooter();
    void showMeasure(const QString& dimensionKey);
    void showMainColumn();
    void handleMeasureExampleRequest(const QString& dimensionKey);
    void askForSize();

    Dependencies deps_;
    QScrollArea* columnScroll_ = nullptr;
    QWidget* mainStack_ = nullptr;
    ArrangedStack* arranged_ = nullptr;
    BrandButton* axBanner_ = nullptr;
    BrandLabel* axBannerTitle_ = nullptr;
    AchievementBanner* achievementBanner_ = nullptr;
    BrandLabel* heroLabel_ = nullptr;
    DailyTileCard* measuresPanel_ = nullptr;
    TileDetailPopup* tileDetailPopover_ = nullptr;
    WhatWeSeeTeaserView* whatWeSeeTeaser_ = nullptr;
    FirstFiveRewritesCard* firstFiveCard_ = nullptr;
    QWidget* separator_ = nullptr;
    QWidget* footer_ = nullptr;
    QLabel* wordmark_ = nullptr;
    BrandButton* openButton_ = nullptr;
    MeasureDetailPanelView* measureDetailPanel_ = nullptr;
};
