#pragma once

#include "Platform/appearance/Appearance.h"

// The desktop's appearance as a test sets it; each setter that changes a value posts its notice
// at once (the caller is on the main thread).
class FakeAppearance final : public Appearance {
public:
    bool isDark() const override { return dark_; }
    bool increaseContrast() const override { return contrast_; }
    bool reduceMotion() const override { return reduceMotion_; }
    bool reduceTransparency() const override { return reduceTransparency_; }

    void setDark(bool dark) {
        if (dark_ == dark)
            return;
        dark_ = dark;
        emit appearanceChanged();
    }
    void setIncreaseContrast(bool on) {
        if (contrast_ == on)
            return;
        contrast_ = on;
        emit displayOptionsChanged();
    }
    void setReduceMotion(bool on) {
        if (reduceMotion_ == on)
            return;
        reduceMotion_ = on;
        emit displayOptionsChanged();
    }

    void setReduceTransparency(bool on) {
        if (reduceTransparency_ == on)
            return;
        reduceTransparency_ = on;
        emit displayOptionsChanged();
    }

private:
    bool dark_ = false;
    bool reduceTransparency_ = false;
    bool contrast_ = false;
    bool reduceMotion_ = false;
};
