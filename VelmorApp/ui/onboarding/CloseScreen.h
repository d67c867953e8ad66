#pragma once

#include "ui/onboarding/OnboardingLens.h"

#include <QString>
#include <QWidget>

class BrandLabel;
class BrandSwitch;

// The last screen: the chosen lens reflected back, an example of a daily read for it, where
// Pondrel lives now, and the analytics consent switch that "Done →" applies.
class CloseScreen final : public QWidget {
    Q_OBJECT
public:
    // Where the app lives after onboarding, which the hint says.
    struct Handoff {
        bool trayHostPresent = false;
        bool wayland = false; // no global hot keys there
        QString popoverChord; // e.g. "Ctrl+Alt+M"
    };

    CloseScreen(OnboardingLens lens, const Handoff& handoff, QWidget* parent = nullptr);

    static QString handoffText(const Handoff& handoff);

    BrandSwitch* consentSwitch() const { return consent_; }
    BrandLabel* handoffLabel() const { return handoff_; }
    BrandLabel* handoffArrow() const { return arrow_; }
    const std::vector<QWidget*>& wallTiles() const { return tiles_; }

private:
    BrandSwitch* consent_ = nullptr;
    BrandLabel* handoff_ = nullptr;
    BrandLabel* arrow_ = nullptr;
    std::vector<QWidget*> tiles_;
};
