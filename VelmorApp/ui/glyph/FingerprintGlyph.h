#pragma once

#include <QColor>
#include <QWidget>

#include <optional>

// A person's four-measure fingerprint: a disc of four quarter wedges, each in its measure's colour
// and more opaque the stronger the measure, two thin guide circles, a centre dot and an optional
// milestone ring. Setting a field does not repaint: call update() after changing it.
class FingerprintGlyph : public QWidget {
    Q_OBJECT
public:
    // Strengths 0...1; values outside are clamped when drawn.
    struct Scores {
        double informationManagement = 0;
        double taskManagement = 0;
        double breadthOfApproach = 0;
        double quantitative = 0;
        bool operator==(const Scores&) const = default;
    };

    explicit FingerprintGlyph(QWidget* parent = nullptr);

    Scores scores;
    std::optional<QColor> milestoneRing;

    // A wedge's alpha for strength v: 0.4 up to 0.9.
    static double alphaFor(double v);

protected:
    void paintEvent(QPaintEvent* event) override;
};
