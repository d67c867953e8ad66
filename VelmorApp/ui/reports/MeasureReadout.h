#pragma once

#include <QList>
#include <QString>

#include <optional>
#include <utility>

class Database;

// A short reading of one measure from the newest 60 day analyses: a sentence that starts with the
// measure's name, the kind of example worth looking at next, and the trend and level behind them.
// Pure: two store reads per call (the featured measure included), nothing kept, written or logged.
// Main thread.
namespace MeasureReadout {

enum class Direction { up, flat, down };
enum class Magnitude { strong, mid, quiet };
enum class CTAKind { didWell, couldGrow };

struct Readout {
    QString narrative;
    CTAKind cta = CTAKind::couldGrow;
    Direction direction = Direction::flat;
    Magnitude magnitude = Magnitude::quiet;
    bool operator==(const Readout&) const = default;
};

inline constexpr int analysesRead = 60;
inline constexpr int recentWindow = 7;

// None while the store holds at most 2 analyses and fewer than 50 prompts (any key: an unknown one
// reads as a measure never scored, named by itself).
std::optional<Readout> compute(const QString& dimension, Database& store);
std::optional<Readout> compute(const QString& dimension);
// The measure the popover features, by the weight of its direction and level; ties go to the
// earlier measure. None exactly when `compute` is none.
std::optional<std::pair<QString, Readout>> featured(Database& store);
std::optional<std::pair<QString, Readout>> featured();

// The steps, over one measure's positive day scores, newest first.
Direction direction(const QList<int>& scores);
Magnitude magnitude(const QList<int>& scores);
Readout reading(const QString& displayName, Direction direction, Magnitude magnitude);
int weight(const Readout& readout);

} // namespace MeasureReadout
