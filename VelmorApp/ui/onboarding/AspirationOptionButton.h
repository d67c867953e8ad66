#pragma once

#include "ui/onboarding/OnboardingContent.h"

#include <QAbstractButton>

// One answer of the first screen: the lens's icon (or a disc in its colour), its label and its
// descriptor on a bordered card that lights up under the pointer.
class AspirationOptionButton final : public QAbstractButton {
    Q_OBJECT
public:
    explicit AspirationOptionButton(OnboardingContent::AspirationOption option, QWidget* parent = nullptr);

    const OnboardingContent::AspirationOption& option() const { return option_; }
    bool isHovered() const { return hovered_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void applyHover();

    OnboardingContent::AspirationOption option_;
    bool hovered_ = false;
};
