#include "TrendArrowsPanel.h"

#include "ui/design/AppAppearance.h"
#include "ui/design/BrandLabel.h"
#include "ui/design/Layer.h"
#include "ui/design/QuorrinBrand.h"
#include "ui/reports/MeasureRowTappableView.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QVBoxLayout>

#include <algorithm>

const std::vector<TrendArrowsPanel::DimRow>& TrendArrowsPanel::dims() {
    using namespace QuorrinBrand;
    static const std::vector<DimRow> rows{
        {QStringLiteral("information_management"), QStringLiteral("Information management"), purple()},
        {QStringLiteral("task_management"), QStringLiteral("Task management"), teal()},
        {QStringLiteral("breadth_of_approach"), QStringLiteral("Breadth of approach"), pink()},
        {QStringLiteral("quantitative"), QStringLiteral("Strategic quantitative reasoning"), coral()},
    };
    return rows;
}

TrendArrowsPanel::TrendArrowsPanel(QWidget* parent) : QWidget(parent) {
    using namespace QuorrinBrand;
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(6);
    eyebrow_ = new BrandLabel(QStringLiteral("YOUR FOUR MEASURES"), systemFont(scaled(11), 500), gray500());
    outer->addWidget(eyebrow_, 0, Qt::AlignLeft);
    auto* rowStack = new QVBoxLayout;
    rowStack->setSpacing(10);
    for (const DimRow& dim : dims()) {
        MeasureRowTappableView* row = makeRow(dim);
        rowStack->addWidget(row, 0, Qt::AlignLeft);
        rows_.push_back(row);
    }
    outer->addLayout(rowStack);
    outer->addStretch(1);
}

MeasureRowTappableView* TrendArrowsPanel::makeRow(const DimRow& dim) {
    using namespace QuorrinBrand;
    // The row outlives nothing it calls: it reaches the panel only while the panel is there.
    QPointer<TrendArrowsPanel> panel(this);
    auto* row = new MeasureRowTappableView(dim.key, [panel](const QString& key) {
        if (panel && panel->onMeasureTap)
            panel->onMeasureTap(key);
    });
    row->setFixedWidth(rowWidth);
    row->setToolTip(dim.label);

    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);

    auto* swatch = new QWidget;
    swatch->setFixedSize(6, 6);
    Layer::ensure(swatch)->setCornerRadius(3);
    Layer::ensure(swatch)->setBackgroundColor(dim.color.resolve(AppAppearance::effectiveAppearance(swatch)));
    layout->addWidget(swatch, 0, Qt::AlignVCenter);

    auto* name = new BrandLabel(dim.label, systemFont(scaled(13)), textOnLight());
    name->setFixedWidth(nameWidth);
    name->setToolTip(dim.label);
    layout->addWidget(name, 0, Qt::AlignVCenter);
    nameLabels_.insert(dim.key, name);

    layout->addStretch(1);

    auto* ribbon = new QWidget;
    auto* bars = new QHBoxLayout(ribbon);
    bars->setContentsMargins(0, 0, 0, 0);
    bars->setSpacing(3);
    for (int i = 0; i < barsPerRibbon; ++i) {
        auto* bar = new QWidget;
        bar->setFixedSize(7, 5);
        Layer::ensure(bar)->setCornerRadius(1.5);
        setAdaptiveColors(bar, gray100(), std::nullopt);
        bars->addWidget(bar, 0, Qt::AlignVCenter);
    }
    layout->addWidget(ribbon, 0, Qt::AlignVCenter);
    ribbonStacks_.insert(dim.key, ribbon);

    auto* arrow = new BrandLabel(QStringLiteral("→"), systemFont(scaled(13)), gray500());
    arrow->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // 14 wide; a larger text size widens it to the arrow's own width rather than cut the arrow.
    arrow->setFixedWidth(std::max(14, arrow->sizeHint().width()));
    layout->addWidget(arrow, 0, Qt::AlignVCenter);
    arrowLabels_.insert(dim.key, arrow);

    row->takeEveryPress();
    return row;
}
