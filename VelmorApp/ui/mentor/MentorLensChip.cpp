#include "MentorLensChip.h"

#include "ui/design/AppAppearance.h"
#include "ui/design/Layer.h"
#include "ui/design/QuorrinBrand.h"
#include "ui/mentor/MentorRewriteView.h"
#include "ui/mentor/MentorViewStyle.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>

#include <mutex>

namespace {

constexpr int horizontalInset = 8, verticalInset = 4, spacing = 5, dotSize = 7;

class ChipAccessible final : public QAccessibleWidget {
public:
    explicit ChipAccessible(MentorLensChip* chip) : QAccessibleWidget(chip, QAccessible::Button) {}
    MentorLensChip* chip() const { return static_cast<MentorLensChip*>(widget()); }
    QStringList actionNames() const override {
        return chip()->isCurrent() ? QStringList() : QStringList{pressAction()};
    }
    void doAction(const QString& name) override {
        if (name == pressAction())
            chip()->accessibilityPerformPress();
    }
};

QAccessibleInterface* chipFactory(const QString& className, QObject* object) {
    if (className == QLatin1String("MentorLensChip") && object && object->isWidgetType())
        return new ChipAccessible(static_cast<MentorLensChip*>(object));
    return nullptr;
}

} // namespace

MentorLensChip::MentorLensChip(const QString& dimension, bool isCurrent, QWidget* parent)
    : QWidget(parent), dimension_(dimension), isCurrent_(isCurrent),
      name_(MentorRewriteView::chipName(dimension)) {
    static std::once_flag once;
    std::call_once(once, [] { QAccessible::installFactory(chipFactory); });

    using namespace QuorrinBrand;
    Layer* layer = Layer::ensure(this);
    layer->setCornerRadius(6);
    layer->setBorderWidth(1);
    setAdaptiveColors(this, isCurrent ? primarySoft() : surface(), isCurrent ? primary() : gray200());

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(horizontalInset, verticalInset, horizontalInset, verticalInset);
    row->setSpacing(spacing);
    dot_ = new QWidget(this);
    dot_->setFixedSize(dotSize, dotSize);
    Layer::ensure(dot_)->setCornerRadius(3.5);
    setAdaptiveColors(dot_, measureColor(dimension), std::nullopt);
    label_ =
        MentorViewStyle::label(name_, MentorViewStyle::chipSize, 500, isCurrent ? dark() : textMuted(), this);
    label_->setMinimumWidth(0);
    label_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    row->addWidget(dot_, 0, Qt::AlignVCenter);
    row->addWidget(label_, 1, Qt::AlignVCenter);
    // Hits on the dot and the name land on the chip itself.
    dot_->setAttribute(Qt::WA_TransparentForMouseEvents);
    label_->setAttribute(Qt::WA_TransparentForMouseEvents);

    const QString pretty = MentorRewriteView::prettyName(dimension);
    setToolTip(isCurrent
                   ? QStringLiteral("Rewritten through the ") + pretty.toLower() + QStringLiteral(" lens")
                   : QStringLiteral("Rewrite through the ") + pretty.toLower() +
                         QStringLiteral(" lens instead"));
    setAccessibleName(isCurrent ? pretty + QStringLiteral(" lens, current")
                                : QStringLiteral("Rewrite through the ") + pretty + QStringLiteral(" lens"));
    if (!isCurrent)
        setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

QString MentorLensChip::shownName() const {
    return label_->text();
}

bool MentorLensChip::accessibilityPerformPress() {
    if (isCurrent_)
        return false;
    if (onTap)
        onTap(dimension_);
    return true;
}

QSize MentorLensChip::sizeHint() const {
    const QFontMetrics metrics(label_->font());
    const int text = metrics.horizontalAdvance(name_);
    return {2 * horizontalInset + dotSize + spacing + text,
            2 * verticalInset + std::max(dotSize, metrics.height())};
}

QSize MentorLensChip::minimumSizeHint() const {
    // A chip may shrink to its dot; its name then ends in "…".
    return {2 * horizontalInset + dotSize + spacing, sizeHint().height()};
}

void MentorLensChip::mousePressEvent(QMouseEvent* event) {
    event->accept();
    if (!isCurrent_ && onTap)
        onTap(dimension_);
}

void MentorLensChip::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    elide();
}

void MentorLensChip::elide() {
    const int room = width() - 2 * horizontalInset - dotSize - spacing;
    label_->setText(QFontMetrics(label_->font()).elidedText(name_, Qt::ElideRight, std::max(0, room)));
}
