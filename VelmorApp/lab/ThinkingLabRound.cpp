#include "ThinkingLabRound.h"

#include "Platform/foundation/UserDefaults.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>

#include <charconv>
#include <cmath>

using namespace ThinkingLabComputer;

namespace {

// A mix weight is a share the mix control set; far larger values would overflow the sums.
constexpr double maxMixWeight = 1e6;
// 2^63, the first value a 64-bit integer cannot hold.
constexpr double msecsLimit = 9223372036854775808.0;
// Times are kept within 100 million days of 1970 (the range of a JavaScript date), so that two of
// them, or one and a zone offset, can be subtracted and added in 64-bit milliseconds.
constexpr double maxSeconds = 8.64e12;

// A present key: missing and null are both absent.
bool present(const QJsonValue& v) {
    return !v.isUndefined() && !v.isNull();
}

// An integer is a JSON number without a fraction that fits 64 bits.
std::optional<std::int64_t> integer(const QJsonValue& v) {
    if (!v.isDouble())
        return std::nullopt;
    const double d = v.toDouble();
    if (!std::isfinite(d) || std::floor(d) != d || d >= msecsLimit || d < -msecsLimit)
        return std::nullopt;
    return static_cast<std::int64_t>(d);
}

// Optional string field: absent, or a string; any other type fails.
bool optionalString(const QJsonObject& o, const char* key, std::optional<QString>& out) {
    const QJsonValue v = o.value(QLatin1String(key));
    if (!present(v))
        return true;
    if (!v.isString())
        return false;
    out = v.toString();
    return true;
}

std::optional<ThinkingLabRound::AnswerRecord> decodeAnswer(const QJsonValue& value) {
    if (!value.isObject())
        return std::nullopt;
    const QJsonObject o = value.toObject();
    ThinkingLabRound::AnswerRecord r;
    const QJsonValue kind = o.value(QStringLiteral("kind"));
    if (!kind.isString())
        return std::nullopt;
    r.kind = kind.toString();
    if (!optionalString(o, "lens", r.lens) || !optionalString(o, "lens2", r.lens2) ||
        !optionalString(o, "band", r.band) || !optionalString(o, "part", r.part) ||
        !optionalString(o, "shape", r.shape))
        return std::nullopt;
    if (const QJsonValue score = o.value(QStringLiteral("score")); present(score)) {
        r.score = integer(score);
        if (!r.score)
            return std::nullopt;
    }
    if (const QJsonValue mix = o.value(QStringLiteral("mix")); present(mix)) {
        if (!mix.isObject())
            return std::nullopt;
        QMap<QString, double> weights;
        const QJsonObject m = mix.toObject();
        for (auto it = m.begin(); it != m.end(); ++it) {
            if (!it.value().isDouble())
                return std::nullopt;
            const double w = it.value().toDouble();
            if (!std::isfinite(w) || w < 0 || w > maxMixWeight)
                return std::nullopt;
            weights.insert(it.key(), w);
        }
        r.mix = weights;
    }
    return r;
}

QJsonObject encodeAnswer(const ThinkingLabRound::AnswerRecord& r) {
    QJsonObject o{{QStringLiteral("kind"), r.kind}};
    if (r.lens)
        o.insert(QStringLiteral("lens"), *r.lens);
    if (r.lens2)
        o.insert(QStringLiteral("lens2"), *r.lens2);
    if (r.score)
        o.insert(QStringLiteral("score"), qint64(*r.score));
    if (r.band)
        o.insert(QStringLiteral("band"), *r.band);
    if (r.part)
        o.insert(QStringLiteral("part"), *r.part);
    if (r.shape)
        o.insert(QStringLiteral("shape"), *r.shape);
    if (r.mix) {
        QJsonObject m;
        for (auto it = r.mix->cbegin(); it != r.mix->cend(); ++it)
            m.insert(it.key(), it.value());
        o.insert(QStringLiteral("mix"), m);
    }
    return o;
}

} // namespace

ThinkingLabRound::AnswerRecord::AnswerRecord(const Answer& a) {
    switch (a.kind) {
    case Answer::Kind::mix: {
        kind = QStringLiteral("mix");
        QMap<QString, double> weights;
        for (const auto& [lens, weight] : a.mix)
            weights.insert(rawValue(lens), weight);
        mix = weights;
        break;
    }
    case Answer::Kind::lens:
        kind = QStringLiteral("lens");
        lens = rawValue(a.lens);
        break;
    case Answer::Kind::score:
        kind = QStringLiteral("score");
        score = a.score;
        break;
    case Answer::Kind::pair:
        kind = QStringLiteral("pair");
        lens = rawValue(a.lens);
        lens2 = rawValue(a.lens2);
        break;
    case Answer::Kind::band:
        kind = QStringLiteral("band");
        band = rawValue(a.band);
        break;
    case Answer::Kind::part:
        kind = QStringLiteral("part");
        part = rawValue(a.part);
        break;
    case Answer::Kind::shape:
        kind = QStringLiteral("shape");
        shape = rawValue(a.shape);
        break;
    }
}

std::optional<Answer> ThinkingLabRound::AnswerRecord::answer() const {
    const auto lensOf = [](const std::optional<QString>& raw) -> std::optional<Lens> {
        return raw ? lensFromRaw(*raw) : std::nullopt;
    };
    if (kind == QLatin1String("mix")) {
        std::map<Lens, double> weights;
        if (mix)
            for (auto it = mix->cbegin(); it != mix->cend(); ++it)
                if (const auto l = lensFromRaw(it.key()))
                    weights[*l] = it.value();
        return Answer::makeMix(weights);
    }
    if (kind == QLatin1String("lens")) {
        if (const auto l = lensOf(lens))
            return Answer::makeLens(*l);
        return std::nullopt;
    }
    if (kind == QLatin1String("score"))
        return score ? std::optional<Answer>(Answer::makeScore(*score)) : std::nullopt;
    if (kind == QLatin1String("pair")) {
        const auto a = lensOf(lens);
        const auto b = lensOf(lens2);
        return a && b ? std::optional<Answer>(Answer::makePair(*a, *b)) : std::nullopt;
    }
    if (kind == QLatin1String("band")) {
        const auto b = band ? strengthBandFromRaw(*band) : std::nullopt;
        return b ? std::optional<Answer>(Answer::makeBand(*b)) : std::nullopt;
    }
    if (kind == QLatin1String("part")) {
        const auto p = part ? dayPartFromRaw(*part) : std::nullopt;
        return p ? std::optional<Answer>(Answer::makePart(*p)) : std::nullopt;
    }
    if (kind == QLatin1String("shape")) {
        const auto s = shape ? sessionShapeFromRaw(*shape) : std::nullopt;
        return s ? std::optional<Answer>(Answer::makeShape(*s)) : std::nullopt;
    }
    return std::nullopt;
}

ThinkingLabRound::ThinkingLabRound(const QList<Prompt>& list, const QString& date,
                                   const std::optional<Snapshot>& previous)
    : startedAt(date), previousSnapshot(previous) {
    prompts.reserve(list.size());
    for (const Prompt& p : list)
        prompts.append(PromptRecord{double(p.ts.toMSecsSinceEpoch()) / 1000.0, p.im, p.tm, p.bo, p.q});
}

QList<Prompt> ThinkingLabRound::promptList() const {
    QList<Prompt> list;
    list.reserve(prompts.size());
    for (const PromptRecord& r : prompts)
        list.append(Prompt{QDateTime::fromMSecsSinceEpoch(std::llround(r.t * 1000.0), Qt::UTC), r.im, r.tm,
                           r.bo, r.q});
    return list;
}

QByteArray ThinkingLabRound::encoded() const {
    // The frozen prompts are most of the value and it is rewritten at every answer, so they are
    // written directly rather than through a JSON object per prompt.
    QByteArray out;
    out.reserve(64 + prompts.size() * 48);
    out += "{\"startedAt\":";
    out += QJsonDocument(QJsonArray{startedAt}).toJson(QJsonDocument::Compact).chopped(1).mid(1);
    out += ",\"prompts\":[";
    char number[32];
    const auto append = [&](const char* key, auto value) {
        out += key;
        const auto end = std::to_chars(number, number + sizeof number, value).ptr;
        out.append(number, end - number);
    };
    for (qsizetype i = 0; i < prompts.size(); ++i) {
        const PromptRecord& r = prompts[i];
        if (!std::isfinite(r.t))
            return {}; // no JSON number holds it: the encoding fails
        out += i == 0 ? "" : ",";
        append("{\"t\":", r.t); // shortest text that reads back as the same double
        append(",\"im\":", r.im);
        append(",\"tm\":", r.tm);
        append(",\"bo\":", r.bo);
        append(",\"q\":", r.q);
        out += '}';
    }
    out += "],\"entries\":";
    QJsonArray entryArray;
    for (const Entry& e : entries) {
        QJsonObject o{{QStringLiteral("step"), qint64(e.step)}};
        if (e.answer)
            o.insert(QStringLiteral("answer"), encodeAnswer(*e.answer));
        if (e.hit)
            o.insert(QStringLiteral("hit"), *e.hit);
        entryArray.append(o);
    }
    out += QJsonDocument(entryArray).toJson(QJsonDocument::Compact);
    out += finished ? ",\"finished\":true" : ",\"finished\":false";
    if (previousSnapshot) {
        out += ",\"previousSnapshot\":";
        out += QJsonDocument(previousSnapshot->toJson()).toJson(QJsonDocument::Compact);
    }
    out += '}';
    return out;
}

std::optional<ThinkingLabRound> ThinkingLabRound::decode(const QByteArray& data) {
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(data, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    const QJsonObject o = document.object();
    const QJsonValue started = o.value(QStringLiteral("startedAt"));
    const QJsonValue promptArray = o.value(QStringLiteral("prompts"));
    const QJsonValue entryArray = o.value(QStringLiteral("entries"));
    const QJsonValue finished = o.value(QStringLiteral("finished"));
    if (!started.isString() || !promptArray.isArray() || !entryArray.isArray() || !finished.isBool())
        return std::nullopt;

    ThinkingLabRound round;
    round.startedAt = started.toString();
    round.finished = finished.toBool();
    const QJsonArray ps = promptArray.toArray();
    round.prompts.reserve(ps.size());
    for (const QJsonValue& v : ps) {
        if (!v.isObject())
            return std::nullopt;
        const QJsonObject p = v.toObject();
        const QJsonValue t = p.value(QStringLiteral("t"));
        if (!t.isDouble())
            return std::nullopt;
        PromptRecord r;
        r.t = t.toDouble();
        if (!std::isfinite(r.t) || std::abs(r.t) > maxSeconds)
            return std::nullopt;
        std::int64_t* scores[] = {&r.im, &r.tm, &r.bo, &r.q};
        const char* keys[] = {"im", "tm", "bo", "q"};
        for (int i = 0; i < 4; ++i) {
            const auto s = integer(p.value(QLatin1String(keys[i])));
            if (!s || *s < 0 || *s > 5)
                return std::nullopt;
            *scores[i] = *s;
        }
        round.prompts.append(r);
    }
    // Without a frozen prompt the round could only ever show the gate.
    if (round.prompts.isEmpty())
        return std::nullopt;

    const QJsonArray es = entryArray.toArray();
    if (es.size() > qsizetype(allSteps.size()))
        return std::nullopt;
    for (const QJsonValue& v : es) {
        if (!v.isObject())
            return std::nullopt;
        const QJsonObject e = v.toObject();
        Entry entry;
        const auto step = integer(e.value(QStringLiteral("step")));
        if (!step || *step != round.entries.size())
            return std::nullopt;
        entry.step = *step;
        if (const QJsonValue answer = e.value(QStringLiteral("answer")); present(answer)) {
            entry.answer = decodeAnswer(answer);
            if (!entry.answer)
                return std::nullopt;
        }
        if (const QJsonValue hit = e.value(QStringLiteral("hit")); present(hit)) {
            if (!hit.isBool())
                return std::nullopt;
            entry.hit = hit.toBool();
        }
        round.entries.append(entry);
    }
    if (round.finished && round.entries.size() != qsizetype(allSteps.size()))
        return std::nullopt;

    if (const QJsonValue previous = o.value(QStringLiteral("previousSnapshot")); present(previous)) {
        round.previousSnapshot = Snapshot::fromJson(previous);
        if (!round.previousSnapshot)
            return std::nullopt;
    }
    return round;
}

void ThinkingLabRound::save(UserDefaults& defaults) const {
    const QByteArray data = encoded();
    if (!data.isEmpty())
        defaults.set(QLatin1String(roundKey), data);
}

std::optional<ThinkingLabRound> ThinkingLabRound::load(const UserDefaults& defaults) {
    const auto data = defaults.dataForKey(QLatin1String(roundKey));
    return data ? decode(*data) : std::nullopt;
}

void ThinkingLabRound::saveSnapshot(const Snapshot& snapshot, UserDefaults& defaults) {
    defaults.set(QLatin1String(snapshotKey), QJsonDocument(snapshot.toJson()).toJson(QJsonDocument::Compact));
}

std::optional<Snapshot> ThinkingLabRound::loadSnapshot(const UserDefaults& defaults) {
    const auto data = defaults.dataForKey(QLatin1String(snapshotKey));
    if (!data)
        return std::nullopt;
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(*data, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    return Snapshot::fromJson(document.object());
}
