#pragma once

#include "recaps/MilestoneStore.h"

#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class Appearance;
class BrandButton;
class BrandLabel;

// The popover's pending-milestone banner: the oldest milestone waiting in the store, as its kicker
// and its verdict (one line, cut with "…"), with a share and a dismiss button. It changes only when
// `refreshFromStore` runs (its host's render, or its own dismiss); its width is its host's.
class AchievementBanner final : public QWidget {
    Q_OBJECT
public:
    // `appearance` answers reduce transparency once, here (none: the shared one).
    explicit AchievementBanner(MilestoneStore& store, std::shared_ptr<Appearance> appearance = nullptr,
                               QWidget* parent = nullptr);

    // Shows the first pending milestone, or hides the banner when none is pending (an unreadable
    // queue reads as none).
    void refreshFromStore();

    // The milestone shown and the share button, its anchor; the banner changes nothing itself.
    std::function<void(const PendingMilestone& milestone, QWidget* anchor)> onShareRequested;
    const std::optional<PendingMilestone>& currentMilestone() const { return currentMilestone_; }

    BrandLabel* kickerLabel() const { return kickerLabel_; }
    BrandLabel* verdictLabel() const { return verdictLabel_; }
    BrandButton* shareButton() const { return shareButton_; }
    BrandButton* closeButton() const { return closeButton_; }

    // Kicker and verdict sizes per text size (default, larger, largest).
    static double kickerSize();
    static double verdictSize();

public slots:
    void shareTapped();
    void closeTapped();

private:
    MilestoneStore& store_;
    std::optional<PendingMilestone> currentMilestone_;
    BrandLabel* kickerLabel_ = nullptr;
    BrandLabel* verdictLabel_ = nullptr;
    BrandButton* shareButton_ = nullptr;
    BrandButton* closeButton_ = nullptr;
};
