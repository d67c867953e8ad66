#include "ScoreJson.h"

#include "Platform/foundation/Json.h"
#include "analysis/Rubric.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <cmath>
#include <limits>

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
