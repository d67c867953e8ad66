#pragma once

#include <QAccessibleValueInterface>
#include <QAccessibleWidget>

class MixDivider;

// A mix divider as assistive technologies see it: a slider named "<lens> and <lens> divider", whose
// value text and description read both shares, with a settable value and increment and decrement.
class MixDividerAccessible final : public QAccessibleWidget, public QAccessibleValueInterface {
public:
    explicit MixDividerAccessible(MixDivider* divider);

    void* interface_cast(QAccessible::InterfaceType type) override;
    QString text(QAccessible::Text t) const override;
    QStringList actionNames() const override;
    void doAction(const QString& name) override;

    QVariant currentValue() const override;
    void setCurrentValue(const QVariant& value) override;
    QVariant maximumValue() const override;
    QVariant minimumValue() const override;
    QVariant minimumStepSize() const override;

private:
    MixDivider* divider() const;
};

// Installs the factory that gives mix dividers this interface; the dividers call it.
void installLabAccessibility();
