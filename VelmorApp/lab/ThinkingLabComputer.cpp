#include "ThinkingLabComputer.h"

#include <QJsonArray>
#include <QJsonValue>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <numeric>
#include <set>

namespace ThinkingLabComputer {
namespace {

// Hour and local day of instants in one zone. The offset is kept until the zone's next transition,
// so a sorted history asks the zone database a few times per daylight-saving period, not per prompt.
class LocalClock {
public:
    explicit LocalClock(const QTimeZone& zone) : zone_(zone.isValid() ? zone : QTimeZone::systemTimeZone()) {}

    // Milliseconds since 1970 in local wall-clock time.
    std::int64_t localMSecs(std::int64_t utcMSecs) {
        if (utcMSecs < from_ || utcMSecs >= until_) {
            const QDateTime at = QDateTime::fromMSecsSinceEpoch(utcMSecs, Qt::UTC);
            offsetMSecs_ = std::int64_t(zone_.offsetFromUtc(at)) * 1000;
            from_ = utcMSecs;
            until_ = std::numeric_limits<std::int64_t>::max();
            if (zone_.hasTransitions()) {
                const QTimeZone::OffsetData next = zone_.nextTransition(at);
                if (next.atUtc.isValid())
                    until_ = next.atUtc.toMSecsSinceEpoch();
            }
        }
        return utcMSecs + offsetMSecs_;
    }

    static std::int64_t floorDiv(std::int64_t a, std::int64_t b) {
        const std::int64_t q = a / b;
        return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
    }
    static int hourOf(std::int64_t local) {
        return int(floorDiv(local, 3600000) - floorDiv(local, 86400000) * 24);
    }
    static std::int64_t dayOf(std::int64_t local) { return floorDiv(local, 86400000); }
    // 0 = Sunday; 1970-01-01 was a Thursday.
    static int weekdayOf(std::int64_t local) {
        const std::int64_t d = (dayOf(local) + 4) % 7;
        return int(d < 0 ? d + 7 : d);
    }

private:
    QTimeZone zone_;
    std::int64_t offsetMSecs_ = 0;
    std::int64_t from_ = 1;
    std::int64_t until_ = 0; // empty window: the first call looks up
};

template <typename Pred> Lens pickLens(const std::array<Lens, 4>& order, std::size_t n, Pred replaces) {
    Lens current = order[0];
    for (std::size_t i = 1; i < n; ++i)
        if (replaces(order[i], current))
            current = order[i];
    return current;
}

std::optional<std::int64_t> exactInteger(const QJsonValue& v) {
    if (!v.isDouble())
        return std::nullopt;
    const double d = v.toDouble();
    // 2^63 is exact as a double; anything at or beyond it does not fit.
    if (!std::isfinite(d) || std::floor(d) != d || d >= 9223372036854775808.0 || d < -9223372036854775808.0)
        return std::nullopt;
    return static_cast<std::int64_t>(d);
}

// Halves away from zero; the C library's printf, so any magnitude prints without a cast.
QString roundedText(double x) {
    double r = std::round(x);
    if (r == 0)
        r = 0; // no "-0"
    char buffer[400];
    std::snprintf(buffer, sizeof buffer, "%.0f", r);
    return QString::fromLatin1(buffer);
}

} // namespace

QString rawValue(Lens lens) {
    switch (lens) {
    case Lens::im:
        return QStringLiteral("im");
    case Lens::tm:
        return QStringLiteral("tm");
    case Lens::bo:
        return QStringLiteral("bo");
    case Lens::q:
        return QStringLiteral("q");
    }
    return {};
}

std::optional<Lens> lensFromRaw(const QString& raw) {
    for (Lens l : allLenses)
        if (raw == rawValue(l))
            return l;
    return std::nullopt;
}

QString measureKey(Lens lens) {
    switch (lens) {
    case Lens::im:
        return QStringLiteral("information_management");
    case Lens::tm:
        return QStringLiteral("task_management");
    case Lens::bo:
        return QStringLiteral("breadth_of_approach");
    case Lens::q:
        return QStringLiteral("quantitative");
    }
    return {};
}

QString lensName(Lens lens) {
    switch (lens) {
    case Lens::im:
        return QStringLiteral("Information");
    case Lens::tm:
        return QStringLiteral("Task");
    case Lens::bo:
        return QStringLiteral("Breadth");
    case Lens::q:
        return QStringLiteral("Quantitative");
    }
    return {};
}

QString rawValue(StrengthBand band) {
    switch (band) {
    case StrengthBand::modest:
        return QStringLiteral("modest");
    case StrengthBand::solid:
        return QStringLiteral("solid");
    case StrengthBand::strong:
        return QStringLiteral("strong");
    }
    return {};
}

QString rawValue(DayPart part) {
    switch (part) {
    case DayPart::morning:
        return QStringLiteral("morning");
    case DayPart::afternoon:
        return QStringLiteral("afternoon");
    case DayPart::evening:
        return QStringLiteral("evening");
    }
    return {};
}

QString rawValue(SessionShape shape) {
    switch (shape) {
    case SessionShape::climbs:
        return QStringLiteral("climbs");
    case SessionShape::holds:
        return QStringLiteral("holds");
    case SessionShape::fades:
        return QStringLiteral("fades");
    }
    return {};
}

std::optional<StrengthBand> strengthBandFromRaw(const QString& raw) {
    for (StrengthBand b : {StrengthBand::modest, StrengthBand::solid, StrengthBand::strong})
        if (raw == rawValue(b))
            return b;
    return std::nullopt;
}

std::optional<DayPart> dayPartFromRaw(const QString& raw) {
    for (DayPart p : {DayPart::morning, DayPart::afternoon, DayPart::evening})
        if (raw == rawValue(p))
            return p;
    return std::nullopt;
}

std::optional<SessionShape> sessionShapeFromRaw(const QString& raw) {
    for (SessionShape s : {SessionShape::climbs, SessionShape::holds, SessionShape::fades})
        if (raw == rawValue(s))
            return s;
    return std::nullopt;
}

std::int64_t Prompt::score(Lens lens) const {
    switch (lens) {
    case Lens::im:
        return im;
    case Lens::tm:
        return tm;
    case Lens::bo:
        return bo;
    case Lens::q:
        return q;
    }
    return 0;
}

std::optional<Lens> Prompt::lead() const {
    const std::int64_t m = std::max({im, tm, bo, q});
    if (m <= 0)
        return std::nullopt;
    for (Lens l : allLenses)
        if (score(l) == m)
            return l;
    return std::nullopt;
}

std::optional<Facts> compute(const QList<Prompt>& input, const QDateTime& now, const QTimeZone& zone) {
    if (input.isEmpty())
        return std::nullopt;
    const std::size_t n = std::size_t(input.size());

    // Time order, stable for equal instants.
    std::vector<std::int64_t> msecs(n);
    for (std::size_t i = 0; i < n; ++i)
        msecs[i] = input[qsizetype(i)].ts.toMSecsSinceEpoch();
    std::vector<std::size_t> order(n);
    std::iota(order.begin(), order.end(), std::size_t(0));
    if (!std::is_sorted(msecs.begin(), msecs.end()))
        std::stable_sort(order.begin(), order.end(),
                         [&](std::size_t a, std::size_t b) { return msecs[a] < msecs[b]; });
    const auto at = [&](std::size_t k) -> const Prompt& { return input[qsizetype(order[k])]; };

    Facts f;
    f.count = std::int64_t(n);
    f.first = at(0).ts;
    f.last = at(n - 1).ts;

    // Mix and the lead sequence.
    std::vector<Lens> leads;
    leads.reserve(n);
    LensMap<std::int64_t> leadCounts;
    for (std::size_t k = 0; k < n; ++k)
        if (const auto lead = at(k).lead()) {
            leads.push_back(*lead);
            ++leadCounts[*lead];
        }
    const std::size_t L = leads.size();
    for (Lens l : allLenses)
        f.mixPct[l] = L > 0 ? double(leadCounts[l]) * 100.0 / double(L) : 0.0;

    // The rarest lens breaks ties by raw value, the others by lens order.
    f.rarest = pickLens(allLenses, 4, [&](Lens next, Lens cur) {
        return f.mixPct[next] < f.mixPct[cur] ||
               (f.mixPct[next] == f.mixPct[cur] && rawValue(next) < rawValue(cur));
    });
    f.dominant = pickLens(allLenses, 4, [&](Lens next, Lens cur) { return f.mixPct[next] > f.mixPct[cur]; });
    std::array<Lens, 4> others{};
    std::size_t m = 0;
    for (Lens l : allLenses)
        if (l != f.dominant)
            others[m++] = l;
    f.second = pickLens(others, 3, [&](Lens next, Lens cur) { return f.mixPct[next] > f.mixPct[cur]; });

    // Means, ceilings, histograms and pairs in one pass over the scores.
    LensMap<std::int64_t> sums;
    LensMap<std::array<std::int64_t, 6>> scoreCounts; // the same as the histogram for 0-5 scores
    LensMap<std::vector<std::int64_t>> outliers;      // scores outside 0-5, kept for exact medians
    std::array<std::int64_t, 6> pairCounts{};
    constexpr std::array<std::pair<Lens, Lens>, 6> pairOrder{{{Lens::im, Lens::tm},
                                                              {Lens::im, Lens::bo},
                                                              {Lens::im, Lens::q},
                                                              {Lens::tm, Lens::bo},
                                                              {Lens::tm, Lens::q},
                                                              {Lens::bo, Lens::q}}};
    for (std::size_t k = 0; k < n; ++k) {
        const Prompt& p = at(k);
        for (Lens l : allLenses) {
            const std::int64_t s = p.score(l);
            sums[l] += s;
            const std::int64_t bucket = std::clamp<std::int64_t>(s, 0, 5);
            ++f.histogram[l][std::size_t(bucket)];
            if (s == bucket)
                ++scoreCounts[l][std::size_t(s)];
            else
                outliers[l].push_back(s);
        }
        for (std::size_t i = 0; i < pairOrder.size(); ++i)
            if (p.score(pairOrder[i].first) >= 2 && p.score(pairOrder[i].second) >= 2)
                ++pairCounts[i];
    }
    for (Lens l : allLenses) {
        f.normMean[l] = double(sums[l]) / double(n) / 5.0;
        // The sorted scores are the outliers below 0, the 0-5 counts, then the outliers above 5.
        std::vector<std::int64_t>& out = outliers[l];
        std::sort(out.begin(), out.end());
        const std::size_t below = std::size_t(std::lower_bound(out.begin(), out.end(), 0) - out.begin());
        const auto nth = [&](std::size_t index) -> std::int64_t {
            if (index < below)
                return out[index];
            index -= below;
            for (std::size_t s = 0; s < 6; ++s) {
                if (index < std::size_t(scoreCounts[l][s]))
                    return std::int64_t(s);
                index -= std::size_t(scoreCounts[l][s]);
            }
            return out[below + index];
        };
        Ceiling& c = f.ceiling[l];
        c.best = nth(n - 1);
        c.usual = nth(n / 2);
        if (c.best >= 0 && c.best <= 5 && out.empty())
            c.hits = scoreCounts[l][std::size_t(c.best)];
        else
            for (std::size_t k = 0; k < n; ++k)
                c.hits += at(k).score(l) == c.best ? 1 : 0;
    }
    f.gapLens = pickLens(allLenses, 4, [&](Lens next, Lens cur) {
        return f.ceiling[next].best - f.ceiling[next].usual > f.ceiling[cur].best - f.ceiling[cur].usual;
    });
    for (std::size_t i = 0; i < pairOrder.size(); ++i)
        f.pairs.append(Pair{pairOrder[i].first, pairOrder[i].second, pairCounts[i],
                            double(pairCounts[i]) * 100.0 / double(n)});
    std::stable_sort(f.pairs.begin(), f.pairs.end(),
                     [](const Pair& a, const Pair& b) { return a.count > b.count; });
    f.rarePair = f.pairs.last();

    // Transitions over the whole lead sequence.
    std::int64_t switches = 0;
    for (std::size_t i = 0; i + 1 < L; ++i) {
        ++f.transitions[leads[i]][leads[i + 1]];
        switches += leads[i] != leads[i + 1] ? 1 : 0;
    }
    for (Lens a : allLenses)
        for (Lens b : allLenses)
            f.rowTotals[a] += f.transitions[a][b];
    f.afterInfo = pickLens(allLenses, 4, [&](Lens next, Lens cur) {
        return f.transitions[Lens::im][next] > f.transitions[Lens::im][cur];
    });
    f.switchPct = L >= 2 ? double(switches) * 100.0 / double(L - 1) : 0.0;
    if (f.rowTotals[Lens::bo] >= 5 && f.mixPct[Lens::bo] > 0)
        f.breadthBegets = (double(f.transitions[Lens::bo][Lens::bo]) / double(f.rowTotals[Lens::bo])) /
                          (f.mixPct[Lens::bo] / 100.0);

    // Strength of the rarest lens.
    for (std::size_t k = 0; k < n; ++k) {
        const std::int64_t s = at(k).score(f.rarest);
        if (s == 2)
            ++f.strengthCounts.modest;
        else if (s == 3)
            ++f.strengthCounts.solid;
        else if (s >= 4)
            ++f.strengthCounts.strong;
    }
    const StrengthCounts& sc = f.strengthCounts;
    if (sc.modest >= sc.solid && sc.modest >= sc.strong)
        f.strengthAnswer = StrengthBand::modest;
    else
        f.strengthAnswer = sc.strong > sc.solid ? StrengthBand::strong : StrengthBand::solid;

    // Hours of the day and of the week.
    LocalClock clock(zone);
    std::array<Cell, 24> hours{};
    std::array<Cell, 7 * 24> week{};
    for (std::size_t k = 0; k < n; ++k) {
        const std::int64_t local = clock.localMSecs(msecs[order[k]]);
        const int hour = LocalClock::hourOf(local);
        const int weekday = LocalClock::weekdayOf(local);
        const double o = at(k).overall();
        hours[std::size_t(hour)].n += 1;
        hours[std::size_t(hour)].sum += o;
        Cell& w = week[std::size_t(weekday * 24 + hour)];
        w.n += 1;
        w.sum += o;
    }
    for (int h = 0; h < 24; ++h) {
        if (hours[std::size_t(h)].n == 0)
            continue;
        const Cell& c = hours[std::size_t(h)];
        f.hourCells[h] = c;
        if (!f.busiestHour || c.n > f.hourCells[*f.busiestHour].n)
            f.busiestHour = h;
        if (c.n >= 10) {
            if (!f.sharpestHour) {
                f.sharpestHour = h;
            } else {
                const Cell& best = f.hourCells[*f.sharpestHour];
                if (c.sum / double(c.n) > best.sum / double(best.n))
                    f.sharpestHour = h;
            }
        }
    }
    for (int d = 0; d < 7; ++d)
        for (int h = 0; h < 24; ++h)
            if (const Cell& c = week[std::size_t(d * 24 + h)]; c.n > 0)
                f.weekCells[QString::number(d) + QLatin1Char('|') + QString::number(h)] = c;
    if (f.sharpestHour)
        f.partAnswer = *f.sharpestHour < 12   ? DayPart::morning
                       : *f.sharpestHour < 17 ? DayPart::afternoon
                                              : DayPart::evening;

    // Conversations: a gap of more than 30 minutes starts a new one.
    std::vector<std::pair<std::size_t, std::size_t>> conversations; // [begin, end) in time order
    std::size_t begin = 0;
    for (std::size_t k = 1; k <= n; ++k)
        if (k == n || msecs[order[k]] - msecs[order[k - 1]] > 1800 * 1000) {
            if (k - begin >= 4)
                conversations.emplace_back(begin, k);
            begin = k;
        }
    const std::size_t keepFrom = conversations.size() > 12 ? conversations.size() - 12 : 0;
    for (std::size_t c = keepFrom; c < conversations.size(); ++c) {
        const auto [from, to] = conversations[c];
        Session s;
        s.start = at(from).ts;
        for (std::size_t k = from; k < to; ++k)
            s.overall.append(at(k).overall());
        const qsizetype count = s.overall.size();
        const qsizetype k = (count + 2) / 3;
        double head = 0, tail = 0;
        for (qsizetype i = 0; i < k; ++i) {
            head += s.overall[i];
            tail += s.overall[count - k + i];
        }
        const double d = tail / double(k) - head / double(k);
        s.shape = d > 0.25 ? SessionShape::climbs : d < -0.25 ? SessionShape::fades : SessionShape::holds;
        switch (s.shape) {
        case SessionShape::climbs:
            ++f.sessionCounts.climbs;
            break;
        case SessionShape::holds:
            ++f.sessionCounts.holds;
            break;
        case SessionShape::fades:
            ++f.sessionCounts.fades;
            break;
        }
        f.sessions.append(s);
    }
    if (!f.sessions.isEmpty()) {
        SessionShape best = SessionShape::climbs;
        std::int64_t bestCount = f.sessionCounts.climbs;
        if (f.sessionCounts.holds > bestCount) {
            best = SessionShape::holds;
            bestCount = f.sessionCounts.holds;
        }
        if (f.sessionCounts.fades > bestCount)
            best = SessionShape::fades;
        f.sessionAnswer = best;
    }

    // The last seven days, strictly after the cutoff.
    const std::int64_t cutoff = now.toMSecsSinceEpoch() - 604800LL * 1000;
    for (std::size_t i = 0; i < n; ++i)
        f.promptsLastWeek += msecs[i] > cutoff ? 1 : 0;
    return f;
}

Answer Answer::makeMix(std::map<Lens, double> weights) {
    Answer a;
    a.kind = Kind::mix;
    a.mix = std::move(weights);
    return a;
}
Answer Answer::makeLens(Lens lens) {
    Answer a;
    a.kind = Kind::lens;
    a.lens = lens;
    return a;
}
Answer Answer::makeScore(std::int64_t score) {
    Answer a;
    a.kind = Kind::score;
    a.score = score;
    return a;
}
Answer Answer::makePair(Lens first, Lens second) {
    Answer a;
    a.kind = Kind::pair;
    a.lens = first;
    a.lens2 = second;
    return a;
}
Answer Answer::makeBand(StrengthBand band) {
    Answer a;
    a.kind = Kind::band;
    a.band = band;
    return a;
}
Answer Answer::makePart(DayPart part) {
    Answer a;
    a.kind = Kind::part;
    a.part = part;
    return a;
}
Answer Answer::makeShape(SessionShape shape) {
    Answer a;
    a.kind = Kind::shape;
    a.shape = shape;
    return a;
}

bool Answer::operator==(const Answer& o) const {
    if (kind != o.kind)
        return false;
    switch (kind) {
    case Kind::mix:
        return mix == o.mix;
    case Kind::lens:
        return lens == o.lens;
    case Kind::score:
        return score == o.score;
    case Kind::pair:
        return lens == o.lens && lens2 == o.lens2;
    case Kind::band:
        return band == o.band;
    case Kind::part:
        return part == o.part;
    case Kind::shape:
        return shape == o.shape;
    }
    return false;
}

Readiness readiness(Step step, const Facts& facts, const QList<Prompt>& prompts, const QTimeZone& zone) {
    const auto byCount = [&](std::int64_t need) {
        return Readiness{facts.count >= need, facts.count, need, QStringLiteral("prompts"), false};
    };
    switch (step) {
    case Step::mix:
        return byCount(10);
    case Step::grammar:
        if (facts.count < 30)
            return Readiness{false, facts.count, 30, QStringLiteral("prompts"), false};
        return Readiness{facts.rowTotals[Lens::im] >= 5, facts.rowTotals[Lens::im], 5,
                         QStringLiteral("prompts following Information prompts"), false};
    case Step::ceiling:
        return byCount(20);
    case Step::pairs:
        return byCount(30);
    case Step::strength: {
        std::int64_t have = 0;
        for (const Prompt& p : prompts)
            have += p.score(facts.rarest) >= 2 ? 1 : 0;
        return Readiness{have >= 20, have, 20, lensName(facts.rarest) + QStringLiteral(" prompts"), false};
    }
    case Step::rhythm: {
        LocalClock clock(zone);
        std::array<bool, 24> hours{};
        std::set<std::int64_t> days;
        std::vector<std::int64_t> msecs;
        msecs.reserve(std::size_t(prompts.size()));
        for (const Prompt& p : prompts)
            msecs.push_back(p.ts.toMSecsSinceEpoch());
        std::sort(msecs.begin(), msecs.end()); // keeps the zone look-ups few
        for (std::int64_t ms : msecs) {
            const std::int64_t local = clock.localMSecs(ms);
            hours[std::size_t(LocalClock::hourOf(local))] = true;
            days.insert(LocalClock::dayOf(local));
        }
        const auto distinctHours = std::count(hours.begin(), hours.end(), true);
        if (facts.count >= 40 && distinctHours >= 5 && days.size() >= 3) {
            if (facts.partAnswer)
                return Readiness{true, facts.count, 40, QStringLiteral("prompts"), false};
            std::int64_t fullest = 0;
            for (const auto& [hour, cell] : facts.hourCells)
                fullest = std::max(fullest, cell.n);
            return Readiness{false, fullest, 10, QStringLiteral("prompts in the same hour of day"), false};
        }
        return Readiness{false, facts.count, 40, QStringLiteral("prompts"), facts.count >= 40};
    }
    case Step::session: {
        const std::int64_t have = facts.sessions.size();
        return Readiness{have >= 3, have, 3, QStringLiteral("conversations of 4+ prompts"), false};
    }
    }
    return byCount(10);
}

bool matches(const Answer& answer, Step step, const Facts& facts) {
    switch (step) {
    case Step::mix: {
        if (answer.kind != Answer::Kind::mix)
            return false;
        double s = 0;
        for (const auto& [lens, weight] : answer.mix)
            s += weight;
        if (!(s > 0))
            return false;
        double diff = 0;
        for (Lens l : allLenses) {
            const auto it = answer.mix.find(l);
            const double guessed = (it == answer.mix.end() ? 0.0 : it->second) * 100.0 / s;
            diff += std::abs(guessed - facts.mixPct[l]);
        }
        return diff * 0.25 <= 8.0;
    }
    case Step::grammar:
        return answer.kind == Answer::Kind::lens && answer.lens == facts.afterInfo;
    case Step::ceiling:
        return answer.kind == Answer::Kind::score && answer.score == facts.ceiling[facts.gapLens].best;
    case Step::pairs:
        if (answer.kind != Answer::Kind::pair)
            return false;
        for (const Pair& p : facts.pairs)
            if (p.count == facts.rarePair.count &&
                ((p.a == answer.lens && p.b == answer.lens2) || (p.a == answer.lens2 && p.b == answer.lens)))
                return true;
        return false;
    case Step::strength:
        return answer.kind == Answer::Kind::band && answer.band == facts.strengthAnswer;
    case Step::rhythm:
        return answer.kind == Answer::Kind::part && facts.partAnswer && *facts.partAnswer == answer.part;
    case Step::session:
        return answer.kind == Answer::Kind::shape && facts.sessionAnswer &&
               *facts.sessionAnswer == answer.shape;
    }
    return false;
}

LensMap<double> normalisedMix(const std::map<Lens, double>& weights) {
    double s = 0;
    for (const auto& [lens, weight] : weights)
        s += weight;
    LensMap<double> out;
    for (Lens l : allLenses) {
        const auto it = weights.find(l);
        out[l] = s > 0 ? (it == weights.end() ? 0.0 : it->second) * 100.0 / s : 25.0;
    }
    return out;
}

Snapshot::Snapshot(const Facts& facts, const QString& day)
    : date(day), count(facts.count), rarest(rawValue(facts.rarest)) {
    for (Lens l : allLenses)
        mixPct.insert(rawValue(l), facts.mixPct[l]);
    if (facts.sharpestHour)
        sharpestHour = *facts.sharpestHour;
    if (facts.sessionAnswer)
        sessionAnswer = rawValue(*facts.sessionAnswer);
}

QJsonObject Snapshot::toJson() const {
    QJsonObject mix;
    for (auto it = mixPct.cbegin(); it != mixPct.cend(); ++it)
        mix.insert(it.key(), it.value());
    QJsonObject o{{QStringLiteral("date"), date},
                  {QStringLiteral("count"), qint64(count)},
                  {QStringLiteral("mixPct"), mix},
                  {QStringLiteral("rarest"), rarest}};
    if (sharpestHour)
        o.insert(QStringLiteral("sharpestHour"), qint64(*sharpestHour));
    if (sessionAnswer)
        o.insert(QStringLiteral("sessionAnswer"), *sessionAnswer);
    return o;
}

std::optional<Snapshot> Snapshot::fromJson(const QJsonValue& value) {
    if (!value.isObject())
        return std::nullopt;
    const QJsonObject o = value.toObject();
    const QJsonValue date = o.value(QStringLiteral("date"));
    const auto count = exactInteger(o.value(QStringLiteral("count")));
    const QJsonValue mix = o.value(QStringLiteral("mixPct"));
    const QJsonValue rarest = o.value(QStringLiteral("rarest"));
    // A count is a number of prompts; a negative one would overflow the difference the since card shows.
    if (!date.isString() || !count || *count < 0 || !mix.isObject() || !rarest.isString())
        return std::nullopt;
    Snapshot s;
    s.date = date.toString();
    s.count = *count;
    s.rarest = rarest.toString();
    const QJsonObject mixObject = mix.toObject();
    for (auto it = mixObject.begin(); it != mixObject.end(); ++it) {
        if (!it.value().isDouble())
            return std::nullopt;
        s.mixPct.insert(it.key(), it.value().toDouble());
    }
    const QJsonValue hour = o.value(QStringLiteral("sharpestHour"));
    if (!hour.isUndefined() && !hour.isNull()) {
        const auto h = exactInteger(hour);
        if (!h)
            return std::nullopt;
        s.sharpestHour = *h;
    }
    const QJsonValue shape = o.value(QStringLiteral("sessionAnswer"));
    if (!shape.isUndefined() && !shape.isNull()) {
        if (!shape.isString())
            return std::nullopt;
        s.sessionAnswer = shape.toString();
    }
    return s;
}

QStringList changesSince(const Snapshot& snapshot, const Facts& facts) {
    QStringList out;
    for (Lens l : allLenses) {
        const double delta = facts.mixPct[l] - snapshot.mixPct.value(rawValue(l), 0.0);
        if (std::abs(delta) >= 2.0)
            out << lensName(l) + (delta > 0 ? QStringLiteral(" up ") : QStringLiteral(" down ")) +
                       roundedText(std::abs(delta)) + QStringLiteral(" points");
    }
    if (snapshot.rarest != rawValue(facts.rarest))
        if (const auto was = lensFromRaw(snapshot.rarest))
            out << QStringLiteral("your rarest lens is now ") + lensName(facts.rarest) +
                       QStringLiteral(" (was ") + lensName(*was) + QStringLiteral(")");
    if (snapshot.sharpestHour && facts.sharpestHour && *snapshot.sharpestHour != *facts.sharpestHour)
        out << QStringLiteral("your sharpest hour moved to ") + QString::number(*facts.sharpestHour) +
                   QStringLiteral(":00 (was ") + QString::number(*snapshot.sharpestHour) +
                   QStringLiteral(":00)");
    if (snapshot.sessionAnswer && facts.sessionAnswer &&
        *snapshot.sessionAnswer != rawValue(*facts.sessionAnswer)) {
        const SessionShape now = *facts.sessionAnswer;
        out << QStringLiteral("your conversations now mostly ") +
                   (now == SessionShape::climbs  ? QStringLiteral("climb")
                    : now == SessionShape::holds ? QStringLiteral("hold steady")
                                                 : QStringLiteral("fade"));
    }
    return out;
}

Cadence cadence(const QList<Prompt>& roundPrompts, const QList<Prompt>& livePrompts, const QDateTime& now,
                const QTimeZone&) {
    std::optional<std::int64_t> latestFrozen;
    for (const Prompt& p : roundPrompts) {
        const std::int64_t ms = p.ts.toMSecsSinceEpoch();
        if (!latestFrozen || ms > *latestFrozen)
            latestFrozen = ms;
    }
    std::int64_t added = 0;
    for (const Prompt& p : livePrompts)
        added += (!latestFrozen || p.ts.toMSecsSinceEpoch() > *latestFrozen) ? 1 : 0;
    if (added <= 24)
        return Cadence{Cadence::Kind::building, added};
    const std::int64_t cutoff = now.toMSecsSinceEpoch() - 604800LL * 1000;
    std::int64_t lastWeek = 0;
    for (const Prompt& p : livePrompts.isEmpty() ? roundPrompts : livePrompts)
        lastWeek += p.ts.toMSecsSinceEpoch() > cutoff ? 1 : 0;
    return Cadence{lastWeek < 25 ? Cadence::Kind::fewWeeks : Cadence::Kind::nextWeek, 0};
}

} // namespace ThinkingLabComputer
