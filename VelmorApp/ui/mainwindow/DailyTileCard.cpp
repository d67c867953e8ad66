#include "DailyTileCard.h"

#include "ui/design/AppAppearance.h"
#include "ui/design/BrandButton.h"
#include "ui/design/BrandSymbols.h"
#include "ui/design/Layer.h"
#include "ui/design/QuorrinBrand.h"
#include "ui/mainwindow/TileCanvasView.h"
#include "ui/mainwindow/WrappingRowLayout.h"

#include "core/DailyTileView.h"
#include "store/TileScoreReads.h"

#include "Platform/foundation/Iso8601.h"
#include "Platform/foundation/Localization.h"

#include <QDate>
#include <QEvent>
#include <QHBoxLayout>
#include <QLocale>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimeZone>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {

using namespace QuorrinBrand;

std::optional<QDateTime> parseInstant(const QString& text) {
    if (auto instant = Iso8601::velmor().date(text))
        return instant;
    return Iso8601::standard().date(text);
}

QWidget* makeLegendItem(const BrandColor& color, const QString& name) {
    auto* item = new QWidget;
    auto* row = new QHBoxLayout(item);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(5);
    auto* dot = new QWidget;
    dot->setFixedSize(7, 7);
    Layer::ensure(dot)->setCornerRadius(3.5);
    setAdaptiveColors(dot, color, std::nullopt);
    row->addWidget(dot, 0, Qt::AlignVCenter);
    auto* label = new BrandLabel(name, systemFont(scaled(10)), textMuted());
    label->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    row->addWidget(label, 0, Qt::AlignVCenter);
    item->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    return item;
}

// One line of five items; where the names need more than the card's width (wider fonts, larger
// text), the rest go on to a second line rather than being cut.
QWidget* makeLegendLine() {
    auto* line = new QWidget;
    auto* row = new WrappingRowLayout(line, 9, 4);
    row->addWidget(makeLegendItem(purple(), QStringLiteral("Information")));
    row->addWidget(makeLegendItem(teal(), QStringLiteral("Tasks")));
    row->addWidget(makeLegendItem(pink(), QStringLiteral("Breadth")));
    row->addWidget(makeLegendItem(coral(), QStringLiteral("Quantitative")));
    row->addWidget(makeLegendItem(primary(), QStringLiteral("Rewrite")));
    return line;
}

} // namespace

DailyTileCard::DailyTileCard(QWidget* parent) : DailyTileCard(Database::shared(), parent) {}

DailyTileCard::DailyTileCard(Database& store, QWidget* parent) : QWidget(parent), store_(store) {
    build();
}

DailyTileCard::~DailyTileCard() = default;

void DailyTileCard::build() {
    Layer* layer = Layer::ensure(this);
    layer->setCornerRadius(10);
    layer->setBorderWidth(1);
    setAdaptiveColors(this, gray50(), gray100());

    titleLabel_ = new BrandLabel(QStringLiteral("TODAY'S WALL"), systemFont(scaled(10), 500), gray500());
    separatorLabel_ = new BrandLabel(QStringLiteral("\u00B7"), systemFont(scaled(11)), gray500());
    countLabel_ = new BrandLabel;

    shareButton_ = new BrandButton;
    shareButton_->setFixedSize(22, 22);
    shareButton_->setFocusPolicy(Qt::TabFocus);
    const QString tip = L10n::text("daily.share.tooltip", "Share your wall",
                                   "Tooltip and accessibility label on the per-day share button");
    shareButton_->setToolTip(tip);
    shareButton_->setAccessibleName(tip);
    shareButton_->setAccessibleDescription(tip);
    if (std::optional<QImage> symbol =
            BrandSymbols::image(QStringLiteral("square.and.arrow.up"), Qt::black, 15, 2.0)) {
        QuorrinBrand::markAsMask(*symbol);
        shareButton_->setImage(symbol, QSizeF(15, 15));
        shareButton_->setImagePosition(BrandButton::ImagePosition::imageOnly);
        shareButton_->setContentTint(gray500());
    } else {
        shareButton_->setBrandedTitle(
            BrandButton::Title{QStringLiteral("\u2197"), systemFont(scaled(13)), gray500(), {}});
    }
    connect(shareButton_, &BrandButton::clicked, this, &DailyTileCard::handleShareClick);

    // Title and count side by side, a "·" between them; where both do not fit beside the share
    // button (Inter at the larger text sizes) the count goes whole to a line of its own under the
    // title, without the "·".
    for (BrandLabel* label : {titleLabel_, separatorLabel_, countLabel_})
        label->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    auto* titleAndCount = new QWidget;
    auto* titleRow = new WrappingRowLayout(titleAndCount, 8, 2);
    titleRow->addWidget(titleLabel_);
    titleRow->addWidget(separatorLabel_);
    titleRow->addWidget(countLabel_);
    titleRow->setSeparator(separatorLabel_);
    QSizePolicy wrapping(QSizePolicy::Preferred, QSizePolicy::Preferred);
    wrapping.setHeightForWidth(true);
    titleAndCount->setSizePolicy(wrapping);
    auto* header = new QWidget;
    auto* headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(0, 0, 0, 0);
    headerRow->setSpacing(0);
    headerRow->addWidget(titleAndCount, 1, Qt::AlignVCenter);
    headerRow->addWidget(shareButton_, 0, Qt::AlignVCenter);

    canvas_ = new TileCanvasView;
    canvasScroll_ = new QScrollArea;
    canvasScroll_->setFrameShape(QFrame::NoFrame);
    canvasScroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    canvasScroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    canvasScroll_->setWidgetResizable(true);
    canvasScroll_->setWidget(canvas_);
    // No background of its own: the card's shows through.
    canvas_->setAutoFillBackground(false);
    canvasScroll_->viewport()->setAutoFillBackground(false);
    canvasScroll_->setAutoFillBackground(false);
    canvasScroll_->setFixedHeight(0);
    connect(canvas_, &TileCanvasView::intrinsicSizeInvalidated, this, &DailyTileCard::followCanvasHeight);

    legendLine_ = makeLegendLine();

    emptyLabel_ = new BrandLabel(
        QStringLiteral(
            "Your prompts will appear here as you use AI. Each is a tile, lit by the lens it exercised "
            "most. Open Claude or ChatGPT and send one."),
        systemFont(scaled(12)), textMuted());
    emptyLabel_->setWordWrap(true);
    // The card's own width, so that a host sizing it by its hint gets the popover's 320.
    emptyLabel_->setPreferredMaxLayoutWidth(naturalWidth - 28);
    emptyLabel_->hide();

    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(14, 12, 14, 12);
    stack->setSpacing(8);
    stack->addWidget(header);
    stack->addWidget(canvasScroll_);
    stack->addWidget(legendLine_);
    stack->addWidget(emptyLabel_);
}

QSize DailyTileCard::sizeHint() const {
    return {naturalWidth, heightForWidth(naturalWidth)};
}

void DailyTileCard::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    keepHeightForWidth();
}

bool DailyTileCard::event(QEvent* event) {
    const bool handled = QWidget::event(event);
    if (event->type() == QEvent::LayoutRequest)
        keepHeightForWidth();
    return handled;
}

// Windows size by minimum heights, not by heights for widths: the wrapped hint and legend, and the
// canvas's rows, need the card this tall at its width, so that is its minimum.
void DailyTileCard::keepHeightForWidth() {
    const int needed = heightForWidth(width());
    if (needed > 0 && minimumHeight() != needed)
        setMinimumHeight(needed);
}

void DailyTileCard::followCanvasHeight() {
    const double height = std::min(canvas_->computedHeight(), maxScrollHeight);
    canvasScroll_->setFixedHeight(int(std::ceil(height)));
    keepHeightForWidth();
}

std::vector<BrandLabel::Run> DailyTileCard::buildHeaderCount(int promptCount, int pendingCount,
                                                             int rewriteCount) {
    const QFont font = systemFont(scaled(11));
    std::vector<BrandLabel::Run> runs;
    const QString prompts = promptCount == 0   ? QStringLiteral("No prompts yet")
                            : promptCount == 1 ? QStringLiteral("1 prompt")
                                               : QString::number(promptCount) + QStringLiteral(" prompts");
    runs.push_back({prompts, font, textMuted()});
    if (pendingCount > 0)
        runs.push_back({QStringLiteral("   ") + QString::number(pendingCount) + QStringLiteral(" pending"),
                        font, primary()});
    if (rewriteCount > 0)
        runs.push_back({QStringLiteral("   ") +
                            (rewriteCount == 1 ? QStringLiteral("1 rewrite")
                                               : QString::number(rewriteCount) + QStringLiteral(" rewrites")),
                        font, primary()});
    return runs;
}

QString DailyTileCard::weekdayName(const QString& isoDate) {
    const QDate date = QDate::fromString(isoDate, QStringLiteral("yyyy-MM-dd"));
    if (!date.isValid())
        return {};
    return QLocale::system().toString(date, QStringLiteral("dddd"));
}

QString DailyTileCard::prettyTime(const QString& isoTimestamp) {
    if (const auto instant = parseInstant(isoTimestamp))
        return QLocale::system().toString(instant->toTimeZone(QTimeZone::systemTimeZone()).time(),
                                          QStringLiteral("h:mm AP"));
    if (isoTimestamp.size() >= 16)
        return isoTimestamp.mid(11, 5);
    return isoTimestamp;
}

QString DailyTileCard::localDate(const QString& isoTimestamp) {
    if (const auto instant = parseInstant(isoTimestamp))
        return instant->toTimeZone(QTimeZone::systemTimeZone()).date().toString(QStringLiteral("yyyy-MM-dd"));
    return isoTimestamp.left(10);
}

void DailyTileCard::render() {
    const QList<Database::PromptRow> prompts = store_.todaysUnassistedPromptsChronological();
    const QList<Database::RewriteEventRow> rewrites = store_.todaysRewrites();
    const int allTime = store_.countUnassistedPromptsTotal();
    const QMap<QString, int> usage = store_.measureUsageCounts(7);

    lastRowsById_.clear();
    for (const Database::PromptRow& row : prompts)
        lastRowsById_.insert(row.id, row);
    lastRewritesById_.clear();
    for (const Database::RewriteEventRow& row : rewrites)
        lastRewritesById_.insert(-row.id, row);
    lastBestByDate_.clear();
    for (const Database::AnalysisRow& analysis : store_.recentAnalyses(30))
        if (analysis.promptCallback)
            lastBestByDate_.insert(analysis.date, analysis.promptCallback->promptId);

    const DailyTileView::DisplayTiles shown =
        DailyTileView::displayTiles(prompts, rewrites, usage, TileScoreReads::scoresOf(store_, prompts));
    canvas_->setTiles(shown.tiles);
    canvas_->update();
    const QPointer<DailyTileCard> self(this);
    canvas_->onTileClick = [self](std::int64_t tileId, const QRectF& frame) {
        if (self)
            self->tileClicked(tileId, frame);
    };

    countLabel_->setRuns(buildHeaderCount(int(prompts.size()), shown.pendingCount, int(rewrites.size())));

    // The hint only for someone who has never prompted; a quiet day shows "No prompts yet".
    const bool never = allTime == 0;
    emptyLabel_->setVisible(never);
    countLabel_->setVisible(!never);
    canvasScroll_->setVisible(!never);
    canvas_->setVisible(!never);

    canvas_->updateIntrinsicHeight(canvasScroll_->viewport()->width(), maxScrollHeight);
}

void DailyTileCard::tileClicked(std::int64_t tileId, const QRectF& frame) {
    const std::optional<TileDetailPopover::Detail> detail = buildDetail(tileId);
    if (!detail)
        return;
    const QRectF anchor(canvas_->mapTo(canvasScroll_, frame.topLeft()), frame.size());
    if (onTileClick)
        onTileClick(*detail, canvasScroll_, anchor);
}

std::optional<TileDetailPopover::Detail> DailyTileCard::buildDetail(std::int64_t tileId) {
    TileDetailPopover::Detail detail;
    if (tileId < 0) {
        const auto found = lastRewritesById_.constFind(tileId);
        if (found == lastRewritesById_.cend())
            return std::nullopt;
        detail.date = localDate(found->ts);
        detail.dayName = weekdayName(detail.date);
        detail.time = prettyTime(found->ts);
        detail.rewrite = TileDetailPopover::RewriteInfo{found->measure, found->rewritten, found->original};
        return detail;
    }
    const auto found = lastRowsById_.constFind(tileId);
    if (found == lastRowsById_.cend())
        return std::nullopt;
    detail.date = localDate(found->ts);
    detail.dayName = weekdayName(detail.date);
    detail.time = prettyTime(found->ts);
    detail.scores = store_.promptScores(tileId).value_or(QMap<QString, int>());
    if (const auto info = store_.topDimensionInfo(tileId))
        detail.rationale = info->rationale;
    const auto best = lastBestByDate_.constFind(detail.date);
    detail.isBestOfDay = best != lastBestByDate_.cend() && *best == tileId;
    detail.promptText = found->redactedText;
    return detail;
}

void DailyTileCard::handleShareClick() {
    if (onShareClick)
        onShareClick(shareButton_);
}

void DailyTileCard::handleExpandClick() {
    if (onExpandClick)
        onExpandClick();
}
