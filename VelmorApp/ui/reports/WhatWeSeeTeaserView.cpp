#include "WhatWeSeeTeaserView.h"

#include "ui/design/AILabelPill.h"
#include "ui/design/AppAppearance.h"
#include "ui/design/BrandLabel.h"
#include "ui/design/Layer.h"
#include "ui/design/QuorrinBrand.h"
#include "ui/reports/MeasureDetailPanelView.h"
#include "ui/reports/MeasurePageText.h"
#include "ui/reports/MeasureReadout.h"

#include "store/Database.h"

#include "Platform/foundation/Localization.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QEvent>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QVBoxLayout>

#include <mutex>

namespace {

using namespace QuorrinBrand;

constexpr int rowInset = 12, rowSpacing = 10;

// A button named by its narrative at the moment it is asked, pressed like a click.
class TeaserAccessible final : public QAccessibleWidget {
public:
    explicit TeaserAccessible(WhatWeSeeTeaserView* teaser) : QAccessibleWidget(teaser, QAccessible::Button) {}
    WhatWeSeeTeaserView* teaser() const { return static_cast<WhatWeSeeTeaserView*>(widget()); }
    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Name)
            return teaser()->accessibilityLabel();
        return QAccessibleWidget::text(t);
    }
    QStringList actionNames() const override { return {pressAction()}; }
    void doAction(const QString& name) override {
        if (name == pressAction())
            teaser()->accessibilityPerformPress();
    }
};

QAccessibleInterface* teaserFactory(const QString& className, QObject* object) {
    if (className == QLatin1String("WhatWeSeeTeaserView") && object && object->isWidgetType())
        return new TeaserAccessible(static_cast<WhatWeSeeTeaserView*>(object));
    return nullptr;
}

// "%@" replaced as plain text: a narrative holding "%1" stays as it is.
QString fill(const QString& format, const QString& value) {
    QString out = format;
    const qsizetype at = out.indexOf(QStringLiteral("%@"));
    if (at >= 0)
        out.replace(at, 2, value);
    return out;
}

} // namespace

WhatWeSeeTeaserView::WhatWeSeeTeaserView(QWidget* parent) : WhatWeSeeTeaserView(Database::shared(), parent) {}

WhatWeSeeTeaserView::WhatWeSeeTeaserView(Database& store, QWidget* parent)
    : FocusableWidget(parent), store_(store) {
    static std::once_flag once;
    std::call_once(once, [] { QAccessible::installFactory(teaserFactory); });
    build();
}

void WhatWeSeeTeaserView::build() {
    Layer* layer = Layer::ensure(this);
    layer->setCornerRadius(8);
    layer->setBorderWidth(1);
    layer->setFocusRingRadius(8);
    setAdaptiveColors(this, gray50(), gray100());
    setFixedWidth(tileWidth);
    setCursor(Qt::PointingHandCursor);

    eyebrow_ = MeasurePageText::eyebrow(QStringLiteral("WHAT WE SEE"));
    eyebrow_->setMaximumLines(1);
    narrativeLabel_ = new BrandLabel(QString(), systemFont(scaled(13)), textOnLight());
    narrativeLabel_->setWordWrap(true);
    // The narrative is one sentence of a fixed set; it takes the lines it needs (four for the
    // longest, and more at the larger text sizes) rather than ending mid-word.
    narrativeLabel_->setPreferredMaxLayoutWidth(272);
    chevron_ = new BrandLabel(QStringLiteral("\u203A"), systemFont(18, 300), textMuted());
    chevron_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);

    auto* column = new QWidget;
    auto* columnLayout = new QVBoxLayout(column);
    columnLayout->setContentsMargins(0, 0, 0, 0);
    columnLayout->setSpacing(4);
    columnLayout->addWidget(eyebrow_, 0, Qt::AlignLeft);
    // Where the eyebrow and the pill do not fit side by side, the pill takes this line of its own.
    pillSlot_ = new QWidget;
    columnLayout->addWidget(pillSlot_);
    columnLayout->addWidget(narrativeLabel_, 0, Qt::AlignLeft);
    column->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(rowInset, 10, rowInset, 10);
    row->setSpacing(rowSpacing);
    row->addWidget(column, 1, Qt::AlignVCenter);
    row->addWidget(chevron_, 0, Qt::AlignVCenter);

    // Beside the eyebrow, 8 px before the chevron, kept there whenever either moves; where both do
    // not fit side by side with 6 px between them (Inter at the larger text sizes), on its own line
    // under the eyebrow, so the eyebrow stays whole. Decided once from the fonts and the tile's fixed
    // insets, before the tile is first sized.
    aiPill_ = new AILabelPill(this);
    const int pillRight = tileWidth - rowInset - chevron_->sizeHint().width() - rowSpacing - 8;
    pillBesideEyebrow_ =
        rowInset + eyebrow_->sizeHint().width() + 6 + aiPill_->sizeHint().width() <= pillRight;
    pillSlot_->setFixedHeight(aiPill_->sizeHint().height());
    pillSlot_->setVisible(!pillBesideEyebrow_);
    eyebrow_->installEventFilter(this);
    chevron_->installEventFilter(this);
    column->installEventFilter(this);
    pillSlot_->installEventFilter(this);

    // Every press is the tile's, whatever lies under the pointer.
    for (QWidget* child : findChildren<QWidget*>())
        child->setAttribute(Qt::WA_TransparentForMouseEvents);
}

bool WhatWeSeeTeaserView::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Move || event->type() == QEvent::Resize)
        placePill();
    return FocusableWidget::eventFilter(watched, event);
}

void WhatWeSeeTeaserView::placePill() {
    const QSize size = aiPill_->sizeHint();
    const QRect eyebrow(eyebrow_->mapTo(this, QPoint(0, 0)), eyebrow_->size());
    const int right = chevron_->geometry().left() - 8;
    if (pillBesideEyebrow_) {
        aiPill_->setGeometry(right - size.width(), eyebrow.center().y() - size.height() / 2, size.width(),
                             size.height());
    } else {
        const QPoint slot = pillSlot_->mapTo(this, QPoint(0, 0));
        aiPill_->setGeometry(slot.x(), slot.y(), size.width(), size.height());
    }
    const int room = pillBesideEyebrow_ ? std::max(0, aiPill_->x() - 6 - eyebrow.x()) : QWIDGETSIZE_MAX;
    if (eyebrow_->maximumWidth() != room)
        eyebrow_->setMaximumWidth(room);
}

bool WhatWeSeeTeaserView::renderFeatured() {
    const auto featured = MeasureReadout::featured(store_);
    if (!featured) {
        currentDimensionKey_.reset();
        return false;
    }
    currentDimensionKey_ = featured->first;
    narrativeLabel_->setText(featured->second.narrative, systemFont(scaled(13)), textOnLight());
    setToolTip(fill(L10n::text("teaser.open.tooltip", "Open %@",
                               "Tooltip on the 'what we see' teaser tile. %@ is a measure name like "
                               "'Information management'"),
                    MeasureDetailPanelView::displayName(featured->first)));
    return true;
}

QString WhatWeSeeTeaserView::accessibilityLabel() const {
    return fill(L10n::text("teaser.a11y", "What we see today: %@",
                           "VoiceOver label for the popover 'What we see' teaser tile. %@ is the "
                           "AI-generated one-line narrative."),
                narrativeLabel_->text());
}

bool WhatWeSeeTeaserView::accessibilityPerformPress() {
    if (!currentDimensionKey_)
        return false;
    if (onTap)
        onTap(*currentDimensionKey_);
    return true;
}

void WhatWeSeeTeaserView::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        FocusableWidget::mousePressEvent(event);
        return;
    }
    event->accept();
    if (currentDimensionKey_ && onTap)
        onTap(*currentDimensionKey_);
}
