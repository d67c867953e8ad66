#include "ThinkingLabMixControl.h"

#include "ui/design/AppAppearance.h"
#include "ui/design/BrandLabel.h"
#include "ui/design/QuorrinBrand.h"
#include "ui/lab/LabLens.h"
#include "ui/lab/MixDivider.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

using namespace ThinkingLabComputer;

namespace {

constexpr double handleWidth = 26;
constexpr double handleHeight = 28;
constexpr double staggerBelow = 27;
constexpr double staggerStep = 29;

} // namespace

ThinkingLabMixControl::ThinkingLabMixControl(QWidget* parent) : QWidget(parent) {
    using namespace QuorrinBrand;
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, legendTop, 0, 0);
    legend_ = new QWidget;
    auto* row = new QHBoxLayout(legend_);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(10);
    column->addWidget(legend_);

    for (std::size_t k = 0; k < allLenses.size(); ++k) {
        const Lens lens = allLenses[k];
        auto* stack = new QWidget;
        auto* lines = new QVBoxLayout(stack);
        lines->setContentsMargins(0, 0, 0, 0);
        lines->setSpacing(2);
        auto* name =
            new BrandLabel(LabLens::longLabel(lens), systemFont(scaled(12.5), 600), LabLens::textColor(lens));
        // Qt 6.4 cannot turn on Inter's tabular digits: a monospaced face keeps the shares in place.
        auto* percent = new BrandLabel(QStringLiteral("25%"), monospacedFont(18, 500), labelColor());
        auto* about = new BrandLabel(LabLens::description(lens), systemFont(scaled(10.5)), gray500());
        about->setWordWrap(true);
        for (BrandLabel* label : {name, percent, about}) {
            label->setSizePolicy(QSizePolicy::Ignored, label->sizePolicy().verticalPolicy());
            lines->addWidget(label);
        }
        lines->addStretch(1);
        stack->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        // Equal columns.
        row->addWidget(stack, 1);
        labels_.append(percent);

        if (k + 1 < allLenses.size()) {
            auto* divider = new MixDivider(this);
            divider->setAccessibleName(LabLens::longLabel(lens) + QStringLiteral(" and ") +
                                       LabLens::longLabel(allLenses[k + 1]) + QStringLiteral(" divider"));
            const QPointer<ThinkingLabMixControl> self(this);
            const int boundary = int(k) + 1;
            divider->onMove = [self, boundary](int requested) {
                if (self)
                    self->moveBoundary(boundary, requested);
            };
            handles_.append(divider);
        }
    }
    refresh();
}

std::map<Lens, double> ThinkingLabMixControl::guess() const {
    std::map<Lens, double> out;
    for (std::size_t i = 0; i < allLenses.size(); ++i)
        out[allLenses[i]] = double(boundaries_[i + 1] - boundaries_[i]);
    return out;
}

void ThinkingLabMixControl::showAnswered(const LensMap<double>& mix) {
    std::array<int, 5> next{0, 0, 0, 0, 100};
    double sum = 0;
    for (std::size_t i = 0; i < 3; ++i) {
        sum += mix[allLenses[i]];
        // Rounded halves away from zero, kept in order and within the bar; NaN stays where it was.
        const double rounded = std::round(sum);
        const double kept = std::isnan(rounded) ? next[i] : std::clamp(rounded, double(next[i]), 100.0);
        next[i + 1] = int(kept);
    }
    boundaries_ = next;
    refresh();
    for (MixDivider* handle : handles_)
        handle->hide();
}

void ThinkingLabMixControl::moveBoundary(int index, int requested) {
    if (index < 1 || index > 3)
        return;
    boundaries_[std::size_t(index)] =
        std::clamp(requested, boundaries_[std::size_t(index) - 1], boundaries_[std::size_t(index) + 1]);
    refresh();
}

void ThinkingLabMixControl::refresh() {
    const auto share = [&](std::size_t i) { return boundaries_[i + 1] - boundaries_[i]; };
    for (std::size_t i = 0; i < allLenses.size(); ++i) {
        const QString text = QString::number(share(i)) + QStringLiteral("%");
        if (labels_[qsizetype(i)]->text() != text)
            labels_[qsizetype(i)]->setText(text, labels_[qsizetype(i)]->runs().front().font,
                                           labels_[qsizetype(i)]->runs().front().color);
    }
    for (qsizetype k = 0; k < handles_.size(); ++k) {
        MixDivider* handle = handles_[k];
        const auto at = std::size_t(k);
        handle->setRange(boundaries_[at], boundaries_[at + 2]);
        handle->setValue(boundaries_[at + 1]);
        handle->setValueDescription(LabLens::longLabel(allLenses[at]) + QLatin1Char(' ') +
                                    QString::number(share(at)) + QStringLiteral("%, ") +
                                    LabLens::longLabel(allLenses[at + 1]) + QLatin1Char(' ') +
                                    QString::number(share(at + 1)) + QStringLiteral("%"));
    }
    placeHandles();
    update();
}

double ThinkingLabMixControl::trackWidth() const {
    return std::max(width() - 2 * trackX, 0.0);
}

double ThinkingLabMixControl::xOf(double v) const {
    return trackX + trackWidth() * v / 100;
}

void ThinkingLabMixControl::placeHandles() {
    const double centre = trackY + trackHeight / 2;
    std::array<double, 3> xs{};
    for (std::size_t k = 0; k < 3; ++k)
        xs[k] = xOf(boundaries_[k + 1]);
    for (qsizetype k = 0; k < handles_.size(); ++k) {
        bool crowded = false;
        for (std::size_t other = 0; other < 3; ++other)
            crowded = crowded ||
                      (other != std::size_t(k) && std::abs(xs[other] - xs[std::size_t(k)]) < staggerBelow);
        // The first goes up, the middle one stays, the third goes down.
        const double offset = crowded ? double(k - 1) * staggerStep : 0;
        handles_[k]->setGeometry(QRectF(xs[std::size_t(k)] - handleWidth / 2,
                                        centre - handleHeight / 2 + offset, handleWidth, handleHeight)
                                     .toRect());
        // Zero until the first layout: a drag before it is ignored.
        handles_[k]->pointsPerPercent = laidOut_ ? trackWidth() / 100 : 0;
    }
}

void ThinkingLabMixControl::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    laidOut_ = true;
    placeHandles();
}

void ThinkingLabMixControl::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange)
        update();
}

void ThinkingLabMixControl::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const EffectiveAppearance a = AppAppearance::effectiveAppearance(this);
    const QRectF track(trackX, trackY, trackWidth(), trackHeight);
    if (track.width() <= 0)
        return;
    QPainterPath clip;
    const double radius = std::min(7.0, track.width() / 2);
    clip.addRoundedRect(track, radius, radius);
    p.setClipPath(clip);
    for (std::size_t i = 0; i < allLenses.size(); ++i) {
        const double left = xOf(boundaries_[i]);
        const double right = xOf(boundaries_[i + 1]);
        if (right > left)
            p.fillRect(QRectF(left, trackY, right - left, trackHeight),
                       LabLens::color(allLenses[i]).resolve(a));
    }
}
