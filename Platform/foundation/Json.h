#pragma once

#include <QByteArray>
#include <QJsonObject>

namespace Json {

// One line of compact JSON with keys in sorted order, every "/" written as "\/" the way the
// system JSON writer does by default.
QByteArray compactSorted(const QJsonObject& object);

} // namespace Json
