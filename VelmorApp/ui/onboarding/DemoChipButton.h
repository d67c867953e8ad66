#pragma once

#include "ui/onboarding/OnboardingLens.h"

#include <QAbstractButton>

// A lens chip on the demo's dark panel: a dot in the lens colour, the chip label and, on the
// suggested chip, a "SUGGESTED" badge. Selected, hovered and suggested chips look apart.
class DemoChipButton final : public QAbstractButton {
    Q_OBJECT
public:
    DemoChipButton(OnboardingLens lens, const QString& label, bool isSuggested, QWidget* parent = nullptr);

    OnboardingLens lens() const { return lens_; }
    QString labelText() const { return label_; }
    bool isSuggested() const { return suggested_; }
    bool isSelected() const { return selected_; }
    void setSelected(bool selected);
    bool isHovered() const { return hovered_; }
    void applyStyle();

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    OnboardingLens lens_;
    QString label_;
    bool suggested_;
    bool selected_ = false;
    bool hovered_ = false;
};
