#pragma once

#include "ui/onboarding/OnboardingFlow.h"

#include <QWidget>

#include <functional>
#include <vector>

class AspirationOptionButton;
class BrandButton;

// The first screen: what the user wants to get better at. Choosing an option or "not sure" calls
// onChosen; the window stores the lens and moves to the demo.
class AspirationScreen final : public QWidget {
    Q_OBJECT
public:
    explicit AspirationScreen(QWidget* parent = nullptr);

    std::function<void(OnboardingLens lens, OnboardingFlow::LensChoice choice)> onChosen;

    const std::vector<AspirationOptionButton*>& options() const { return options_; }
    BrandButton* notSureButton() const { return notSure_; }

private:
    std::vector<AspirationOptionButton*> options_;
    BrandButton* notSure_ = nullptr;
};
