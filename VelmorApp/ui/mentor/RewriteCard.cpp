#include "ui/mentor/RewriteCard.h"

#include "Platform/foundation/Iso8601.h"
#include "ui/design/AppAppearance.h"
#include "ui/design/BrandLabel.h"
#include "ui/design/Layer.h"
#include "ui/design/QuorrinBrand.h"
#include "ui/reports/MeasureDetailPanelView.h"

#include <QHBoxLayout>
#include <QLocale>
#include <QVBoxLayout>

using namespace QuorrinBrand;

namespace {

BrandLabel* wrapping(const QString& text, const QFont& font, const BrandColor& color, QWidget* parent) {
    auto* label = new BrandLabel(text, font, color, parent);
    label->setWordWrap(true);
    return label;
}

} // namespace

void RewriteCard::styleContainer() {
    Layer* layer = Layer::ensure(this);
    layer->setCornerRadius(8);
    layer->setBorderWidth(1);
    setAdaptiveColors(this, surface(), gray200());
}

RewriteCard::RewriteCard(const Database::RewriteRecord& record, QWidget* parent) : QWidget(parent) {
    styleContainer();
    const BrandColor lens = measureColor(record.measure);

    pill_ = new QWidget(this);
    BrandColor fill = lens;
    fill.light.setAlphaF(0.12f);
    fill.dark.setAlphaF(0.12f);
    Layer::ensure(pill_)->setCornerRadius(9);
    setAdaptiveColors(pill_, fill, std::nullopt);
    // The lens colour itself is too light to read as text on its own soft fill: its text shade.
    pillLabel_ = new BrandLabel(MeasureDetailPanelView::displayName(record.measure),
                                systemFont(scaled(11), 500), textShade(lens), pill_);
    auto* pillLayout = new QHBoxLayout(pill_);
    pillLayout->setContentsMargins(9, 3, 9, 3);
    pillLayout->addWidget(pillLabel_);
    pill_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);

    timeLabel_ = new BrandLabel(timeText(record.ts), systemFont(scaled(11)), gray500(), this);
    auto* header = new QHBoxLayout;
    header->setContentsMargins(0, 0, 0, 0);
    header->setSpacing(8);
    header->addWidget(pill_, 0, Qt::AlignVCenter);
    header->addStretch(1);
    header->addWidget(timeLabel_, 0, Qt::AlignVCenter);

    auto* body = new QVBoxLayout(this);
    body->setContentsMargins(16, 14, 16, 14);
    body->setSpacing(5);
    body->addLayout(header);
    body->addSpacing(10 - 5);
    body->addWidget(
        new BrandLabel(QStringLiteral("YOU WROTE"), systemFont(scaled(11), 500), gray500(), this));
    originalLabel_ = wrapping(record.original, systemFont(scaled(13)), textMuted(), this);
    body->addWidget(originalLabel_);
    body->addSpacing(11 - 5);
    body->addWidget(
        new BrandLabel(QStringLiteral("REWROTE TO"), systemFont(scaled(11), 500), gray500(), this));
    rewrittenLabel_ = wrapping(record.rewritten, systemFont(scaled(13)), textOnLight(), this);
    body->addWidget(rewrittenLabel_);
}

RewriteCard::RewriteCard(const QString& emptyText, QWidget* parent) : QWidget(parent) {
    styleContainer();
    emptyLabel_ = wrapping(emptyText, systemFont(scaled(13)), textMuted(), this);
    auto* body = new QVBoxLayout(this);
    body->setContentsMargins(16, 16, 16, 16);
    body->addWidget(emptyLabel_);
}

QString RewriteCard::timeText(const QString& storedInstant) {
    const std::optional<QDateTime> instant = Iso8601::velmor().date(storedInstant);
    if (!instant)
        return {};
    return QLocale(QLocale::English, QLocale::UnitedStates)
        .toString(instant->toLocalTime(), QStringLiteral("MMM d \u00B7 h:mm AP"));
}
