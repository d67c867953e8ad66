#pragma once

#include "ui/design/BrandColor.h"

#include <QPointer>
#include <QWidget>

#include <QVariantAnimation>

// The loading view's progress bar: a rounded track with a pill of the tint colour sliding across it
// from just outside its left end to just outside its right end, over and over, while it is shown.
class LoadingShimmerBar final : public QWidget {
    Q_OBJECT
public:
    static constexpr double height = 4;
    static constexpr int slideMilliseconds = 1100;

    explicit LoadingShimmerBar(QWidget* parent = nullptr);

    const BrandColor& tintColor() const { return tint_; }
    // Recolours the pill at once.
    void setTintColor(const BrandColor& tint);

    // max(0.35 × width, 40).
    double pillWidth() const;
    // The pill's centre now, from −½ pill width to width + ½ pill width over one slide.
    double pillCenter() const;
    // Running while the bar is shown.
    QVariantAnimation* slide() const { return slide_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void startAnimation();
    void stopAnimation();

    BrandColor tint_;
    double progress_ = 0;
    QPointer<QVariantAnimation> slide_;
};
