#pragma once

#include <QMap>
#include <QString>

#include <map>
#include <optional>
#include <utility>
#include <vector>

// The geometry and clock of the score moment over the glyph: the mark's network retracts into its
// centre while an arc sweeps round the disc, the measure's icon draws itself, holds, and everything
// runs backwards. Pure functions and constant tables; the views that draw a Frame are elsewhere.
namespace GlyphMorph {

// Milliseconds. Reverse times count from the start of the reverse phase.
struct Timeline {
    double brainOutStart = 0, brainOutEnd = 300;
    double swoopInStart = 200, swoopInEnd = 620;
    double iconInStart = 400;
    double forwardEnd = 1200;
    double hold = 800;
    double detailOutStart = 0, detailOutEnd = 320;
    double outlineOutStart = 220, outlineOutEnd = 550;
    double swoopOutStart = 450, swoopOutEnd = 850;
    double brainInStart = 700, reverseEnd = 1250;
    // forwardEnd + hold + reverseEnd: 3250 ms.
    double total() const { return forwardEnd + hold + reverseEnd; }
};
const Timeline& timeline();

// What the views show at one instant.
struct Frame {
    double brainDraw = 1;                           // 1 = the whole network
    std::optional<std::pair<double, double>> swoop; // (tail, head) as fractions of the ring, up to 1.15
    bool swoopIsLens = false;                       // the arc in the lens colour, else the primary
    std::vector<double> icon;                       // drawn fraction of each icon stroke
    double brainOpacity = 1;
    double iconOpacity = 1;
    bool brainLensColor = false; // the network in the lens colour
    bool operator==(const Frame&) const = default;
};

struct BurstPlan {
    double strength = 0; // 0...1
    int sparks = 0;
    double sparkSize = 0; // peak spark radius, mark units
    double reach = 0;     // mark units beyond their start
    bool operator==(const BurstPlan&) const = default;
};

// Why a full-screen tile shower plays.
enum class Celebration { first, exceptional, newLens };
QString toString(Celebration celebration); // "first", "exceptional", "new_lens"
std::optional<Celebration> celebrationFromString(const QString& raw);

struct Intro {
    QString what; // what the measure is
    QString icon; // which icon is its own
};
// By measure key.
const std::map<QString, Intro>& intro();

// One edge of the mark, oriented from its shallower node to its deeper one.
struct Link {
    int from = 0;
    int to = 0;
    int depth = 0; // the depth of `from`
    bool operator==(const Link&) const = default;
};
// Breadth-first distance of every node from node 9 over the mark's edges.
const std::vector<int>& depths();
int maxDepth();
const std::vector<Link>& links();

double easeInOutCubic(double x);
double easeOutCubic(double x);

// `t` milliseconds into the moment, for an icon of `strokeCount` strokes; `reduced` (the system's
// reduce-motion setting) gives a cross-fade instead of the morph.
Frame frame(double t, int strokeCount, bool reduced);
// The sparks for a prompt of this strength (absent: 0.5) around a mark `markPt` points wide.
BurstPlan burstPlan(std::optional<double> strength, double markPt);
// "strong on all four lenses", or "strong on " + none/one/two/three + " of the four lenses": the
// measures scored 3 or more.
QString strongLensLine(const QMap<QString, int>& scores);

} // namespace GlyphMorph
