#pragma once

#include "Platform/foundation/NotificationCenter.h"

#include <QColor>
#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <vector>

#include <QVariantAnimation>

// A rounded diagonal gradient of the brand's blues and purple that shimmers while it is visible and
// motion is allowed (the reduce-motion override, else the desktop's setting); otherwise it is still.
class GradientShimmerView final : public QWidget {
    Q_OBJECT
public:
    explicit GradientShimmerView(QWidget* parent = nullptr);
    ~GradientShimmerView() override;

    static const std::vector<QColor>& colorStopsA();
    static const std::vector<QColor>& colorStopsB();

    // The running animations by key ("shimmerColors", "shimmerLocations"); empty when still.
    QStringList animationKeys() const;
    // The colours and locations painted now.
    std::vector<QColor> currentColors() const;
    std::vector<double> currentLocations() const;
    QVariantAnimation* colorsAnimation() const { return colors_; }
    QVariantAnimation* locationsAnimation() const { return locations_; }

    // Starts or stops the animations as visibility and the motion settings say.
    void reevaluateMotion();

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void start();
    void stopAll();

    QPointer<QVariantAnimation> colors_;
    QPointer<QVariantAnimation> locations_;
    double colorProgress_ = 0;
    double locationProgress_ = 0;
    NotificationCenter::Token a11yObserver_ = 0;
};
