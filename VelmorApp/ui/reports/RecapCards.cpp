#include "ui/reports/RecapCards.h"

#include "ui/design/AppAppearance.h"
#include "ui/design/BrandLabel.h"
#include "ui/design/Layer.h"
#include "ui/design/QuorrinBrand.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace RecapCards {

using QuorrinBrand::scaled;
using QuorrinBrand::systemFont;

BrandColor white(double alpha) {
    QColor c(255, 255, 255);
    c.setAlphaF(float(alpha));
    return BrandColor::fixed(c);
}

BrandColor withAlpha(const BrandColor& color, double alpha) {
    QColor l = color.light, d = color.dark;
    l.setAlphaF(float(alpha));
    d.setAlphaF(float(alpha));
    return {l, d};
}

BrandLabel* label(const QString& text, double size, int weight, const BrandColor& color, double kern) {
    auto* l = new BrandLabel;
    l->setRuns({{text, systemFont(scaled(size), weight), color, kern}});
    return l;
}

BrandLabel* wrapping(const QString& text, double size, int weight, const BrandColor& color) {
    BrandLabel* l = label(text, size, weight, color);
    l->setWordWrap(true);
    return l;
}

QWidget* hairline() {
    auto* line = new QWidget;
    line->setFixedHeight(1);
    setAdaptiveColors(line, QuorrinBrand::gray200(), std::nullopt);
    return line;
}

QWidget* card(const BrandColor& background, double radius) {
    auto* view = new QWidget;
    setAdaptiveColors(view, background, std::nullopt);
    Layer::ensure(view)->setCornerRadius(radius);
    return view;
}

QWidget* borderedCard() {
    auto* view = new QWidget;
    setAdaptiveColors(view, QuorrinBrand::surface(), QuorrinBrand::gray200());
    Layer* layer = Layer::ensure(view);
    layer->setCornerRadius(8);
    layer->setBorderWidth(1);
    return view;
}

QVBoxLayout* tileWallCard(QWidget*& card, const QString& eyebrow) {
    card = borderedCard();
    auto* stack = new QVBoxLayout(card);
    stack->setContentsMargins(22, 18, 22, 18);
    stack->setSpacing(0);
    auto* eyebrows = new QHBoxLayout;
    eyebrows->addWidget(label(eyebrow, 11, 500, QuorrinBrand::textMuted(), 1.6));
    eyebrows->addStretch(1);
    eyebrows->addWidget(
        label(QStringLiteral("EACH TILE IS ONE PROMPT"), 11, 500, QuorrinBrand::textMuted(), 1.6));
    stack->addLayout(eyebrows);
    stack->addSpacing(14);
    return stack;
}

void fixedBorder(QWidget* view, const BrandColor& color, double alpha, double width) {
    QColor c = color.resolve(AppAppearance::effectiveAppearance(view));
    c.setAlphaF(float(alpha));
    Layer* layer = Layer::ensure(view);
    layer->setBorderColor(c);
    layer->setBorderWidth(width);
}

QWidget* legend(const std::vector<std::pair<QString, const BrandColor*>>& items) {
    auto* legend = new QWidget;
    legend->setObjectName(QStringLiteral("legend"));
    auto* row = new QHBoxLayout(legend);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(18);
    for (const auto& [name, color] : items) {
        auto* item = new QHBoxLayout;
        item->setSpacing(7);
        auto* swatch = new QWidget;
        swatch->setFixedSize(10, 10);
        setAdaptiveColors(swatch, *color, std::nullopt);
        Layer::ensure(swatch)->setCornerRadius(3);
        item->addWidget(swatch, 0, Qt::AlignVCenter);
        item->addWidget(label(name.toUpper(), 11, 500, QuorrinBrand::textMuted(), 0.8), 0, Qt::AlignVCenter);
        row->addLayout(item);
    }
    row->addStretch(1);
    return legend;
}

QWidget* patternCard(const RecapInsights::PatternHeadline& headline, QWidget* pill) {
    const BrandColor& lensColor = QuorrinBrand::measureColor(headline.dominantDimension);
    QWidget* pattern = card(QuorrinBrand::darkAccent(), 8);
    pattern->setObjectName(QStringLiteral("patternCard"));
    auto* row = new QHBoxLayout(pattern);
    row->setContentsMargins(28, 24, 28, 24);
    row->setSpacing(16);
    auto* left = new QVBoxLayout;
    left->setSpacing(0);
    left->addWidget(label(headline.kicker, 11, 500, lensColor, 1.8));
    left->addSpacing(6);
    left->addWidget(label(headline.label.value_or(QString()), 22, 600, white(1)));
    left->addSpacing(8);
    left->addWidget(wrapping(headline.observation, 13, 400, white(0.78)));
    left->addStretch(1);
    row->addLayout(left, 1);
    auto* right = new QVBoxLayout;
    right->setSpacing(0);
    if (pill)
        right->addWidget(pill, 0, Qt::AlignRight | Qt::AlignTop);
    right->addStretch(1);
    BrandLabel* figure =
        label(QString::number(headline.dominantSharePercent) + QStringLiteral("%"), 28, 600, lensColor);
    figure->setObjectName(QStringLiteral("shareFigure"));
    figure->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    right->addWidget(figure, 0, Qt::AlignRight);
    right->addSpacing(4);
    BrandLabel* lensLine = label(headline.dominantLensSummary.toUpper(), 11, 500, white(0.7), 1.6);
    lensLine->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    right->addWidget(lensLine, 0, Qt::AlignRight);
    right->addStretch(1);
    auto* rightHost = new QWidget;
    rightHost->setLayout(right);
    rightHost->setMinimumWidth(180 - 28 - 16); // the observation ends 180 px before the card's edge
    row->addWidget(rightHost);
    return pattern;
}

QWidget* carryForwardCard(const RecapInsights::CarryForward& carry) {
    QWidget* view = card(QuorrinBrand::darkAccent(), 8);
    view->setObjectName(QStringLiteral("carryForwardCard"));
    auto* stack = new QVBoxLayout(view);
    stack->setContentsMargins(28, 22, 28, 22);
    stack->setSpacing(6);
    stack->addWidget(label(carry.label, 11, 500, white(0.6), 1.8));
    stack->addWidget(wrapping(carry.body, 17, 600, white(1)));
    return view;
}

} // namespace RecapCards
