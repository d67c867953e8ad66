#pragma once

#include "GlyphMorph.h"

#include <QPointF>
#include <QRandomGenerator>

#include <vector>

// The moving parts of the score moment that run on their own clocks once started: the sparks that
// fly off the mark and the mark's swell (bloom). Pure functions of the moment's own time, in mark
// units (100 × 100 box, y down) and seconds.
namespace MorphMotion {

// A cubic Bézier timing curve through (0, 0), (x1, y1), (x2, y2), (1, 1), at progress x (clamped).
double bezier(double x, double x1, double y1, double x2, double y2);

struct SparkPlan {
    QPointF from, mid, to;
    double size = 0;  // peak scale of the unit star
    double delay = 0; // seconds after the sparks start
    double dur = 0;   // seconds
};

struct SparkPose {
    QPointF position;
    double scale = 0;
    double rotation = 0; // radians, clockwise on screen
    double opacity = 0;
    bool operator==(const SparkPose&) const = default;
};

// The sparks round a mark swollen by `bloom`: evenly spread with a jitter of ±20°, each flying
// 0.7–1.2 of the plan's reach, sized 0.7–1.2 of its spark size, starting 0.15–0.75 s late for
// 0.8–1.2 s. Draws from `random` in a fixed order.
std::vector<SparkPlan> planSparks(const GlyphMorph::BurstPlan& plan, double bloom, QRandomGenerator& random);

// A spark `seconds` after the sparks started: its first values before its own start (invisible),
// opacity 0 again once it has run.
SparkPose sparkPose(const SparkPlan& spark, double seconds);

// The mark's scale `seconds` after a bloom of `duration` started: 1 → bloom by 12 %, held, back to 1
// over the last 12 %; 1 outside.
double bloomScale(double bloom, double duration, double seconds);

} // namespace MorphMotion
