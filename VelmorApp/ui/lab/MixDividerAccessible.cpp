#include "MixDividerAccessible.h"

#include "ui/lab/MixDivider.h"

#include <mutex>

MixDividerAccessible::MixDividerAccessible(MixDivider* divider)
    : QAccessibleWidget(divider, QAccessible::Slider) {}

MixDivider* MixDividerAccessible::divider() const {
    return static_cast<MixDivider*>(widget());
}

void* MixDividerAccessible::interface_cast(QAccessible::InterfaceType type) {
    if (type == QAccessible::ValueInterface)
        return static_cast<QAccessibleValueInterface*>(this);
    return QAccessibleWidget::interface_cast(type);
}

QString MixDividerAccessible::text(QAccessible::Text t) const {
    if (t == QAccessible::Value || t == QAccessible::Description)
        return divider()->valueDescription();
    return QAccessibleWidget::text(t);
}

QStringList MixDividerAccessible::actionNames() const {
    return QAccessibleWidget::actionNames() << increaseAction() << decreaseAction();
}

void MixDividerAccessible::doAction(const QString& name) {
    if (name == increaseAction())
        divider()->accessibilityPerformIncrement();
    else if (name == decreaseAction())
        divider()->accessibilityPerformDecrement();
    else
        QAccessibleWidget::doAction(name);
}

QVariant MixDividerAccessible::currentValue() const {
    return divider()->value();
}

void MixDividerAccessible::setCurrentValue(const QVariant& value) {
    divider()->setAccessibilityValue(value);
}

QVariant MixDividerAccessible::maximumValue() const {
    return divider()->maximum();
}

QVariant MixDividerAccessible::minimumValue() const {
    return divider()->minimum();
}

QVariant MixDividerAccessible::minimumStepSize() const {
    return 1;
}

namespace {

QAccessibleInterface* labFactory(const QString& className, QObject* object) {
    if (className == QLatin1String("MixDivider") && object && object->isWidgetType())
        return new MixDividerAccessible(static_cast<MixDivider*>(object));
    return nullptr;
}

} // namespace

void installLabAccessibility() {
    static std::once_flag once;
    std::call_once(once, [] { QAccessible::installFactory(labFactory); });
}
