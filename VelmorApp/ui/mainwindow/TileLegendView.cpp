#include "TileLegendView.h"

#include "ui/design/AppAppearance.h"
#include "ui/design/BrandLabel.h"
#include "ui/design/Layer.h"
#include "ui/design/QuorrinBrand.h"
#include "ui/mainwindow/DashedSwatchView.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace {

using namespace QuorrinBrand;

QWidget* legendRow(QWidget* swatch, const QString& name) {
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    swatch->setFixedSize(8, 8);
    layout->addWidget(swatch, 0, Qt::AlignVCenter);
    layout->addWidget(new BrandLabel(name, systemFont(scaled(11.5)), textOnLight()), 0, Qt::AlignVCenter);
    layout->addStretch(1);
    return row;
}

QWidget* measureRow(const BrandColor& color, const QString& name) {
    auto* square = new QWidget;
    Layer::ensure(square)->setCornerRadius(4);
    setAdaptiveColors(square, color, std::nullopt);
    return legendRow(square, name);
}

} // namespace

TileLegendView::TileLegendView(QWidget* parent) : QWidget(parent) {
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(10);
    auto* intro =
        new BrandLabel(QStringLiteral("Each tile is one prompt, colored by the lens it leaned on most."),
                       systemFont(scaled(11)), textMuted());
    intro->setWordWrap(true);
    intro->setPreferredMaxLayoutWidth(260);
    stack->addWidget(intro);

    auto* grid = new QWidget;
    auto* rows = new QVBoxLayout(grid);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(4);
    rows->addWidget(measureRow(purple(), QStringLiteral("Information management")));
    rows->addWidget(measureRow(teal(), QStringLiteral("Task management")));
    rows->addWidget(measureRow(pink(), QStringLiteral("Breadth of approach")));
    rows->addWidget(measureRow(coral(), QStringLiteral("Quantitative reasoning")));
    rows->addWidget(legendRow(new DashedSwatchView, QStringLiteral("Pending (waiting for scoring)")));
    stack->addWidget(grid);
}
