#pragma once

#include "recaps/MilestoneStore.h"

#include <QSize>

#include <functional>

class QWidget;

// The popover's view as its controller drives it: today's greeting, tiles, banners and cards. The
// content owns its widget (it may be the widget itself); the popover window only shows it, so the
// content must go before the window. Callbacks are set by the controller. Main thread.
class PopoverContent {
public:
    virtual ~PopoverContent() = default;

    virtual QWidget* widget() = 0;
    // Refreshes every part from its own source.
    virtual void render() = 0;
    // Redraws today's tiles only (the live refresh while the popover is shown).
    virtual void refreshTiles() = 0;
    // The banner shown while the accessibility bus is off.
    virtual void setAccessibilityBannerVisible(bool visible) = 0;
    // The achievement banner re-reads the milestone store (after a milestone was shared).
    virtual void refreshAchievements() {}

    std::function<void()> onOpenWindow;
    std::function<void(const QSize& size)> onResize;
    std::function<void()> onExpandRequested;
    std::function<void(QWidget* anchor)> onShareRequested;
    std::function<void(const PendingMilestone& milestone, QWidget* anchor)> onMilestoneShareRequested;
};
