#pragma once

// Reading and writing the per-measure scores kept as JSON text in the store.
#include <QMap>
#include <QString>

#include <optional>

namespace ScoreJson {

// The entries of `json` when it is an object whose values are all integers (integral numbers within
// the range of int); none for anything else, an empty object included as an empty map.
std::optional<QMap<QString, int>> integerObject(const QString& json);

// The four measures of `object`, 0 where one is missing; other keys are dropped.
QMap<QString, int> measures(const QMap<QString, int>& object);

// The four measures of `scores`, each clamped to 0...5 (0 when missing), as compact JSON in sorted
// key order.
QString clampedText(const QMap<QString, int>& scores);

} // namespace ScoreJson
