#include "GradientShimmerView.h"

#include "core/AppAccessibility.h"
#include "ui/design/BrandControls.h"
#include "ui/design/Layer.h"
#include "ui/design/QuorrinBrand.h"

#include "core/Config.h"

#include "Platform/appearance/Appearance.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QVariantAnimation>

namespace {

const double locationsA[] = {0, 0.4, 0.7, 1.0};
const double locationsB[] = {0, 0.2, 0.6, 1.0};

// Forever, reversing at each end, eased each way: progress 0 → 1 → 0 over twice the duration.
qreal pingPong(qreal p) {
    static const QEasingCurve ease = brandEaseInOut();
    return p < 0.5 ? ease.valueForProgress(2 * p) : ease.valueForProgress(2 - 2 * p);
}

QColor mix(const QColor& a, const QColor& b, double p) {
    return QColor::fromRgbF(a.redF() + (b.redF() - a.redF()) * p, a.greenF() + (b.greenF() - a.greenF()) * p,
                            a.blueF() + (b.blueF() - a.blueF()) * p);
}

} // namespace

const std::vector<QColor>& GradientShimmerView::colorStopsA() {
    using namespace QuorrinBrand;
    static const std::vector<QColor> stops = {dark().light, primary().light, purple().light, primary().light};
    return stops;
}

const std::vector<QColor>& GradientShimmerView::colorStopsB() {
    using namespace QuorrinBrand;
    static const std::vector<QColor> stops = {primary().light, purple().light, primary().light, dark().light};
    return stops;
}

GradientShimmerView::GradientShimmerView(QWidget* parent) : QWidget(parent) {
    Layer::ensure(this)->setCornerRadius(14);
    QPointer<GradientShimmerView> self(this);
    a11yObserver_ =
        NotificationCenter::shared().addObserver(AppAccessibility::didChange(), [self](const Notification&) {
            if (self)
                self->reevaluateMotion();
        });
}

GradientShimmerView::~GradientShimmerView() {
    NotificationCenter::shared().removeObserver(a11yObserver_);
}

QStringList GradientShimmerView::animationKeys() const {
    QStringList keys;
    if (colors_)
        keys << QStringLiteral("shimmerColors");
    if (locations_)
        keys << QStringLiteral("shimmerLocations");
    return keys;
}

std::vector<QColor> GradientShimmerView::currentColors() const {
    std::vector<QColor> colors;
    for (size_t i = 0; i < 4; ++i)
        colors.push_back(mix(colorStopsA()[i], colorStopsB()[i], colorProgress_));
    return colors;
}

std::vector<double> GradientShimmerView::currentLocations() const {
    std::vector<double> locations;
    for (size_t i = 0; i < 4; ++i)
        locations.push_back(locationsA[i] + (locationsB[i] - locationsA[i]) * locationProgress_);
    return locations;
}

void GradientShimmerView::reevaluateMotion() {
    const bool motionAllowed = !Config::effectiveSetting(Config::shared().reduceMotionOverride(),
                                                         Appearance::shared()->reduceMotion());
    if (isVisible() && motionAllowed)
        start();
    else
        stopAll();
}

void GradientShimmerView::start() {
    // Starting again replaces the running animations, as adding under the same key does.
    stopAll();
    QEasingCurve curve;
    curve.setCustomType(pingPong);
    auto make = [this, &curve](int halfCycleMs, double GradientShimmerView::*progress) {
        auto* animation = new QVariantAnimation(this);
        animation->setStartValue(0.0);
        animation->setEndValue(1.0);
        animation->setDuration(2 * halfCycleMs);
        animation->setLoopCount(-1);
        animation->setEasingCurve(curve);
        connect(animation, &QVariantAnimation::valueChanged, this, [this, progress](const QVariant& v) {
            this->*progress = v.toDouble();
            update();
        });
        animation->start();
        return animation;
    };
    colors_ = make(6000, &GradientShimmerView::colorProgress_);
    locations_ = make(4500, &GradientShimmerView::locationProgress_);
}

void GradientShimmerView::stopAll() {
    delete colors_.data();
    delete locations_.data();
    colorProgress_ = 0;
    locationProgress_ = 0;
    update();
}

void GradientShimmerView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // From (0, 0) to (1, 1) in the layer's unit space, whose origin is at the bottom left.
    QLinearGradient gradient(QPointF(0, height()), QPointF(width(), 0));
    const auto colors = currentColors();
    const auto locations = currentLocations();
    for (size_t i = 0; i < colors.size(); ++i)
        gradient.setColorAt(locations[i], colors[i]);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), 14, 14);
    p.fillPath(path, gradient);
}

void GradientShimmerView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    reevaluateMotion();
}

void GradientShimmerView::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    reevaluateMotion();
}
