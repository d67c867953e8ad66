#include "MeasureCardView.h"

#include "ui/design/AppAppearance.h"
#include "ui/design/BrandLabel.h"
#include "ui/design/Layer.h"
#include "ui/design/QuorrinBrand.h"
#include "ui/reports/MeasurePageText.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace {

constexpr int bulletColumn = 14;
constexpr int signalSpacing = 5;

QWidget* labelledBlock(const QString& eyebrow, QWidget* content) {
    auto* block = new QWidget;
    auto* stack = new QVBoxLayout(block);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(6);
    stack->addWidget(MeasurePageText::eyebrow(eyebrow));
    stack->addWidget(content);
    return block;
}

} // namespace

MeasureCardView::MeasureCardView(const MeasureGuideCatalog::Guide& guide, int index, int count,
                                 QWidget* parent)
    : QWidget(parent) {
    using namespace QuorrinBrand;
    Layer* layer = Layer::ensure(this);
    layer->setBorderWidth(1);
    layer->setCornerRadius(8);
    layer->setShadow(Layer::Shadow{Qt::black, 0.05, 2, QPointF(0, -1)});
    setAdaptiveColors(this, surface(), gray200());

    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(14, 12, 14, 12);
    stack->setSpacing(10);

    auto* header = new QHBoxLayout;
    header->setSpacing(9);
    header->addWidget(MeasurePageText::colorDot(12, measureColor(guide.key)), 0, Qt::AlignVCenter);
    name_ = new BrandLabel(guide.displayName, systemFont(scaled(17), 600), textOnLight());
    name_->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    header->addWidget(name_, 0, Qt::AlignVCenter);
    header->addStretch(1);
    position_ = new BrandLabel(QStringLiteral("%1 / %2").arg(index + 1).arg(count), systemFont(scaled(11)),
                               gray500());
    // The place in the deck never gives way to a long name.
    position_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    header->addWidget(position_, 0, Qt::AlignVCenter);
    stack->addLayout(header);

    stack->addWidget(MeasurePageText::body(guide.definition, textMuted()));
    stack->addWidget(labelledBlock(QStringLiteral("Why it matters"),
                                   MeasurePageText::body(guide.researchBasis, textMuted())));
    stack->addWidget(
        labelledBlock(QStringLiteral("Shows up as"), signalList(guide.signalTexts, measureColor(guide.key))));
    // Cards share the tallest one's height; the extra stays below the content.
    stack->addStretch(1);
}

QWidget* MeasureCardView::signalList(const QStringList& signalTexts, const BrandColor& color) {
    using namespace QuorrinBrand;
    auto* list = new QWidget;
    auto* rows = new QVBoxLayout(list);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(signalSpacing);
    const QFont font = systemFont(scaled(13));
    for (qsizetype i = 0; i < std::min<qsizetype>(shownSignals, signalTexts.size()); ++i) {
        auto* row = new QHBoxLayout;
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(0);
        // The bullet hangs in its own column, so wrapped lines start under the text, not under it.
        auto* bullet = new BrandLabel(QStringLiteral("•"), font, color);
        bullet->setFixedWidth(bulletColumn);
        row->addWidget(bullet, 0, Qt::AlignTop);
        auto* text = new BrandLabel(signalTexts.at(i), font, textMuted());
        text->setWordWrap(true);
        row->addWidget(text, 1);
        rows->addLayout(row);
        signalLabels_.push_back(text);
    }
    return list;
}
