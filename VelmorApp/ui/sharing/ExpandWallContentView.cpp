#include "ui/sharing/ExpandWallContentView.h"

#include "Platform/foundation/Localization.h"
#include "analysis/PatternLabelCatalog.h"
#include "core/DailyTileView.h"
#include "core/Logger.h"
#include "sharing/ShareLandingClient.h"
#include "store/Database.h"
#include "store/TileScoreReads.h"
#include "ui/design/AppAppearance.h"
#include "ui/design/BrandButton.h"
#include "ui/design/BrandLabel.h"
#include "ui/design/Layer.h"
#include "ui/design/QuorrinBrand.h"
#include "ui/mainwindow/TileCanvasView.h"
#include "ui/sharing/DayShareRoad.h"
#include "ui/sharing/ExpandDates.h"
#include "ui/sharing/PrimaryActionButton.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>

namespace {

const QString separator = QStringLiteral(" \u00B7 ");
constexpr int canvasInset = 28;
constexpr int wallLabelTop = 20;
constexpr int wallLabelToCanvas = 16;

QString shareTitle() {
    return L10n::text("expand.share.button", "Share your thinking \u2192",
                      "Share button of the expanded wall");
}

QString renderingTitle() {
    return L10n::text("expand.share.rendering", "Rendering\u2026", "Share button while a share runs");
}

BrandColor withAlpha(const BrandColor& color, double alpha) {
    QColor light = color.light;
    QColor dark = color.dark;
    light.setAlphaF(alpha);
    dark.setAlphaF(alpha);
    return {light, dark};
}

// A day button: the secondary style, its title faded while it is disabled.
void setDayButton(BrandButton* button, const QString& title, bool enabled) {
    button->setText(title);
    button->setEnabled(enabled);
    QuorrinBrand::styleSecondaryButton(button, 32);
    if (!enabled && button->brandedTitle()) {
        BrandButton::Title faded = *button->brandedTitle();
        faded.color = withAlpha(faded.color, 0.4);
        button->setBrandedTitle(faded);
    }
}

// The wordmark at 24 px high (at most 220 wide) and 70 % opacity.
QPixmap wordmarkPixmap(const QImage& image, qreal ratio) {
    const QSizeF logical = image.deviceIndependentSize();
    const double scale = 24.0 / std::max(1.0, logical.height());
    QSizeF size(logical.width() * scale, 24);
    if (size.width() > 220)
        size = QSizeF(220, 220 * logical.height() / std::max(1.0, logical.width()));
    QPixmap pixmap((size * ratio).toSize());
    pixmap.setDevicePixelRatio(ratio);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.setOpacity(0.7);
    painter.drawImage(QRectF(QPointF(0, 0), size), image);
    return pixmap;
}

} // namespace

ExpandWallContentView::ExpandWallContentView(ShareServices services, QWidget* parent)
    : QWidget(parent), services_(services.withDefaults()) {
    setObjectName(QStringLiteral("ExpandWallContentView"));
    titleLabel_ = new BrandLabel(this);
    metaLabel_ = new BrandLabel(this);
    wallTopLabel_ = new BrandLabel(this);
    prevButton_ = new BrandButton(QString(), this);
    todayButton_ = new BrandButton(L10n::text("expand.nav.today", "Today", "Back to today"), this);
    nextButton_ = new BrandButton(QStringLiteral("\u203A"), this);
    canvas_ = new TileCanvasView(this);
    canvas_->setMinTileSize(14);
    canvas_->setMaxTileSize(80);
    canvasContainer_ = new QWidget(this);
    shareButton_ = new PrimaryActionButton(shareTitle(), this);
    inlineWordmark_ = new QLabel(this);
    setAdaptiveColors(this, QuorrinBrand::surface(), std::nullopt);
    setupLayout();

    connect(prevButton_, &BrandButton::clicked, this, [this] {
        if (onPrev)
            onPrev();
    });
    connect(todayButton_, &BrandButton::clicked, this, [this] {
        if (onToday)
            onToday();
    });
    connect(nextButton_, &BrandButton::clicked, this, [this] {
        if (onNext)
            onNext();
    });
    connect(shareButton_, &PrimaryActionButton::clicked, this, &ExpandWallContentView::handleShare);
}

ExpandWallContentView::~ExpandWallContentView() = default;

void ExpandWallContentView::setupLayout() {
    titleLabel_->setText({}, QuorrinBrand::systemFont(QuorrinBrand::scaled(22), 600), QuorrinBrand::dark());
    metaLabel_->setText({}, QuorrinBrand::systemFont(QuorrinBrand::scaled(13)), QuorrinBrand::gray500());
    auto* textStack = new QVBoxLayout;
    textStack->setSpacing(4);
    textStack->setContentsMargins(0, 0, 0, 0);
    textStack->addWidget(titleLabel_);
    textStack->addWidget(metaLabel_);

    for (BrandButton* button : {prevButton_, todayButton_, nextButton_})
        setDayButton(button, button->text(), true);
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(6);
    buttons->setContentsMargins(0, 0, 0, 0);
    buttons->addWidget(prevButton_);
    buttons->addWidget(todayButton_);
    buttons->addWidget(nextButton_);

    auto* header = new QHBoxLayout;
    header->setContentsMargins(0, 0, 0, 0);
    header->addLayout(textStack);
    header->addStretch(1);
    header->addLayout(buttons);
    header->setAlignment(buttons, Qt::AlignBottom);

    Layer* card = Layer::ensure(canvasContainer_);
    card->setCornerRadius(12);
    card->setBorderWidth(1);
    setAdaptiveColors(canvasContainer_, QuorrinBrand::gray50(), QuorrinBrand::gray100());
    canvasContainer_->setMinimumHeight(360);
    canvasContainer_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    wallTopLabel_->setText({}, QuorrinBrand::systemFont(QuorrinBrand::scaled(13)),
                           withAlpha(QuorrinBrand::textMuted(), 0.8));
    auto* inside = new QVBoxLayout(canvasContainer_);
    inside->setContentsMargins(0, wallLabelTop, 0, canvasInset);
    inside->setSpacing(0);
    auto* labelRow = new QHBoxLayout;
    labelRow->setContentsMargins(24, 0, 24, 0);
    labelRow->addWidget(wallTopLabel_);
    labelRow->addStretch(1);
    inside->addLayout(labelRow);
    inside->addSpacing(wallLabelToCanvas);
    auto* canvasRow = new QHBoxLayout;
    canvasRow->setContentsMargins(canvasInset, 0, canvasInset, 0);
    canvasRow->addWidget(canvas_, 1, Qt::AlignTop);
    inside->addLayout(canvasRow);
    inside->addStretch(1);

    auto* holder = new QWidget(this);
    holder->setFixedHeight(36);
    auto* holderRow = new QHBoxLayout(holder);
    holderRow->setContentsMargins(0, 0, 0, 0);
    if (const std::optional<QImage> wordmark = QuorrinBrand::bundleImage(QStringLiteral("wordmark"))) {
        inlineWordmark_->setPixmap(wordmarkPixmap(*wordmark, devicePixelRatioF()));
        holderRow->addWidget(inlineWordmark_, 0, Qt::AlignLeft | Qt::AlignVCenter);
    } else {
        inlineWordmark_->hide();
        auto* fallback =
            new BrandLabel(QStringLiteral("quorrin"), QuorrinBrand::systemFont(QuorrinBrand::scaled(17), 600),
                           withAlpha(QuorrinBrand::dark(), 0.7), holder);
        holderRow->addWidget(fallback, 0, Qt::AlignLeft | Qt::AlignVCenter);
    }
    holderRow->addStretch(1);

    auto* footer = new QHBoxLayout;
    footer->setContentsMargins(0, 0, 0, 0);
    footer->addWidget(holder, 1);
    footer->addStretch(1);
    footer->addWidget(shareButton_, 0, Qt::AlignVCenter);

    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(36, 28, 36, 32);
    root->setSpacing(18);
    root->addLayout(header);
    root->addWidget(canvasContainer_, 1);
    root->addLayout(footer);
}

void ExpandWallContentView::refresh(const QString& isoDate, const std::optional<QString>& prevLabel,
                                    bool isToday) {
    Database& store = *services_.store;
    const QList<Database::PromptRow> prompts = store.unassistedPromptsChronological(isoDate);
    const QMap<QString, int> usage = store.measureUsageCounts(7);

    const ExpandDates::Headline texts = ExpandDates::prettyHeadline(isoDate);
    const QString meta = texts.meta + separator + ExpandDates::promptCountText(prompts.size());
    titleLabel_->setText(texts.headline, QuorrinBrand::systemFont(QuorrinBrand::scaled(22), 600),
                         QuorrinBrand::dark());
    metaLabel_->setText(meta, QuorrinBrand::systemFont(QuorrinBrand::scaled(13)), QuorrinBrand::gray500());
    wallTopLabel_->setText(meta, QuorrinBrand::systemFont(QuorrinBrand::scaled(13)),
                           withAlpha(QuorrinBrand::textMuted(), 0.8));

    setDayButton(prevButton_,
                 prevLabel ? L10n::text("expand.nav.prevFormat", "\u2039 %@", "Previous-day button")
                                 .replace(QStringLiteral("%@"), *prevLabel)
                           : QStringLiteral("\u2039"),
                 prevLabel.has_value());
    setDayButton(todayButton_, todayButton_->text(), !isToday);
    setDayButton(nextButton_, nextButton_->text(), !isToday);

    const QList<Database::RewriteEventRow> rewrites = store.rewritesForDate(isoDate);
    const DailyTileView::ScoresOf scores = TileScoreReads::scoresOf(store, prompts);
    const QList<TileCanvas::Tile> tiles = DailyTileView::displayTiles(prompts, rewrites, usage, scores).tiles;
    canvas_->setTiles(tiles);
    canvas_->startSettleAnimation();
    canvas_->update();

    lastTiles_ = DailyTileView::shareableTiles(prompts, rewrites, usage, scores);
    lastDateText_ = texts.meta + separator + ExpandDates::promptCountText(lastTiles_.size());
    lastDateLabel_ = texts.meta;
    lastISODate_ = isoDate;

    if (!isRendering_)
        shareButton_->setEnabled(!tiles.isEmpty());
    fitCanvas();
}

void ExpandWallContentView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    fitCanvas();
}

void ExpandWallContentView::fitCanvas() {
    const QRect bounds = canvasContainer_->rect();
    const double width = bounds.width() - 2 * canvasInset;
    const double height =
        bounds.height() - wallLabelTop - wallTopLabel_->sizeHint().height() - wallLabelToCanvas - canvasInset;
    if (width > 0 && height > 0)
        canvas_->updateIntrinsicHeight(width, height);
}

void ExpandWallContentView::handleShare() {
    if (isRendering_ || lastTiles_.isEmpty())
        return;
    performShare(ShareFormat::png);
}

void ExpandWallContentView::performShare(ShareFormat format) {
    setRendering(true);
    DayShareRoad::Request request;
    request.tiles = lastTiles_;
    request.dateText = lastDateText_;
    request.dateLabel = lastDateLabel_;
    request.isoDate = lastISODate_;
    request.wordmark = QuorrinBrand::bundleImage(QStringLiteral("wordmark"));
    request.pattern = PatternLabelCatalog::resolve(request.tiles);
    Logger::log(QStringLiteral("expand-share: format=") +
                QString::fromLatin1(format == ShareFormat::gif   ? "gif"
                                    : format == ShareFormat::png ? "png"
                                                                 : "weeklyPNG") +
                QStringLiteral(" pattern=") + ShareLandingClient::patternCodeString(request.pattern));
    const QPointer<ExpandWallContentView> self(this);
    DayShareRoad::run(std::move(request), services_, [self](const DayShareRoad::Outcome& outcome) {
        if (!self)
            return;
        if (outcome.artefact)
            self->presentShareSheet(*outcome.artefact, outcome.caption, outcome.link);
        else
            self->presentShareError(outcome.failure.value_or(QString()));
        if (self)
            self->setRendering(false);
    });
}

void ExpandWallContentView::presentShareSheet(const QString& artifact, const std::optional<QString>& caption,
                                              const std::optional<QUrl>& landingURL) {
    const QRect button(shareButton_->mapToGlobal(QPoint(0, 0)), shareButton_->size());
    services_.sheet->present(ShareItem::of(caption, landingURL, artifact), {button});
    services_.removeLater(artifact);
}

void ExpandWallContentView::presentShareError(const QString& description) {
    services_.alert(
        {L10n::text("share.renderFailed.title", "Couldn't render your wall", "Share error alert title"),
         L10n::text("share.renderFailed.body", "The GIF render failed: %@", "Share error alert text")
             .replace(QStringLiteral("%@"), description),
         true});
}

void ExpandWallContentView::setRendering(bool rendering) {
    isRendering_ = rendering;
    shareButton_->setEnabled(!rendering);
    shareButton_->setTitle(rendering ? renderingTitle() : shareTitle());
}
