#pragma once

#include "ui/design/FocusableWidget.h"

#include <QString>

#include <functional>
#include <optional>

class AILabelPill;
class BrandLabel;
class Database;

// The popover's "WHAT WE SEE" tile: the featured measure's narrative, the AI pill beside the eyebrow
// and a chevron. A click anywhere on it, Return, Enter or Space while it has focus, or an
// accessibility press hands the featured measure to `onTap`. When there is too little history it has
// nothing to show and its host hides it.
class WhatWeSeeTeaserView final : public FocusableWidget {
    Q_OBJECT
public:
    static constexpr int tileWidth = 320;

    explicit WhatWeSeeTeaserView(QWidget* parent = nullptr); // the application's store
    explicit WhatWeSeeTeaserView(Database& store, QWidget* parent = nullptr);

    // Reads the featured measure; true when there is one to show. With none the key is cleared and
    // the texts keep what they showed.
    bool renderFeatured();

    std::function<void(const QString& dimensionKey)> onTap;
    const std::optional<QString>& currentDimensionKey() const { return currentDimensionKey_; }

    // "What we see today: " and the narrative, as read now.
    QString accessibilityLabel() const;
    // Like a click; false (and nothing happens) while no measure is featured.
    bool accessibilityPerformPress() override;

    BrandLabel* eyebrow() const { return eyebrow_; }
    AILabelPill* aiPill() const { return aiPill_; }
    BrandLabel* narrativeLabel() const { return narrativeLabel_; }
    BrandLabel* chevron() const { return chevron_; }

protected:
    void mousePressEvent(QMouseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void build();
    void placePill();

    Database& store_;
    BrandLabel* eyebrow_ = nullptr;
    AILabelPill* aiPill_ = nullptr;
    BrandLabel* narrativeLabel_ = nullptr;
    BrandLabel* chevron_ = nullptr;
    QWidget* pillSlot_ = nullptr;
    bool pillBesideEyebrow_ = true;
    std::optional<QString> currentDimensionKey_;
};
