#include "GlyphMorph.h"

#include "GlyphMarkData.h"

#include <algorithm>
#include <cmath>
#include <deque>

namespace GlyphMorph {

namespace {

double clamp01(double x) {
    return std::clamp(x, 0.0, 1.0);
}

// Progress through the window (a, b) at t, before any clamping.
double window(double t, double a, double b) {
    return (t - a) / (b - a);
}

std::pair<double, double> swoopWindow(double p) {
    const double head = 1.15 * (1 - std::pow(1 - p, 3));
    const double tail = std::min(1.15 * easeInOutCubic((p - 0.25) / 0.75), head);
    return {tail, head};
}

// Stroke 0 over the first half of the drawing; the rest start in turn from 0.4 and take 0.2 each.
void iconReveals(double d, int n, std::vector<double>& out) {
    out.assign(std::size_t(std::max(n, 0)), 0.0);
    if (n <= 0)
        return;
    out[0] = easeInOutCubic(2 * d);
    const double spread = 0.5 / std::max(n - 1, 1);
    for (int k = 1; k < n; ++k)
        out[std::size_t(k)] = easeInOutCubic((d - (0.4 + spread * (k - 1))) / 0.2);
}

struct Tables {
    std::vector<int> depths;
    int maxDepth = 0;
    std::vector<Link> links;
};

const Tables& tables() {
    static const Tables built = [] {
        Tables t;
        const auto& edges = GlyphMarkData::edges();
        const std::size_t count = GlyphMarkData::nodes().size();
        t.depths.assign(count, -1);
        std::deque<int> queue{9};
        t.depths[9] = 0;
        while (!queue.empty()) {
            const int node = queue.front();
            queue.pop_front();
            for (const auto& [a, b] : edges) {
                if (a != node && b != node)
                    continue;
                const int other = a == node ? b : a;
                if (t.depths[std::size_t(other)] == -1) {
                    t.depths[std::size_t(other)] = t.depths[std::size_t(node)] + 1;
                    queue.push_back(other);
                }
            }
        }
        for (int& d : t.depths)
            d = std::max(d, 0); // never reached: depth 0
        t.maxDepth = *std::max_element(t.depths.begin(), t.depths.end());
        for (const auto& [a, b] : edges) {
            const int da = t.depths[std::size_t(a)], db = t.depths[std::size_t(b)];
            t.links.push_back(db < da ? Link{b, a, db} : Link{a, b, da});
        }
        return t;
    }();
    return built;
}

} // namespace

const Timeline& timeline() {
    static const Timeline t;
    return t;
}

QString toString(Celebration celebration) {
    switch (celebration) {
    case Celebration::first:
        return QStringLiteral("first");
    case Celebration::exceptional:
        return QStringLiteral("exceptional");
    case Celebration::newLens:
        return QStringLiteral("new_lens");
    }
    return {};
}

std::optional<Celebration> celebrationFromString(const QString& raw) {
    for (Celebration c : {Celebration::first, Celebration::exceptional, Celebration::newLens})
        if (toString(c) == raw)
            return c;
    return std::nullopt;
}

const std::map<QString, Intro>& intro() {
    static const std::map<QString, Intro> table{
        {QStringLiteral("information_management"),
         {QStringLiteral("That's the habit of asking where an answer comes from and checking it before you "
                         "build on it. It's how you end up trusting what you use."),
          QStringLiteral("The purple list is its icon.")}},
        {QStringLiteral("task_management"),
         {QStringLiteral("That's the habit of saying what you want and laying out the steps before you ask "
                         "for help. It keeps the work moving in the right order."),
          QStringLiteral("The green gears are its icon.")}},
        {QStringLiteral("breadth_of_approach"),
         {QStringLiteral("That's the habit of looking for other angles and other people's views before you "
                         "settle on an answer. It's how you find the option you would have missed."),
          QStringLiteral("The pink arrows are its icon.")}},
        {QStringLiteral("quantitative"),
         {QStringLiteral("That's the habit of putting numbers on a question, like how big it really is or "
                         "which assumption would move the answer most. Numbers keep the thinking grounded."),
          QStringLiteral("The orange calculator is its icon.")}},
    };
    return table;
}

const std::vector<int>& depths() {
    return tables().depths;
}

int maxDepth() {
    return tables().maxDepth;
}

const std::vector<Link>& links() {
    return tables().links;
}

double easeInOutCubic(double x) {
    x = clamp01(x);
    if (x < 0.5)
        return 4 * x * x * x;
    const double u = 2 - 2 * x;
    return 1 - u * u * u / 2;
}

double easeOutCubic(double x) {
    x = clamp01(x);
    const double u = 1 - x;
    return 1 - u * u * u;
}

Frame frame(double t, int strokeCount, bool reduced) {
    const Timeline& tl = timeline();
    const int n = std::max(strokeCount, 0);
    const double total = tl.total();
    Frame f;
    if (reduced || n == 0) {
        const double e1 = easeInOutCubic(t / 400);
        const double e2 = easeInOutCubic((t - (total - 500)) / 500);
        if (n > 0) {
            const double e3 = easeInOutCubic((t - 300) / 500);
            const double e4 = easeInOutCubic((t - (total - 900)) / 500);
            f.iconOpacity = e3 * (1 - e4);
            f.icon.assign(std::size_t(n), f.iconOpacity > 0 ? 1.0 : 0.0);
        } else {
            f.iconOpacity = 0;
        }
        f.brainDraw = 1;
        f.swoopIsLens = false;
        f.brainOpacity = 1 - f.iconOpacity;
        f.brainLensColor = e1 * (1 - e2) > 0.5;
        return f;
    }
    const double forward = tl.forwardEnd;
    if (t <= forward) {
        f.brainDraw = 1 - easeInOutCubic(window(t, tl.brainOutStart, tl.brainOutEnd));
        f.swoop = swoopWindow(clamp01(window(t, tl.swoopInStart, tl.swoopInEnd)));
        f.swoopIsLens = true;
        iconReveals(clamp01(window(t, tl.iconInStart, forward)), n, f.icon);
        return f;
    }
    if (t <= forward + tl.hold) {
        f.brainDraw = 0;
        f.swoopIsLens = true;
        f.icon.assign(std::size_t(n), 1.0);
        return f;
    }
    const double u = t - forward - tl.hold;
    f.icon.resize(std::size_t(n));
    f.icon[0] = 1 - easeInOutCubic(window(u, tl.outlineOutStart, tl.outlineOutEnd));
    const double spread = 200.0 / std::max(n - 1, 1);
    for (int k = 1; k < n; ++k) {
        const double s = spread * (k - 1);
        f.icon[std::size_t(k)] = 1 - easeInOutCubic(window(u, tl.detailOutStart + s, tl.detailOutEnd + s));
    }
    f.brainDraw = easeInOutCubic(window(u, tl.brainInStart, tl.reverseEnd));
    f.swoop = swoopWindow(clamp01(window(u, tl.swoopOutStart, tl.swoopOutEnd)));
    f.swoopIsLens = false;
    return f;
}

BurstPlan burstPlan(std::optional<double> strength, double markPt) {
    const double s = strength ? clamp01(*strength) : 0.5;
    const double k = markPt <= 1 ? 28 : std::max(28 / markPt, 1.0);
    BurstPlan plan;
    plan.strength = s;
    plan.sparks = int(std::round(14 * s)); // halves away from zero
    plan.sparkSize = (16 * s + 12) * k;
    plan.reach = 150 * s + 40;
    return plan;
}

QString strongLensLine(const QMap<QString, int>& scores) {
    static const char* const keys[] = {"information_management", "task_management", "breadth_of_approach",
                                       "quantitative"};
    int strong = 0;
    for (const char* key : keys) {
        const auto it = scores.constFind(QLatin1String(key));
        if (it != scores.constEnd() && it.value() >= 3)
            ++strong;
    }
    if (strong == 4)
        return QStringLiteral("strong on all four lenses");
    static const char* const words[] = {"none", "one", "two", "three"};
    return QStringLiteral("strong on ") + QLatin1String(words[strong]) +
           QStringLiteral(" of the four lenses");
}

} // namespace GlyphMorph
