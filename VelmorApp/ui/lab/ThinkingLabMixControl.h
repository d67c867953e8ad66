#pragma once

#include "lab/ThinkingLabComputer.h"

#include <QList>
#include <QWidget>

#include <array>
#include <map>

class BrandLabel;
class MixDivider;

// The mix step's answer: a bar of the four lenses' shares that three dividers reshape, over a legend
// of each lens's name, share and meaning. Boundaries are whole percentage points that never
// decrease, so the shares always add up to 100 (a share may be 0).
class ThinkingLabMixControl final : public QWidget {
    Q_OBJECT
public:
    using Lens = ThinkingLabComputer::Lens;

    static constexpr double trackX = 13;
    static constexpr double trackY = 23;
    static constexpr double trackHeight = 40;
    static constexpr int legendTop = 92;

    explicit ThinkingLabMixControl(QWidget* parent = nullptr);

    // Each lens's share now, in percent.
    std::map<Lens, double> guess() const;
    // Shows a recorded mix read-only: the running sums of the first three lenses, rounded and kept
    // in order and within 100, become the boundaries; the dividers hide.
    void showAnswered(const ThinkingLabComputer::LensMap<double>& mix);
    // Moves inner boundary `index` (1 to 3) to `requested`, clamped between its neighbours.
    void moveBoundary(int index, int requested);

    const std::array<int, 5>& boundaries() const { return boundaries_; }
    const QList<MixDivider*>& handles() const { return handles_; }
    const QList<BrandLabel*>& percentLabels() const { return labels_; }
    QWidget* legend() const { return legend_; }
    double trackWidth() const;
    // The x of boundary value `v`.
    double xOf(double v) const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void refresh();
    void placeHandles();

    std::array<int, 5> boundaries_{0, 25, 50, 75, 100};
    QList<MixDivider*> handles_;
    QWidget* legend_ = nullptr;
    QList<BrandLabel*> labels_;
    bool laidOut_ = false;
};
