#include "MeasuresExplainerView.h"

#include "ui/design/AppAppearance.h"
#include "ui/design/BrandLabel.h"
#include "ui/design/Layer.h"
#include "ui/design/QuorrinBrand.h"
#include "ui/reports/MeasurePageText.h"
#include "ui/reports/MeasureScienceDeck.h"

#include <QVBoxLayout>

MeasuresExplainerView::MeasuresExplainerView(QWidget* parent) : QScrollArea(parent) {
    using namespace QuorrinBrand;
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // The document follows the visible width, so labels wrap to it, and starts at the top.
    setWidgetResizable(true);
    viewport()->setAutoFillBackground(false);
    setAdaptiveColors(this, gray50(), std::nullopt);

    auto* document = new QWidget;
    auto* stack = new QVBoxLayout(document);
    stack->setContentsMargins(30, 26, 30, 26);
    stack->setSpacing(14);

    title_ = new BrandLabel(QStringLiteral("How your thinking is measured"), systemFont(scaled(22), 600),
                            textOnLight());
    title_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    stack->addWidget(title_);
    subtitle_ =
        MeasurePageText::body(QStringLiteral("Every prompt you send is read on four lenses. We don't grade "
                                             "you — we reflect back which habits showed up."),
                              textMuted());
    stack->addWidget(subtitle_);
    deck_ = new MeasureScienceDeck;
    stack->addWidget(deck_);
    shadesCard_ = makeShadesCard();
    stack->addWidget(shadesCard_);
    // A page shorter than the window keeps its content at the top.
    stack->addStretch(1);

    setWidget(document);
    document->setAutoFillBackground(false);
    column_ = document;
}

QWidget* MeasuresExplainerView::makeShadesCard() {
    using namespace QuorrinBrand;
    auto* card = new QWidget;
    Layer* layer = Layer::ensure(card);
    layer->setBorderWidth(1);
    layer->setCornerRadius(8);
    setAdaptiveColors(card, surface(), gray200());
    auto* stack = new QVBoxLayout(card);
    stack->setContentsMargins(16, 16, 16, 16);
    stack->setSpacing(8);
    shadesEyebrow_ = MeasurePageText::eyebrow(QStringLiteral("WHY THE TILES ARE DIFFERENT SHADES"));
    stack->addWidget(shadesEyebrow_);
    shadesBody_ = MeasurePageText::body(
        QStringLiteral(
            "Each tile on the wall is one prompt, colored by the lens it leaned on most. The deeper and "
            "denser the color, the stronger that prompt was overall — a fainter tile is a lighter-touch "
            "prompt. Grey tiles haven't been scored yet; they fill in as the analysis runs."),
        textMuted());
    stack->addWidget(shadesBody_);
    return card;
}
