#include "PopoverContentView.h"

#include "ui/design/AppAppearance.h"
#include "ui/design/ArrangedStack.h"
#include "ui/design/BrandButton.h"
#include "ui/design/BrandLabel.h"
#include "ui/design/Layer.h"
#include "ui/design/QuorrinBrand.h"
#include "ui/mainwindow/DailyTileCard.h"
#include "ui/mainwindow/TileDetailPopup.h"
#include "ui/menubar/AchievementBanner.h"
#include "ui/reports/MeasureDetailPanelView.h"
#include "ui/reports/MeasureReadout.h"
#include "ui/reports/WhatWeSeeTeaserView.h"

#include "recaps/MilestoneStore.h"
#include "store/Database.h"

#include "Platform/accessibility/Accessibility.h"
#include "Platform/appearance/Appearance.h"
#include "Platform/foundation/Localization.h"
#include "Platform/workspace/Workspace.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QUrl>
#include <QVBoxLayout>

#include <cmath>

namespace {

using namespace QuorrinBrand;

constexpr double wordmarkHeight = 14;
constexpr double wordmarkMaxWidth = 110;
constexpr double wordmarkAlpha = 0.6;

// The artwork scaled down to 14 px high (at most 110 wide) at 60 % opacity; none without it.
QPixmap wordmarkPixmap(qreal dpr) {
    const std::optional<QImage> image = bundleImage(QStringLiteral("wordmark"));
    if (!image || image->isNull())
        return {};
    const QSizeF natural = QSizeF(image->size()) / image->devicePixelRatio();
    double scale = std::min(1.0, wordmarkHeight / natural.height());
    scale = std::min(scale, wordmarkMaxWidth / natural.width());
    const QSizeF shown = natural * scale;
    QImage canvas(QSize(int(std::ceil(shown.width() * dpr)), int(std::ceil(shown.height() * dpr))),
                  QImage::Format_ARGB32_Premultiplied);
    canvas.fill(Qt::transparent);
    {
        QPainter painter(&canvas);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.setOpacity(wordmarkAlpha);
        painter.drawImage(QRectF(QPointF(0, 0), QSizeF(canvas.size())), *image);
    }
    canvas.setDevicePixelRatio(dpr);
    return QPixmap::fromImage(canvas);
}

QString trimmed(const std::optional<QString>& text) {
    return text ? text->trimmed() : QString();
}

} // namespace

PopoverContentView::PopoverContentView(QWidget* parent) : PopoverContentView(Dependencies{}, parent) {}

PopoverContentView::PopoverContentView(Dependencies dependencies, QWidget* parent)
    : QWidget(parent), deps_(std::move(dependencies)) {
    if (!deps_.store)
        deps_.store = &Database::shared();
    if (!deps_.milestones)
        deps_.milestones = &MilestoneStore::shared();
    if (!deps_.accessibility)
        deps_.accessibility = Accessibility::current();
    if (!deps_.workspace)
        deps_.workspace = Workspace::current();
    if (!deps_.appearance)
        deps_.appearance = Appearance::shared();
    if (!deps_.firstFive.store)
        deps_.firstFive.store = deps_.store;
    build();
}

PopoverContentView::~PopoverContentView() = default;

QString PopoverContentView::heroGreeting(const std::optional<QString>& firstName,
                                         const std::optional<QString>& displayName) {
    QString name = trimmed(firstName);
    if (name.isEmpty()) {
        const QStringList words = trimmed(displayName).split(QLatin1Char(' '), Qt::SkipEmptyParts);
        name = words.value(0);
    }
    if (name.isEmpty())
        return QStringLiteral("Hello, how are you thinking today?");
    return QStringLiteral("Hello ") + name + QStringLiteral(", how are you thinking today?");
}

void PopoverContentView::build() {
    setFixedSize(contentWidth, contentHeight);
    setAdaptiveColors(this, surface(), std::nullopt);
    const QPointer<PopoverContentView> self(this);

    // The column scrolls rather than squeezing its parts when the largest text makes it taller than
    // the popover.
    columnScroll_ = new QScrollArea(this);
    columnScroll_->setFrameShape(QFrame::NoFrame);
    columnScroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    columnScroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    columnScroll_->setWidgetResizable(true);
    columnScroll_->setAutoFillBackground(false);
    columnScroll_->viewport()->setAutoFillBackground(false);
    mainStack_ = new QWidget;
    mainStack_->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Minimum); // never below its hint
    auto* column = new QVBoxLayout(mainStack_);
    column->setContentsMargins(20, 28, 20, 14);
    arranged_ = new ArrangedStack(column, 16);

    // 1. The accessibility banner. Its title is a wrapping label inside the button: where one line
    // cannot hold it (the largest text) the banner grows a line rather than cutting off the
    // instruction.
    const QString bannerTitle =
        L10n::text("popover.axBanner.title", "Accessibility access is off \u2014 tap to fix  \u203A",
                   "Banner shown in the popover when AX trust has been revoked");
    axBanner_ = new BrandButton;
    axBanner_->setAccessibleName(bannerTitle);
    axBannerTitle_ = new BrandLabel(bannerTitle, systemFont(scaled(13)), danger(), axBanner_);
    axBannerTitle_->setWordWrap(true);
    axBannerTitle_->setAlignment(Qt::AlignCenter);
    axBannerTitle_->setAttribute(Qt::WA_TransparentForMouseEvents);
    axBanner_->setContentTint(danger());
    axBanner_->setToolTip(L10n::text(
        "popover.axBanner.tooltip",
        "Quorrin can't read your prompts until the desktop's accessibility support is on. Click to turn "
        "it on, then restart your AI apps; start Chromium-family browsers with "
        "--force-renderer-accessibility.",
        "Tooltip explaining the AX-off banner"));
    Layer* bannerLayer = Layer::ensure(axBanner_);
    bannerLayer->setCornerRadius(8);
    bannerLayer->setBorderWidth(1);
    QColor borderLight = danger().light, borderDark = danger().dark;
    borderLight.setAlphaF(0.25);
    borderDark.setAlphaF(0.25);
    setAdaptiveColors(axBanner_, dangerSoft(), BrandColor{borderLight, borderDark});
    {
        constexpr int bannerHeight = 34, sideInset = 10;
        const int titleWidth = columnWidth - 2 * sideInset;
        const int titleHeight = axBannerTitle_->heightForWidth(titleWidth);
        const int oneLine = axBannerTitle_->sizeHint().height();
        const int height = std::max(bannerHeight, bannerHeight - oneLine + titleHeight);
        axBanner_->setFixedSize(columnWidth, height);
        axBannerTitle_->setGeometry(sideInset, (height - titleHeight) / 2, titleWidth, titleHeight);
    }
    axBanner_->setCursor(Qt::PointingHandCursor);
    connect(axBanner_, &BrandButton::clicked, this, &PopoverContentView::handleAXBannerTap);
    axBanner_->hide();
    arranged_->addArrangedView(axBanner_, 0, Qt::AlignLeft);
    arranged_->setCustomSpacing(12, axBanner_);

    // 2. The milestone banner.
    achievementBanner_ = new AchievementBanner(*deps_.milestones, deps_.appearance);
    achievementBanner_->setFixedWidth(columnWidth);
    achievementBanner_->hide();
    achievementBanner_->onShareRequested = [self](const PendingMilestone& milestone, QWidget* anchor) {
        if (self && self->onMilestoneShareRequested)
            self->onMilestoneShareRequested(milestone, anchor);
    };
    arranged_->addArrangedView(achievementBanner_, 0, Qt::AlignLeft);
    arranged_->setCustomSpacing(12, achievementBanner_);

    // 3. The greeting.
    heroLabel_ = new BrandLabel(QString(), systemFont(scaled(17), 600), textOnLight());
    heroLabel_->setWordWrap(true);
    heroLabel_->setMaximumLines(2);
    heroLabel_->setPreferredMaxLayoutWidth(columnWidth);
    arranged_->addArrangedView(heroLabel_, 0, Qt::AlignLeft);
    arranged_->setCustomSpacing(10, heroLabel_);

    // 4. Today's wall, and the popover that reads one of its tiles (above it, over this popover).
    measuresPanel_ = new DailyTileCard(*deps_.store);
    measuresPanel_->setFixedWidth(columnWidth);
    tileDetailPopover_ = new TileDetailPopup(this);
    measuresPanel_->onTileClick = [self](const TileDetailPopover::Detail& detail, QWidget* view,
                                         const QRectF& rect) {
        if (self)
            self->tileDetailPopover_->show(detail, rect, view, Popover::Edge::maxY);
    };
    measuresPanel_->onExpandClick = [self] {
        if (self && self->onExpandRequested)
            self->onExpandRequested();
    };
    measuresPanel_->onShareClick = [self](QWidget* anchor) {
        if (self && self->onShareRequested)
            self->onShareRequested(anchor);
    };
    arranged_->addArrangedView(measuresPanel_, 0, Qt::AlignLeft);
    arranged_->setCustomSpacing(12, measuresPanel_);

    // 5. What we see.
    whatWeSeeTeaser_ = new WhatWeSeeTeaserView(*deps_.store);
    whatWeSeeTeaser_->hide();
    whatWeSeeTeaser_->onTap = [self](const QString& dimensionKey) {
        if (self)
            self->showMeasure(dimensionKey);
    };
    arranged_->addArrangedView(whatWeSeeTeaser_, 0, Qt::AlignLeft);
    arranged_->setCustomSpacing(12, whatWeSeeTeaser_);

    // 6. The first five rewrites.
    firstFiveCard_ = new FirstFiveRewritesCard(deps_.firstFive);
    firstFiveCard_->setFixedWidth(columnWidth);
    firstFiveCard_->hide();
    arranged_->addArrangedView(firstFiveCard_, 0, Qt::AlignLeft);
    arranged_->setCustomSpacing(12, firstFiveCard_);

    // 7 and 8. The separator and the footer.
    separator_ = new QWidget;
    separator_->setFixedSize(columnWidth, 1);
    setAdaptiveColors(separator_, gray200(), std::nullopt);
    arranged_->addArrangedView(separator_, 0, Qt::AlignLeft);
    footer_ = buildFooter();
    arranged_->addArrangedView(footer_, 0, Qt::AlignLeft);
    column->addStretch(1);
    columnScroll_->setWidget(mainStack_);
    mainStack_->setAutoFillBackground(false); // setWidget turns it on: the view's surface shows through

    // The second page, over the same area, hidden until a measure is opened.
    measureDetailPanel_ = new MeasureDetailPanelView(this);
    measureDetailPanel_->hide();
    measureDetailPanel_->onBack = [self] {
        if (self)
            self->showMainColumn();
    };
    measureDetailPanel_->onExampleRequested = [self](const QString& dimensionKey) {
        if (self)
            self->handleMeasureExampleRequest(dimensionKey);
    };

    columnScroll_->setGeometry(rect());
    measureDetailPanel_->setGeometry(rect());
}

QWidget* PopoverContentView::buildFooter() {
    auto* footer = new QWidget;
    footer->setFixedWidth(columnWidth);
    auto* row = new QHBoxLayout(footer);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    wordmark_ = new QLabel;
    wordmark_->setPixmap(wordmarkPixmap(devicePixelRatioF() > 1 ? devicePixelRatioF() : 2.0));
    wordmark_->setFixedHeight(int(wordmarkHeight));
    wordmark_->setAccessibleName(QStringLiteral("Pondrel"));
    row->addWidget(wordmark_, 0, Qt::AlignVCenter);
    row->addStretch(1);
    openButton_ = new BrandButton(L10n::text("popover.footer.open", "Open Pondrel  \u2197",
                                             "Footer button that opens the main dwell window"));
    styleGhostButton(openButton_, textOnLight());
    openButton_->setCursor(Qt::PointingHandCursor);
    connect(openButton_, &BrandButton::clicked, this, &PopoverContentView::handleOpenWindowTap);
    row->addWidget(openButton_, 0, Qt::AlignVCenter);
    return footer;
}

void PopoverContentView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    columnScroll_->setGeometry(rect());
    measureDetailPanel_->setGeometry(rect());
}

void PopoverContentView::render() {
    const std::optional<AuthUser> user = deps_.currentUser ? deps_.currentUser() : std::nullopt;
    heroLabel_->setText(user ? heroGreeting(user->firstName, user->displayName) : heroGreeting({}, {}),
                        systemFont(scaled(17), 600), textOnLight());
    measuresPanel_->render();
    achievementBanner_->refreshFromStore();
    whatWeSeeTeaser_->setVisible(whatWeSeeTeaser_->renderFeatured());
    firstFiveCard_->setVisible(firstFiveCard_->render());
    mainStack_->updateGeometry();
    if (QLayout* layout = mainStack_->layout())
        layout->invalidate();
    update();
}

void PopoverContentView::refreshTiles() {
    measuresPanel_->render();
}

void PopoverContentView::refreshAchievements() {
    achievementBanner_->refreshFromStore();
}

void PopoverContentView::setAccessibilityBannerVisible(bool visible) {
    axBanner_->setVisible(visible);
}

void PopoverContentView::handleOpenWindowTap() {
    if (onOpenWindow)
        onOpenWindow();
}

void PopoverContentView::handleAXBannerTap() {
    Accessibility& accessibility = *deps_.accessibility;
    // Asking turns the accessibility bus on; the answer read again says whether that took.
    const bool trusted = accessibility.isProcessTrusted(true) || accessibility.isProcessTrusted(false);
    if (trusted) {
        if (deps_.offerChromiumLaunchers)
            deps_.offerChromiumLaunchers();
        return;
    }
    deps_.workspace->open(QUrl(Workspace::accessibilitySettingsURL));
}

void PopoverContentView::showMeasure(const QString& dimensionKey) {
    measureDetailPanel_->render(dimensionKey, MeasureReadout::compute(dimensionKey, *deps_.store));
    columnScroll_->hide();
    measureDetailPanel_->show();
    measureDetailPanel_->raise();
    askForSize();
}

void PopoverContentView::showMainColumn() {
    measureDetailPanel_->hide();
    columnScroll_->show();
    askForSize();
}

void PopoverContentView::askForSize() {
    if (onResize)
        onResize(QSize(contentWidth, contentHeight));
}

void PopoverContentView::handleMeasureExampleRequest(const QString& dimensionKey) {
    Database& store = *deps_.store;
    const std::optional<MeasureReadout::Readout> readout = MeasureReadout::compute(dimensionKey, store);
    if (!readout) {
        measureDetailPanel_->showNoExampleAvailable();
        return;
    }
    if (readout->cta == MeasureReadout::CTAKind::couldGrow) {
        if (const auto example = store.recentCouldGrowExample(dimensionKey, 30)) {
            measureDetailPanel_->showCouldGrowExample(example->originalPrompt, example->rewrittenPrompt,
                                                      example->explanation);
            return;
        }
    } else if (const auto example = store.recentDidWellExample(dimensionKey, 30)) {
        measureDetailPanel_->showDidWellExample(example->promptText, example->rationale);
        return;
    }
    measureDetailPanel_->showNoExampleAvailable();
}
