#include "MeasureScienceDeck.h"

#include "ui/design/AppAppearance.h"
#include "ui/design/BrandButton.h"
#include "ui/design/BrandControls.h"
#include "ui/design/BrandLabel.h"
#include "ui/design/Layer.h"
#include "ui/design/QuorrinBrand.h"
#include "ui/reports/MeasureCardView.h"
#include "ui/reports/MeasurePageText.h"

#include "Platform/workspace/Workspace.h"

#include "BuildInfo.h"

#include <QEasingCurve>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <algorithm>
#include <cmath>

namespace {

constexpr double disabledArrowAlpha = 0.35;

// Keeps an index to the cards: at most the last, then at least 0, so no cards gives 0.
int clampToCards(int index, int count) {
    return std::max(std::min(index, count - 1), 0);
}

void setArrowAlpha(BrandButton* arrow) {
    if (arrow->isEnabled()) {
        arrow->setGraphicsEffect(nullptr);
        return;
    }
    if (!qobject_cast<QGraphicsOpacityEffect*>(arrow->graphicsEffect())) {
        auto* effect = new QGraphicsOpacityEffect;
        effect->setOpacity(disabledArrowAlpha);
        arrow->setGraphicsEffect(effect);
    }
}

// Inset 14 from the sides and 12 from the top and bottom.
void pinContent(QLayout* layout) {
    layout->setContentsMargins(14, 12, 14, 12);
}

} // namespace

MeasureScienceDeck::LinkAddresses MeasureScienceDeck::buildLinkAddresses() {
    return {QString::fromUtf8(BuildInfo::scienceURL), QString::fromUtf8(BuildInfo::studyURL)};
}

const std::array<QString, 2>& MeasureScienceDeck::linkTitles() {
    static const std::array<QString, 2> titles{QStringLiteral("The Quorrin science"),
                                               QStringLiteral("KPMG · UT Austin study")};
    return titles;
}

MeasureScienceDeck::MeasureScienceDeck(QWidget* parent)
    : MeasureScienceDeck(MeasureGuideCatalog::all(), buildLinkAddresses(), parent) {}

MeasureScienceDeck::MeasureScienceDeck(std::vector<MeasureGuideCatalog::Guide> guides,
                                       LinkAddresses addresses, QWidget* parent)
    : QWidget(parent), guides_(std::move(guides)), addresses_(std::move(addresses)) {
    settle_ = new QTimer(this);
    settle_->setSingleShot(true);
    settle_->setInterval(settleDelayMs);
    connect(settle_, &QTimer::timeout, this, [this] { go(nearestIndex(), true); });

    snap_ = new QVariantAnimation(this);
    snap_->setDuration(snapDurationMs);
    snap_->setEasingCurve(brandEaseInOut());
    connect(snap_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        scroll_->horizontalScrollBar()->setValue(int(std::lround(value.toDouble())));
    });
    connect(snap_, &QVariantAnimation::finished, this, [this] { finishMove(snapMove_); });

    build();
    go(currentIndex_, false);
}

MeasureScienceDeck::~MeasureScienceDeck() = default;

int MeasureScienceDeck::nearestIndex(double x, int count) {
    // std::round rounds halves away from zero.
    const double index = std::round(x / stride);
    const double bounded = std::clamp(index, -1.0, double(std::max(count, 1)));
    return clampToCards(int(bounded), count);
}

int MeasureScienceDeck::nearestIndex() const {
    return nearestIndex(scroll_->horizontalScrollBar()->value(), int(guides_.size()));
}

std::optional<QUrl> MeasureScienceDeck::openableURL(const QString& address) {
    const QUrl url(address, QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty())
        return std::nullopt;
    const QString scheme = url.scheme();
    if (scheme != QLatin1String("https") && scheme != QLatin1String("http"))
        return std::nullopt;
    return url;
}

void MeasureScienceDeck::build() {
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(16);
    stack->addWidget(introPanel());
    stack->addWidget(navRow());
    stack->addWidget(carouselView());
    stack->addWidget(dotsRow());

    // The keyboard's road to every card: the links, then the arrows. The carousel and the dots take
    // no focus.
    if (links_.size() == 2) {
        setTabOrder(links_[0], links_[1]);
        setTabOrder(links_[1], prev_);
    }
    setTabOrder(prev_, next_);
}

QWidget* MeasureScienceDeck::introPanel() {
    using namespace QuorrinBrand;
    auto* panel = new QWidget;
    Layer::ensure(panel)->setCornerRadius(8);
    setAdaptiveColors(panel, primarySoft(), std::nullopt);
    auto* stack = new QVBoxLayout(panel);
    pinContent(stack);
    stack->setSpacing(0);
    stack->addWidget(MeasurePageText::eyebrow(QStringLiteral("The science")));
    stack->addSpacing(6);
    stack->addWidget(MeasurePageText::body(
        QStringLiteral(
            "These four measures come from 50 years of cognitive-science research — 500+ peer-reviewed "
            "publications and 30 validated measures of how people actually think. We read behaviour, not "
            "self-report: what your prompts do, not what you say about your thinking."),
        textOnLight()));
    stack->addSpacing(10);
    stack->addWidget(MeasurePageText::body(
        QStringLiteral(
            "In 2026, KPMG and the University of Texas at Austin's McCombs School analysed 1.4 million "
            "real workplace AI interactions from 2,597 people. Their finding, published in Harvard "
            "Business Review: only about 5% used AI sophisticatedly."),
        textOnLight()));
    stack->addSpacing(10);
    stack->addWidget(MeasurePageText::body(
        QStringLiteral("Your four measures line up with what set that 5% apart — swipe through to see how."),
        textMuted()));
    stack->addSpacing(10);

    auto* row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(16);
    for (int tag = 0; tag < int(linkTitles().size()); ++tag) {
        auto* link = new BrandButton(linkTitles()[std::size_t(tag)]);
        QuorrinBrand::styleGhostButton(link, primary());
        link->setCursor(Qt::PointingHandCursor);
        connect(link, &QAbstractButton::clicked, this, [this, tag] { openSource(tag); });
        row->addWidget(link);
        links_.push_back(link);
    }
    row->addStretch(1);
    stack->addLayout(row);
    return panel;
}

QWidget* MeasureScienceDeck::navRow() {
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);
    layout->addWidget(MeasurePageText::eyebrow(QStringLiteral("Your four measures")), 0, Qt::AlignVCenter);
    layout->addStretch(1);
    prev_ = new BrandButton;
    next_ = new BrandButton;
    QuorrinBrand::styleArrowButton(prev_, QStringLiteral("‹"), false);
    QuorrinBrand::styleArrowButton(next_, QStringLiteral("›"), false);
    connect(prev_, &QAbstractButton::clicked, this, &MeasureScienceDeck::prevTapped);
    connect(next_, &QAbstractButton::clicked, this, &MeasureScienceDeck::nextTapped);
    layout->addWidget(prev_, 0, Qt::AlignVCenter);
    layout->addWidget(next_, 0, Qt::AlignVCenter);
    return row;
}

QWidget* MeasureScienceDeck::carouselView() {
    scroll_ = new QScrollArea;
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->setWidgetResizable(false);
    scroll_->setFocusPolicy(Qt::NoFocus);
    scroll_->viewport()->setAutoFillBackground(false);
    scroll_->viewport()->setFocusPolicy(Qt::NoFocus);
    // As wide as the deck, whatever the cards' width: the cards scroll inside it.
    scroll_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);

    track_ = new QWidget;
    auto* layout = new QHBoxLayout(track_);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(cardSpacing);
    const int count = int(guides_.size());
    for (int i = 0; i < count; ++i) {
        auto* card = new MeasureCardView(guides_[std::size_t(i)], i, count);
        card->setFixedWidth(cardWidth);
        layout->addWidget(card);
        cards_.push_back(card);
    }
    scroll_->setWidget(track_);
    // The page shows through between and beside the cards.
    track_->setAutoFillBackground(false);
    scroll_->viewport()->installEventFilter(this);
    connect(scroll_->horizontalScrollBar(), &QScrollBar::valueChanged, this,
            &MeasureScienceDeck::boundsChanged);
    layoutTrack();
    return scroll_;
}

QWidget* MeasureScienceDeck::dotsRow() {
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(dotSize);
    layout->addStretch(1);
    for (std::size_t i = 0; i < guides_.size(); ++i) {
        auto* dot = new QWidget;
        dot->setFixedSize(dotSize, dotSize);
        Layer::ensure(dot)->setCornerRadius(dotSize / 2.0);
        dot->installEventFilter(this);
        layout->addWidget(dot, 0, Qt::AlignVCenter);
        dots_.push_back(dot);
    }
    layout->addStretch(1);
    row->setFixedHeight(dotSize);
    return row;
}

// The track ends with an inset of the visible width less one card, so that every card's offset is in
// the scroll range: without it the last card could not be scrolled to.
void MeasureScienceDeck::layoutTrack() {
    const int count = int(cards_.size());
    const int inset = std::max(0, scroll_->viewport()->width() - cardWidth);
    track_->layout()->setContentsMargins(0, 0, inset, 0);
    int height = 0;
    for (MeasureCardView* card : cards_)
        height = std::max(height, card->heightForWidth(cardWidth));
    const int width = count * cardWidth + std::max(0, count - 1) * cardSpacing + inset;
    track_->setFixedSize(width, height);
    scroll_->setFixedHeight(height);
}

bool MeasureScienceDeck::eventFilter(QObject* watched, QEvent* event) {
    if (scroll_ && watched == scroll_->viewport() && event->type() == QEvent::Resize) {
        layoutTrack();
        return false;
    }
    const auto dot = std::find(dots_.begin(), dots_.end(), watched);
    if (dot == dots_.end())
        return QWidget::eventFilter(watched, event);
    // A click is a press and a release inside the same dot.
    if (event->type() != QEvent::MouseButtonPress && event->type() != QEvent::MouseButtonRelease)
        return QWidget::eventFilter(watched, event);
    const auto* mouse = static_cast<const QMouseEvent*>(event);
    if (mouse->button() != Qt::LeftButton)
        return true;
    if (event->type() == QEvent::MouseButtonPress) {
        pressedDot_ = *dot;
        return true;
    }
    const bool inside = pressedDot_ == *dot && (*dot)->rect().contains(mouse->position().toPoint());
    pressedDot_ = nullptr;
    if (inside)
        dotTapped(int(dot - dots_.begin()));
    return true;
}

void MeasureScienceDeck::refreshChrome() {
    using namespace QuorrinBrand;
    for (std::size_t i = 0; i < dots_.size(); ++i) {
        const bool current = int(i) == currentIndex_;
        dots_[i]->setFixedWidth(current ? dotActiveWidth : dotSize);
        setAdaptiveColors(dots_[i], current ? primary() : gray300(), std::nullopt);
        Layer::ensure(dots_[i])->setCornerRadius(dotSize / 2.0);
    }
    const int count = int(guides_.size());
    prev_->setEnabled(currentIndex_ > 0);
    next_->setEnabled(currentIndex_ < count - 1);
    setArrowAlpha(prev_);
    setArrowAlpha(next_);
}

void MeasureScienceDeck::go(int index, bool animated) {
    currentIndex_ = clampToCards(index, int(guides_.size()));
    refreshChrome();
    const int x = currentIndex_ * stride;
    isSnapping_ = true;
    // This move replaces any under way and any snap still waiting.
    settle_->stop();
    snap_->stop();
    const std::uint64_t move = ++moves_;
    if (animated) {
        snapMove_ = move;
        snap_->setStartValue(double(scroll_->horizontalScrollBar()->value()));
        snap_->setEndValue(double(x));
        snap_->start();
        return;
    }
    QTimer::singleShot(0, this, [this, move, x] {
        if (move != moves_)
            return;
        scroll_->horizontalScrollBar()->setValue(x);
        finishMove(move);
    });
}

void MeasureScienceDeck::finishMove(std::uint64_t move) {
    if (move != moves_)
        return;
    isSnapping_ = false;
    emit moveFinished(currentIndex_);
}

void MeasureScienceDeck::boundsChanged() {
    if (isSnapping_)
        return;
    const int nearest = nearestIndex();
    if (nearest != currentIndex_) {
        currentIndex_ = nearest;
        refreshChrome();
    }
    settle_->start();
}

void MeasureScienceDeck::prevTapped() {
    go(currentIndex_ - 1, true);
}

void MeasureScienceDeck::nextTapped() {
    go(currentIndex_ + 1, true);
}

void MeasureScienceDeck::dotTapped(int index) {
    if (index < 0 || index >= int(dots_.size()))
        return;
    go(index, true);
}

void MeasureScienceDeck::openSource(int tag) {
    if (tag < 0 || tag >= int(addresses_.size()))
        return;
    const auto url = openableURL(addresses_[std::size_t(tag)]);
    if (!url)
        return;
    if (const auto workspace = Workspace::current())
        workspace->open(*url);
}
