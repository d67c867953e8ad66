#pragma once

// Reading and writing the per-measure scores kept as JSON text in the store.
#include <QByteArrayView>
#include <QMap>
#include <QString>
#include <array>
#include <optional>

namespace ScoreJson {

// The entries of `json` when it is an object whose values are all integers (integral numbers within
// the range of int); none for anything else. An empty object gives an empty map.
std::optional<QMap<QString, int>> integerObject(const QString& json);

// The four measures in the order of Rubric::dimensions(); one the object lacks is absent.
using Measures = std::array<std::optional<int>, 4>;
// The four measures of `json` (UTF-8) under the same rule as integerObject, without building a map:
// the reads that parse a score per row use it.
std::optional<Measures> measureScores(QByteArrayView json);

// The four measures of `object`, 0 where one is missing; other keys are dropped.
QMap<QString, int> measures(const QMap<QString, int>& object);

// The four measures of `scores`, each clamped to 0...5 (0 when missing), as compact JSON in sorted
// key order.
QString clampedText(const QMap<QString, int>& scores);

} // namespace ScoreJson
