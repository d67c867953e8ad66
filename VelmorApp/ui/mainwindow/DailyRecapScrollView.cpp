#include "ui/mainwindow/DailyRecapScrollView.h"

#include "ui/design/AILabelPill.h"
#include "ui/design/AppAppearance.h"
#include "ui/design/BrandButton.h"
#include "ui/design/BrandLabel.h"
#include "ui/design/Layer.h"
#include "ui/design/QuorrinBrand.h"
#include "ui/mainwindow/TileCanvasView.h"
#include "ui/mainwindow/TileDetailPopup.h"
#include "ui/reports/RecapAccordionView.h"
#include "ui/reports/RecapCards.h"
#include "ui/reports/RecapDailyWallView.h"
#include "ui/reports/RecapPageFrame.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

using namespace RecapCards;
using QuorrinBrand::scaled;
using QuorrinBrand::systemFont;

// Parses a whole decimal integer ("+"/"-" optional), as the standout's tooltip writes its id.
std::optional<std::int64_t> parseId(const QString& text) {
    if (text.isEmpty())
        return std::nullopt;
    int start = (text.front() == u'+' || text.front() == u'-') ? 1 : 0;
    if (start == text.size())
        return std::nullopt;
    for (int i = start; i < text.size(); ++i)
        if (text[i] < u'0' || text[i] > u'9')
            return std::nullopt;
    bool ok = false;
    const qlonglong value = text.toLongLong(&ok);
    return ok ? std::optional<std::int64_t>(value) : std::nullopt;
}

} // namespace

DailyRecapScrollView::DailyRecapScrollView(RecapInsights::Daily snapshot, std::function<void()> onShare,
                                           QWidget* parent)
    : QWidget(parent), snapshot_(std::move(snapshot)), onShare_(std::move(onShare)) {
    detailPopup_ = new TileDetailPopup(this);
    RecapPageFrame frame = RecapPageFrame::build(this, QStringLiteral("Share today \u2192"));
    scrollArea_ = frame.scrollArea;
    contentStack_ = frame.column;
    actionBar_ = frame.actionBar;
    shareButton_ = frame.actionButton;
    connect(shareButton_, &BrandButton::clicked, this, &DailyRecapScrollView::shareTapped);
    buildScrollContent();
}

DailyRecapScrollView::~DailyRecapScrollView() = default;

void DailyRecapScrollView::shareTapped() {
    if (onShare_)
        onShare_();
}

void DailyRecapScrollView::buildScrollContent() {
    contentStack_->addWidget(buildHeader());
    contentStack_->addWidget(buildWallCard());
    if (snapshot_.partialDay) {
        contentStack_->addWidget(buildPartialDayCard());
    } else {
        if (snapshot_.headline.label)
            contentStack_->addWidget(buildPatternCard());
        if (snapshot_.standout)
            contentStack_->addWidget(buildStandoutCard(*snapshot_.standout));
        contentStack_->addWidget(label(QStringLiteral("BY LENS"), 11, 500, QuorrinBrand::textMuted(), 1.8));
        for (qsizetype i = 0; i < snapshot_.lenses.size(); ++i)
            contentStack_->addWidget(
                new RecapAccordionView(snapshot_.lenses[i], RecapAccordionView::Cadence::daily, i == 0));
        contentStack_->addWidget(buildCarryForwardCard());
    }
    contentStack_->addStretch(1);
}

QWidget* DailyRecapScrollView::buildHeader() {
    auto* header = new QWidget;
    header->setObjectName(QStringLiteral("header"));
    auto* stack = new QVBoxLayout(header);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(0);
    auto* top = new QHBoxLayout;
    BrandLabel* title = label(snapshot_.headerTitle, 22, 600, QuorrinBrand::textOnLight());
    title->setObjectName(QStringLiteral("headerTitle"));
    top->addWidget(title, 0, Qt::AlignBottom);
    top->addStretch(1);
    BrandLabel* meta = label(snapshot_.headerMeta, 13, 400, QuorrinBrand::textMuted());
    meta->setObjectName(QStringLiteral("headerMeta"));
    top->addWidget(meta, 0, Qt::AlignBottom);
    stack->addLayout(top);
    stack->addSpacing(8);
    stack->addWidget(new AILabelPill, 0, Qt::AlignLeft);
    stack->addSpacing(10);
    stack->addWidget(hairline());
    return header;
}

QWidget* DailyRecapScrollView::buildWallCard() {
    QWidget* wallCard = nullptr;
    QVBoxLayout* stack = tileWallCard(wallCard, QStringLiteral("TODAY'S WALL"));
    wallCard->setObjectName(QStringLiteral("wallCard"));

    wallView_ = new RecapDailyWallView;
    TileCanvasView* canvas = wallView_->canvas();
    canvas->setTiles(snapshot_.wallTiles);
    canvas->startSettleAnimation();
    canvas->setCanvasMaxHeight(RecapDailyWallView::maxCanvasHeight);
    canvas->updateIntrinsicHeight(wallView_->width(), RecapDailyWallView::maxCanvasHeight);
    // The page may go before a queued click arrives: hold it weakly.
    QPointer<DailyRecapScrollView> self(this);
    auto handler = [self](std::int64_t promptId, const QRectF& frame) {
        if (self)
            self->openTile(promptId, frame);
    };
    wallView_->onTileClick = handler;
    canvas->onTileClick = handler;
    stack->addWidget(wallView_);
    stack->addSpacing(16);
    stack->addWidget(hairline());
    stack->addSpacing(12);
    stack->addWidget(buildLegend());
    return wallCard;
}

QWidget* DailyRecapScrollView::buildLegend() {
    return legend({{QStringLiteral("Breadth"), &QuorrinBrand::pink()},
                   {QStringLiteral("Information"), &QuorrinBrand::purple()},
                   {QStringLiteral("Tasks"), &QuorrinBrand::teal()},
                   {QStringLiteral("Quantitative"), &QuorrinBrand::coral()}});
}

QWidget* DailyRecapScrollView::buildPatternCard() {
    return patternCard(snapshot_.headline, nullptr);
}

QWidget* DailyRecapScrollView::buildStandoutCard(const RecapInsights::StandoutCallout& standout) {
    QWidget* view = card(QuorrinBrand::primarySoft(), 14);
    view->setObjectName(QStringLiteral("standoutCard"));
    fixedBorder(view, QuorrinBrand::primary(), 0.2, 1);
    auto* row = new QHBoxLayout(view);
    row->setContentsMargins(18, 14, 22, 14);
    row->setSpacing(0);
    auto* swatch = new QWidget;
    swatch->setFixedSize(32, 32);
    setAdaptiveColors(swatch, QuorrinBrand::measureColor(standout.dominantDimension), std::nullopt);
    Layer::ensure(swatch)->setCornerRadius(8);
    fixedBorder(swatch, QuorrinBrand::primary(), 0.25, 3);
    auto* star = new QVBoxLayout(swatch);
    star->setContentsMargins(0, 0, 0, 2);
    BrandLabel* starLabel = label(QStringLiteral("\u2605"), 13, 600, white(1));
    starLabel->setAlignment(Qt::AlignCenter);
    star->addWidget(starLabel, 0, Qt::AlignCenter);
    row->addWidget(swatch, 0, Qt::AlignVCenter);
    row->addSpacing(14);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(label(standout.title, 15, 600, QuorrinBrand::textOnLight()));
    texts->addWidget(wrapping(standout.subtitle, 13, 400, QuorrinBrand::textMuted()));
    row->addLayout(texts, 1);
    row->addSpacing(10);
    row->addWidget(label(QStringLiteral("Open to read \u2192"), 13, 600, QuorrinBrand::primary()), 0,
                   Qt::AlignVCenter);
    view->setToolTip(QString::number(standout.promptId));
    view->setCursor(Qt::PointingHandCursor);
    for (QWidget* child : view->findChildren<QWidget*>())
        child->setAttribute(Qt::WA_TransparentForMouseEvents);
    standoutId_ = parseId(view->toolTip());
    view->installEventFilter(this);
    standoutCard_ = view;
    return view;
}

QWidget* DailyRecapScrollView::buildCarryForwardCard() {
    return carryForwardCard(snapshot_.carryForward);
}

QWidget* DailyRecapScrollView::buildPartialDayCard() {
    QWidget* view = card(QuorrinBrand::primarySoft(), 8);
    view->setObjectName(QStringLiteral("partialDayCard"));
    fixedBorder(view, QuorrinBrand::primary(), 0.2, 1);
    auto* stack = new QVBoxLayout(view);
    stack->setContentsMargins(24, 20, 24, 20);
    stack->setSpacing(0);
    stack->addWidget(label(QStringLiteral("STILL IN MOTION"), 11, 500, QuorrinBrand::primary(), 1.8));
    stack->addSpacing(6);
    stack->addWidget(label(QStringLiteral("Check back after noon."), 22, 600, QuorrinBrand::textOnLight()));
    stack->addSpacing(8);
    stack->addWidget(
        wrapping(QStringLiteral("The day is only half-written. We hold the pattern call until after "
                                "lunch \u2014 half a day of prompts isn't enough to read with "
                                "confidence. The full recap fires at end of day."),
                 13, 400, QuorrinBrand::textMuted()));
    return view;
}

void DailyRecapScrollView::openTile(std::int64_t promptId, const QRectF& frameInCanvas) {
    if (!snapshot_.detailLookup || !wallView_)
        return;
    const std::optional<TileDetailPopover::Detail> detail = snapshot_.detailLookup(promptId);
    if (!detail)
        return;
    const QPointF offset = wallView_->canvas()->mapTo(wallView_, QPointF(0, 0));
    detailPopup_->show(*detail, frameInCanvas.translated(offset), wallView_, Popover::Edge::maxY);
}

void DailyRecapScrollView::standoutTapped() {
    if (!standoutCard_ || !standoutId_ || !snapshot_.detailLookup)
        return;
    const std::optional<TileDetailPopover::Detail> detail = snapshot_.detailLookup(*standoutId_);
    if (!detail)
        return;
    detailPopup_->show(*detail, QRectF(standoutCard_->rect()), standoutCard_, Popover::Edge::maxY);
}

bool DailyRecapScrollView::eventFilter(QObject* watched, QEvent* event) {
    if (watched == standoutCard_ && event->type() == QEvent::MouseButtonPress)
        return true; // taken, so the release comes here
    if (watched == standoutCard_ && event->type() == QEvent::MouseButtonRelease) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() == Qt::LeftButton &&
            standoutCard_->rect().contains(mouse->position().toPoint())) {
            standoutTapped();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}
