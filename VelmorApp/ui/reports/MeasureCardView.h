#pragma once

#include "ui/design/BrandColor.h"
#include "ui/reports/MeasureGuideCatalog.h"

#include <QWidget>

#include <vector>

class BrandLabel;

// One card of the science deck: the guide's colour dot, name and place in the deck ("2 / 4"), its
// definition, why it matters, and the first three of its signals as a bulleted list with a hanging
// indent. A fixed-content view; the deck sets its width.
class MeasureCardView final : public QWidget {
    Q_OBJECT
public:
    static constexpr int shownSignals = 3;

    MeasureCardView(const MeasureGuideCatalog::Guide& guide, int index, int count, QWidget* parent = nullptr);

    BrandLabel* nameLabel() const { return name_; }
    BrandLabel* positionLabel() const { return position_; }
    // The signal rows' text labels, in order (the bullets stand beside them).
    const std::vector<BrandLabel*>& signalLabels() const { return signalLabels_; }

private:
    QWidget* signalList(const QStringList& signalTexts, const BrandColor& color);

    BrandLabel* name_ = nullptr;
    BrandLabel* position_ = nullptr;
    std::vector<BrandLabel*> signalLabels_;
};
