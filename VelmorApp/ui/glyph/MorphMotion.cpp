#include "MorphMotion.h"

#include <algorithm>
#include <cmath>

namespace MorphMotion {

namespace {

double cubic(double t, double p1, double p2) {
    const double u = 1 - t;
    return 3 * u * u * t * p1 + 3 * u * t * t * p2 + t * t * t;
}

double uniform(QRandomGenerator& random, double lo, double hi) {
    return lo + (hi - lo) * random.generateDouble();
}

QPointF lerp(const QPointF& a, const QPointF& b, double f) {
    return a + (b - a) * f;
}

double lerp(double a, double b, double f) {
    return a + (b - a) * f;
}

} // namespace

double bezier(double x, double x1, double y1, double x2, double y2) {
    if (!(x > 0))
        return 0;
    if (x >= 1)
        return 1;
    // x(t) is monotonic for control points inside the unit square: bisect for t.
    double lo = 0, hi = 1, t = x;
    for (int i = 0; i < 48; ++i) {
        t = (lo + hi) / 2;
        (cubic(t, x1, x2) < x ? lo : hi) = t;
    }
    return cubic(t, y1, y2);
}

std::vector<SparkPlan> planSparks(const GlyphMorph::BurstPlan& plan, double bloom, QRandomGenerator& random) {
    std::vector<SparkPlan> sparks;
    if (plan.sparks <= 0)
        return sparks;
    const double r0 = bloom * 44.9 + 8 + 6;
    const double step = 360.0 / plan.sparks;
    const auto at = [](double radius, double theta) {
        return QPointF(50 + radius * std::sin(theta), 50 - radius * std::cos(theta));
    };
    for (int i = 0; i < plan.sparks; ++i) {
        const double theta = (i * step + uniform(random, -20, 20)) * M_PI / 180;
        const double f1 = uniform(random, 0.7, 1.2);
        const double rEnd = r0 + f1 * plan.reach;
        const double rMid = r0 + 0.45 * (rEnd - r0);
        const double f2 = uniform(random, 0.7, 1.2);
        SparkPlan spark;
        spark.from = at(r0, theta);
        spark.mid = at(rMid, theta);
        spark.to = at(rEnd, theta);
        spark.size = f2 * plan.sparkSize;
        spark.delay = uniform(random, 0.15, 0.75);
        spark.dur = uniform(random, 0.8, 1.2);
        sparks.push_back(spark);
    }
    return sparks;
}

SparkPose sparkPose(const SparkPlan& spark, double seconds) {
    const double local = (seconds - spark.delay) / spark.dur;
    SparkPose pose{spark.from, 0, 0, 0};
    if (local < 0 || local >= 1 || spark.dur <= 0)
        return local < 0 ? pose : SparkPose{spark.to, spark.size * 0.5, 1.1 * M_PI, 0};
    const double p = bezier(local, 0.2, 0.7, 0.3, 1.0);
    if (p < 0.3) {
        const double f = p / 0.3;
        return {lerp(spark.from, spark.mid, f), lerp(0, spark.size, f), lerp(0, M_PI / 3, f), lerp(0, 1, f)};
    }
    const double f = (p - 0.3) / 0.7;
    return {lerp(spark.mid, spark.to, f), lerp(spark.size, spark.size * 0.5, f),
            lerp(M_PI / 3, 1.1 * M_PI, f), lerp(1, 0, f)};
}

double bloomScale(double bloom, double duration, double seconds) {
    if (bloom <= 1 || duration <= 0 || !(seconds > 0) || seconds >= duration)
        return 1;
    const double local = seconds / duration;
    if (local < 0.12)
        return lerp(1, bloom, bezier(local / 0.12, 0.2, 0.9, 0.3, 1.0));
    if (local < 0.88)
        return bloom;
    return lerp(bloom, 1, bezier((local - 0.88) / 0.12, 0.2, 0.9, 0.3, 1.0));
}

} // namespace MorphMotion
