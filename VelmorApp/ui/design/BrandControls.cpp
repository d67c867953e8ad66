#include "BrandControls.h"

#include "ui/design/AILabelPill.h"
#include "ui/design/AppAppearance.h"
#include "ui/design/Layer.h"
#include "ui/design/QuorrinBrand.h"

#include "Platform/foundation/MainThread.h"

#include <QAccessible>
#include <QAccessibleValueInterface>
#include <QAccessibleWidget>
#include <QEasingCurve>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QVariantAnimation>

#include <mutex>

QEasingCurve brandEaseInOut() {
    QEasingCurve curve(QEasingCurve::BezierSpline);
    curve.addCubicBezierSegment(QPointF(0.42, 0), QPointF(0.58, 1), QPointF(1, 1));
    return curve;
}

namespace {

bool isActivationKey(const QKeyEvent* event) {
    return event->key() == Qt::Key_Space || event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
}

} // namespace

// Dropdown.

BrandDropdown::BrandDropdown(QWidget* parent) : QWidget(parent) {
    Q_ASSERT(isMainThread());
    installBrandAccessibility();
    setFocusPolicy(Qt::StrongFocus);
    Layer* layer = Layer::ensure(this);
    layer->setBorderWidth(1);
    layer->setCornerRadius(6);
    // Keyboard users see where they are: the switch's ring, in the dropdown's own corners.
    layer->setFocusRingRadius(6);
    setAdaptiveColors(this, QuorrinBrand::surface(), QuorrinBrand::gray300());

    label_ = new QLabel(this);
    label_->setFont(QuorrinBrand::systemFont(QuorrinBrand::scaled(13), 400));
    label_->setTextFormat(Qt::PlainText);
    label_->setWordWrap(false);
    setAdaptiveTextColor(label_, QuorrinBrand::textOnLight());

    chevron_ = new QLabel(QStringLiteral("⌄"), this);
    chevron_->setFont(QuorrinBrand::systemFont(12, 400));
    setAdaptiveTextColor(chevron_, QuorrinBrand::textMuted());

    setFixedHeight(28);
    setMinimumWidth(60);
}

void BrandDropdown::setItems(std::vector<Item> items, int selectedIndex) {
    items_ = std::move(items);
    selectedIndex_ = std::min(std::max(selectedIndex, 0), int(items_.size()) - 1);
    if (!items_.empty())
        setTitle(items_[selectedIndex_].title);
    layoutLabels();
    updateGeometry();
    update();
}

void BrandDropdown::selectIndex(int index) {
    if (index < 0 || index >= int(items_.size()))
        return;
    selectedIndex_ = index;
    setTitle(items_[index].title);
}

QString BrandDropdown::accessibilityValue() const {
    if (selectedIndex_ < 0 || selectedIndex_ >= int(items_.size()))
        return {};
    return items_[selectedIndex_].title;
}

bool BrandDropdown::accessibilityPerformPress() {
    showMenu();
    return true;
}

void BrandDropdown::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    showMenu();
}

void BrandDropdown::keyPressEvent(QKeyEvent* event) {
    if (isActivationKey(event)) {
        showMenu();
        return;
    }
    QWidget::keyPressEvent(event);
}

void BrandDropdown::showMenu() {
    if (menu_)
        menu_->close();
    auto* menu = new QMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    for (int i = 0; i < int(items_.size()); ++i) {
        QAction* action = menu->addAction(items_[i].title);
        action->setCheckable(true);
        action->setChecked(i == selectedIndex_);
        action->setData(i);
        connect(action, &QAction::triggered, this, [this, i] { menuItemPicked(i); });
    }
    menu_ = menu;
    // Over the control: its top-left corner 4 px above the control's top edge.
    menu->popup(mapToGlobal(QPoint(0, -4)));
}

void BrandDropdown::menuItemPicked(int tag) {
    selectedIndex_ = tag;
    const bool inside = tag >= 0 && tag < int(items_.size());
    if (inside)
        setTitle(items_[tag].title);
    if (onChange)
        onChange(tag, inside ? std::optional(items_[tag].value) : std::nullopt);
}

QSize BrandDropdown::sizeHint() const {
    const QSize l(label_->fontMetrics().horizontalAdvance(title_), 0);
    const QSize c = chevron_->sizeHint();
    return QSize(10 + l.width() + 6 + c.width() + 10, 28);
}

void BrandDropdown::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    layoutLabels();
}

// Label 10 px in and centred; chevron 10 px from the end, its centre 2 px above the middle; the
// label stops 6 px before the chevron.
void BrandDropdown::layoutLabels() {
    const QSize c = chevron_->sizeHint();
    const int chevronX = width() - 10 - c.width();
    chevron_->setGeometry(chevronX, (height() - c.height()) / 2 - 2, c.width(), c.height());
    const int labelHeight = label_->sizeHint().height();
    const int labelWidth = std::max(0, chevronX - 6 - 10);
    label_->setGeometry(10, (height() - labelHeight) / 2, labelWidth, labelHeight);
    label_->setText(label_->fontMetrics().elidedText(title_, Qt::ElideRight, labelWidth));
    // A title cut to fit is still read whole.
    label_->setAccessibleName(title_);
}

void BrandDropdown::setTitle(const QString& title) {
    title_ = title;
    layoutLabels();
}

// Segmented.

BrandSegmented::BrandSegmented(const QStringList& labels, QWidget* parent) : QWidget(parent) {
    Q_ASSERT(isMainThread());
    Layer* layer = Layer::ensure(this);
    layer->setCornerRadius(8);
    layer->setBorderWidth(1);
    layer->setMasksToBounds(true);
    setAdaptiveColors(this, QuorrinBrand::surface(), QuorrinBrand::gray300());

    stack_ = new QHBoxLayout(this);
    stack_->setContentsMargins(0, 0, 0, 0);
    stack_->setSpacing(0);
    for (int i = 0; i < labels.size(); ++i) {
        if (i > 0) {
            auto* separator = new QWidget(this);
            separator->setFixedSize(1, 28);
            setAdaptiveColors(separator, QuorrinBrand::gray300(), std::nullopt);
            stack_->addWidget(separator, 0);
        }
        auto* button = new BrandButton(labels[i], this);
        Layer::ensure(button);
        button->setFixedHeight(28);
        // Ignored: the stretch alone divides the width, so every segment gets an equal share.
        button->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
        connect(button, &QAbstractButton::clicked, this, [this, i] { segmentTapped(i); });
        buttons_.push_back(button);
        stack_->addWidget(button, 1);
    }
    refreshVisual();
}

void BrandSegmented::setSelectedSegment(int index) {
    selected_ = index;
    refreshVisual();
}

void BrandSegmented::refreshVisual() {
    const double size = QuorrinBrand::scaled(13);
    for (int i = 0; i < int(buttons_.size()); ++i) {
        BrandButton* button = buttons_[i];
        const bool selected = i == selected_;
        button->setBrandedTitle(
            BrandButton::Title{button->text(),
                               QuorrinBrand::systemFont(size, 600),
                               selected ? QuorrinBrand::textOnDark() : QuorrinBrand::textOnLight(),
                               {}});
        setAdaptiveColors(button, selected ? QuorrinBrand::primary() : QuorrinBrand::surface(), std::nullopt);
    }
}

void BrandSegmented::segmentTapped(int tag) {
    if (tag == selected_)
        return;
    setSelectedSegment(tag);
    emit activated();
}

// Switch.

namespace {
constexpr int knobOff = 2;
constexpr int knobOn = 16;
constexpr int slideMs = 140;
} // namespace

BrandSwitch::BrandSwitch(QWidget* parent) : QWidget(parent) {
    Q_ASSERT(isMainThread());
    installBrandAccessibility();
    setFocusPolicy(Qt::StrongFocus);
    setFixedSize(32, 18);
    Layer::ensure(this)->setFocusRingRadius(9);

    track_ = new QWidget(this);
    track_->setGeometry(rect());
    track_->setAttribute(Qt::WA_TransparentForMouseEvents);
    Layer::ensure(track_)->setCornerRadius(9);

    // The knob lies on the track, which paints its shadow beneath it.
    knob_ = new QWidget(track_);
    knob_->setAttribute(Qt::WA_TransparentForMouseEvents);
    knob_->setGeometry(knobOff, 2, 14, 14);
    Layer* knobLayer = Layer::ensure(knob_);
    knobLayer->setBackgroundColor(QColor(Qt::white));
    knobLayer->setCornerRadius(7);
    knobLayer->setShadow(Layer::Shadow{Qt::black, 0.18, 1.5, QPointF(0, -0.5)});
    refreshVisual(false);
}

void BrandSwitch::setOn(bool on) {
    on_ = on;
    refreshVisual(true);
}

bool BrandSwitch::accessibilityPerformPress() {
    toggleByUser();
    return true;
}

void BrandSwitch::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    toggleByUser();
}

void BrandSwitch::keyPressEvent(QKeyEvent* event) {
    // A focused switch that the keyboard cannot work fails its users: Space toggles it.
    if (event->key() == Qt::Key_Space) {
        toggleByUser();
        return;
    }
    QWidget::keyPressEvent(event);
}

void BrandSwitch::toggleByUser() {
    setOn(!on_);
    emit activated();
}

void BrandSwitch::refreshVisual(bool animated) {
    const BrandColor& target = on_ ? QuorrinBrand::primary() : QuorrinBrand::gray300();
    const int targetX = on_ ? knobOn : knobOff;
    Layer* trackLayer = Layer::ensure(track_);
    const QColor from =
        trackLayer->backgroundColor().value_or(target.resolve(AppAppearance::effectiveAppearance(this)));
    const int fromX = knob_->x();
    if (animation_)
        animation_->stop();
    setAdaptiveColors(track_, target, std::nullopt);
    if (!animated) {
        knob_->move(targetX, 2);
        return;
    }
    const QColor to = *trackLayer->backgroundColor();
    auto* animation = new QVariantAnimation(this);
    animation->setStartValue(0.0);
    animation->setEndValue(1.0);
    animation->setDuration(slideMs);
    animation->setEasingCurve(brandEaseInOut());
    connect(animation, &QVariantAnimation::valueChanged, this,
            [this, from, to, fromX, targetX](const QVariant& v) {
                const double p = v.toDouble();
                knob_->move(int(std::lround(fromX + (targetX - fromX) * p)), 2);
                const auto mix = [p](int a, int b) { return int(std::lround(a + (b - a) * p)); };
                Layer::ensure(track_)->setBackgroundColor(QColor(
                    mix(from.red(), to.red()), mix(from.green(), to.green()), mix(from.blue(), to.blue())));
            });
    connect(animation, &QVariantAnimation::finished, this,
            [this, target] { setAdaptiveColors(track_, target, std::nullopt); });
    animation_ = animation;
    knob_->move(fromX, 2);
    trackLayer->setBackgroundColor(from);
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

// Accessibility.

namespace {

class DropdownAccessible final : public QAccessibleWidget {
public:
    explicit DropdownAccessible(BrandDropdown* w) : QAccessibleWidget(w, QAccessible::ComboBox) {}
    BrandDropdown* dropdown() const { return static_cast<BrandDropdown*>(widget()); }
    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Value)
            return dropdown()->accessibilityValue();
        return QAccessibleWidget::text(t);
    }
    QStringList actionNames() const override { return {pressAction(), showMenuAction()}; }
    void doAction(const QString& name) override {
        if (name == pressAction() || name == showMenuAction())
            dropdown()->accessibilityPerformPress();
    }
};

class SwitchAccessible final : public QAccessibleWidget, public QAccessibleValueInterface {
public:
    explicit SwitchAccessible(BrandSwitch* w) : QAccessibleWidget(w, QAccessible::CheckBox) {}
    BrandSwitch* control() const { return static_cast<BrandSwitch*>(widget()); }
    void* interface_cast(QAccessible::InterfaceType t) override {
        if (t == QAccessible::ValueInterface)
            return static_cast<QAccessibleValueInterface*>(this);
        return QAccessibleWidget::interface_cast(t);
    }
    QAccessible::State state() const override {
        QAccessible::State s = QAccessibleWidget::state();
        s.checkable = true;
        s.checked = control()->isOn();
        return s;
    }
    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Value)
            return QString::number(control()->accessibilityValue());
        return QAccessibleWidget::text(t);
    }
    QStringList actionNames() const override { return {pressAction(), toggleAction()}; }
    void doAction(const QString& name) override {
        if (name == pressAction() || name == toggleAction())
            control()->accessibilityPerformPress();
    }
    QVariant currentValue() const override { return control()->accessibilityValue(); }
    void setCurrentValue(const QVariant&) override {}
    QVariant maximumValue() const override { return 1; }
    QVariant minimumValue() const override { return 0; }
    QVariant minimumStepSize() const override { return 1; }
};

class PillAccessible final : public QAccessibleWidget {
public:
    explicit PillAccessible(QWidget* w) : QAccessibleWidget(w, QAccessible::StaticText) {}
};

QAccessibleInterface* brandFactory(const QString& className, QObject* object) {
    if (!object || !object->isWidgetType())
        return nullptr;
    if (className == QLatin1String("BrandDropdown"))
        return new DropdownAccessible(static_cast<BrandDropdown*>(object));
    if (className == QLatin1String("BrandSwitch"))
        return new SwitchAccessible(static_cast<BrandSwitch*>(object));
    if (className == QLatin1String("AILabelPill"))
        return new PillAccessible(static_cast<QWidget*>(object));
    return nullptr;
}

} // namespace

void installBrandAccessibility() {
    static std::once_flag once;
    std::call_once(once, [] { QAccessible::installFactory(brandFactory); });
}
