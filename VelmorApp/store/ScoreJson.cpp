#include "ScoreJson.h"

#include "Platform/foundation/Json.h"
#include "core/Rubric.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <algorithm>
#include <cmath>
#include <limits>

namespace {

constexpr std::array<std::string_view, 4> measureKeys{"information_management", "task_management",
                                                      "breadth_of_approach", "quantitative"};

enum class Fast { Parsed, Unsure };

// The compact objects the store writes, read without allocating: keys without escapes, integers
// of at most nine digits without leading zeros, no key twice among the measures. Anything else is
// left to the full parser, so both always agree.
Fast parseFlatIntegerObject(QByteArrayView json, ScoreJson::Measures& out) {
    const char* p = json.data();
    const char* const end = p + json.size();
    const auto skipSpace = [&] {
        while (p < end && (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r'))
            ++p;
    };
    skipSpace();
    if (p == end || *p++ != '{')
        return Fast::Unsure;
    skipSpace();
    if (p < end && *p == '}') {
        ++p;
        skipSpace();
        return p == end ? Fast::Parsed : Fast::Unsure;
    }
    for (;;) {
        if (p == end || *p++ != '"')
            return Fast::Unsure;
        const char* const keyStart = p;
        while (p < end && *p != '"') {
            const auto c = static_cast<unsigned char>(*p);
            if (c == '\\' || c < 0x20 || c >= 0x80)
                return Fast::Unsure;
            ++p;
        }
        if (p == end)
            return Fast::Unsure;
        const std::string_view key(keyStart, static_cast<std::size_t>(p - keyStart));
        ++p;
        skipSpace();
        if (p == end || *p++ != ':')
            return Fast::Unsure;
        skipSpace();
        const bool negative = p < end && *p == '-';
        if (negative)
            ++p;
        const char* const digits = p;
        while (p < end && *p >= '0' && *p <= '9')
            ++p;
        const auto count = p - digits;
        if (count == 0 || count > 9 || (count > 1 && *digits == '0'))
            return Fast::Unsure;
        int value = 0; // nine digits fit
        for (const char* d = digits; d < p; ++d)
            value = value * 10 + (*d - '0');
        if (p < end && (*p == '.' || *p == 'e' || *p == 'E'))
            return Fast::Unsure;
        for (std::size_t i = 0; i < measureKeys.size(); ++i)
            if (key == measureKeys[i]) {
                if (out[i])
                    return Fast::Unsure;
                out[i] = negative ? -value : value;
            }
        skipSpace();
        if (p == end)
            return Fast::Unsure;
        if (*p == ',') {
            ++p;
            skipSpace();
            continue;
        }
        if (*p++ != '}')
            return Fast::Unsure;
        skipSpace();
        return p == end ? Fast::Parsed : Fast::Unsure;
    }
}

} // namespace

namespace ScoreJson {

std::optional<QMap<QString, int>> integerObject(const QString& json) {
    const QJsonDocument document = QJsonDocument::fromJson(json.toUtf8());
    if (!document.isObject())
        return std::nullopt;
    const QJsonObject object = document.object();
    QMap<QString, int> values;
    for (auto it = object.begin(); it != object.end(); ++it) {
        if (!it->isDouble())
            return std::nullopt;
        const double number = it->toDouble();
        if (number != std::trunc(number) || number < std::numeric_limits<int>::min() ||
            number > std::numeric_limits<int>::max())
            return std::nullopt;
        values.insert(it.key(), static_cast<int>(number));
    }
    return values;
}

std::optional<Measures> measureScores(QByteArrayView json) {
    Measures scores{};
    if (parseFlatIntegerObject(json, scores) == Fast::Parsed)
        return scores;
    const auto object = integerObject(QString::fromUtf8(json));
    if (!object)
        return std::nullopt;
    scores = {};
    const QStringList& keys = Rubric::dimensions();
    for (std::size_t i = 0; i < scores.size(); ++i)
        if (const auto value = object->constFind(keys[static_cast<qsizetype>(i)]);
            value != object->constEnd())
            scores[i] = *value;
    return scores;
}

QMap<QString, int> measures(const QMap<QString, int>& object) {
    QMap<QString, int> scores;
    for (const QString& key : Rubric::dimensions())
        scores.insert(key, object.value(key, 0));
    return scores;
}

QString clampedText(const QMap<QString, int>& scores) {
    QJsonObject object;
    for (const QString& key : Rubric::dimensions())
        object.insert(key, std::clamp(scores.value(key, 0), 0, 5));
    return QString::fromUtf8(Json::compactSorted(object));
}

} // namespace ScoreJson
