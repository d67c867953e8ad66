#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QTimeZone>

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <vector>

// The thinking lab's rules: facts derived from scored prompts, the seven steps and their guesses,
// readiness and matching, and the digest kept between rounds. Pure functions over values; they
// keep no state, read no settings and never fail. Any thread.
namespace ThinkingLabComputer {

// The four measures, always walked in this order.
enum class Lens { im, tm, bo, q };
inline constexpr std::array<Lens, 4> allLenses{Lens::im, Lens::tm, Lens::bo, Lens::q};

QString rawValue(Lens lens);
std::optional<Lens> lensFromRaw(const QString& raw); // exact and case-sensitive
QString measureKey(Lens lens);                       // "information_management", ...
QString lensName(Lens lens);                         // "Information", "Task", "Breadth", "Quantitative"

// A value for each of the four lenses; no lookup can miss.
template <typename T> struct LensMap {
    std::array<T, 4> values{};
    T& operator[](Lens lens) { return values[static_cast<std::size_t>(lens)]; }
    const T& operator[](Lens lens) const { return values[static_cast<std::size_t>(lens)]; }
    bool operator==(const LensMap&) const = default;
};

enum class StrengthBand { modest, solid, strong };
enum class DayPart { morning, afternoon, evening };
enum class SessionShape { climbs, holds, fades };

QString rawValue(StrengthBand band);
QString rawValue(DayPart part);
QString rawValue(SessionShape shape);
std::optional<StrengthBand> strengthBandFromRaw(const QString& raw);
std::optional<DayPart> dayPartFromRaw(const QString& raw);
std::optional<SessionShape> sessionShapeFromRaw(const QString& raw);

// One scored prompt as the thinking lab reads it: when it was captured and its four scores (0 to 5).
struct Prompt {
    QDateTime ts;
    std::int64_t im = 0; // information_management
    std::int64_t tm = 0; // task_management
    std::int64_t bo = 0; // breadth_of_approach
    std::int64_t q = 0;  // quantitative

    bool operator==(const Prompt&) const = default;

    std::int64_t score(Lens lens) const;
    // The first lens in lens order with the highest score; none when no score is above 0.
    std::optional<Lens> lead() const;
    double overall() const { return static_cast<double>(im + tm + bo + q) * 0.25; }
};

struct Pair {
    Lens a = Lens::im; // earlier in lens order
    Lens b = Lens::tm;
    std::int64_t count = 0; // prompts scoring at least 2 on both
    double pct = 0;         // count × 100 ÷ all prompts
    bool operator==(const Pair&) const = default;
};

struct Ceiling {
    std::int64_t best = 0;
    std::int64_t usual = 0; // the upper median
    std::int64_t hits = 0;  // prompts at `best`
    bool operator==(const Ceiling&) const = default;
};

struct Session {
    QDateTime start;
    QList<double> overall;
    SessionShape shape = SessionShape::holds;
    bool operator==(const Session&) const = default;
};

struct StrengthCounts {
    std::int64_t modest = 0;
    std::int64_t solid = 0;
    std::int64_t strong = 0;
};

struct Cell {
    std::int64_t n = 0;
    double sum = 0;
};

struct SessionCounts {
    std::int64_t climbs = 0;
    std::int64_t holds = 0;
    std::int64_t fades = 0;
};

// Everything the lab derives from one list of prompts; computed on demand, never stored.
struct Facts {
    std::int64_t count = 0;
    std::optional<QDateTime> first;
    std::optional<QDateTime> last;
    LensMap<double> mixPct;
    Lens rarest = Lens::im;
    Lens dominant = Lens::im;
    Lens second = Lens::tm;
    LensMap<double> normMean;
    LensMap<LensMap<std::int64_t>> transitions;
    LensMap<std::int64_t> rowTotals;
    Lens afterInfo = Lens::im;
    double switchPct = 0;
    std::optional<double> breadthBegets;
    LensMap<Ceiling> ceiling;
    Lens gapLens = Lens::im;
    QList<Pair> pairs;
    Pair rarePair;
    StrengthCounts strengthCounts;
    StrengthBand strengthAnswer = StrengthBand::modest;
    LensMap<std::array<std::int64_t, 6>> histogram;
    std::map<int, Cell> hourCells;     // hour 0-23 in the given zone
    std::map<QString, Cell> weekCells; // "weekday|hour", weekday 0 = Sunday
    std::optional<int> busiestHour;
    std::optional<int> sharpestHour;
    std::optional<DayPart> partAnswer;
    QList<Session> sessions;
    SessionCounts sessionCounts;
    std::optional<SessionShape> sessionAnswer;
    std::int64_t promptsLastWeek = 0;
};

// None exactly when `prompts` is empty. `now` only counts the last seven days; `zone` gives each
// prompt's hour and weekday.
std::optional<Facts> compute(const QList<Prompt>& prompts, const QDateTime& now, const QTimeZone& zone);

// The seven steps in order of play; a step is stored and counted by its position.
enum class Step { mix, grammar, ceiling, pairs, strength, rhythm, session };
inline constexpr std::array<Step, 7> allSteps{Step::mix,      Step::grammar, Step::ceiling, Step::pairs,
                                              Step::strength, Step::rhythm,  Step::session};
inline int position(Step step) {
    return static_cast<int>(step);
}

// One guess. Only the payload of its kind takes part in equality; pairs are equal in the same order.
struct Answer {
    enum class Kind { mix, lens, score, pair, band, part, shape };
    Kind kind = Kind::mix;
    std::map<Lens, double> mix; // a missing lens counts as 0
    Lens lens = Lens::im;       // lens, and the first of a pair
    Lens lens2 = Lens::im;      // the second of a pair
    std::int64_t score = 0;
    StrengthBand band = StrengthBand::modest;
    DayPart part = DayPart::morning;
    SessionShape shape = SessionShape::holds;

    static Answer makeMix(std::map<Lens, double> weights);
    static Answer makeLens(Lens lens);
    static Answer makeScore(std::int64_t score);
    static Answer makePair(Lens a, Lens b);
    static Answer makeBand(StrengthBand band);
    static Answer makePart(DayPart part);
    static Answer makeShape(SessionShape shape);

    bool operator==(const Answer& other) const;
};

struct Readiness {
    bool ok = false;
    std::int64_t have = 0;
    std::int64_t need = 0;
    QString unit;
    bool spreadNote = false; // enough prompts, too few hours or days
    bool operator==(const Readiness&) const = default;
};

Readiness readiness(Step step, const Facts& facts, const QList<Prompt>& prompts, const QTimeZone& zone);
bool matches(const Answer& answer, Step step, const Facts& facts);
// The guess as percentages of all four lenses; 25 each when nothing was given.
LensMap<double> normalisedMix(const std::map<Lens, double>& weights);

// The digest of a finished round's facts.
struct Snapshot {
    QString date;
    std::int64_t count = 0;
    QMap<QString, double> mixPct; // by lens raw value
    QString rarest;
    std::optional<std::int64_t> sharpestHour;
    std::optional<QString> sessionAnswer;

    Snapshot() = default;
    Snapshot(const Facts& facts, const QString& date);
    bool operator==(const Snapshot&) const = default;

    QJsonObject toJson() const; // absent optionals are left out
    // None on a missing required key or a value of the wrong type; null optionals read as absent.
    static std::optional<Snapshot> fromJson(const QJsonValue& value);
};

// What moved since the snapshot, in the lab's words, in order: shares, rarest, hour, shape.
QStringList changesSince(const Snapshot& snapshot, const Facts& facts);

// How soon another round is worth playing.
struct Cadence {
    enum class Kind { building, nextWeek, fewWeeks };
    Kind kind = Kind::building;
    std::int64_t added = 0; // building only
    bool operator==(const Cadence&) const = default;
};

// `added` counts live prompts captured after the round's latest frozen prompt, so a store that
// prunes old prompts does not hide what was added; the last week is counted over the live prompts
// (the round's own when there are none).
Cadence cadence(const QList<Prompt>& roundPrompts, const QList<Prompt>& livePrompts, const QDateTime& now,
                const QTimeZone& zone);

} // namespace ThinkingLabComputer
