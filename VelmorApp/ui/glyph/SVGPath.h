#pragma once

#include <QPainterPath>
#include <QString>

// The icon artwork's restricted path syntax: absolute "M", "L", "C" and "Z" with numbers separated by
// ",", " " or a leading "-". Anything else (relative or other commands, exponents, nan) is dropped
// rather than guessed at, so a bad string draws less, never crashes.
namespace SVGPath {

QPainterPath cgPath(const QString& text);

// The shared spark: a four-pointed star of radius 1 with deeply pinched sides, built once.
const QPainterPath& star();

} // namespace SVGPath
