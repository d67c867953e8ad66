#pragma once

#include <QColor>
#include <QImage>
#include <QString>
#include <QStringList>

#include <optional>

// The system symbols the windows name ("gearshape", "square.and.arrow.up", ...) drawn from the
// desktop's freedesktop icon theme: one table maps each name to the closest symbolic icon of
// Adwaita, and the icon is painted as a silhouette (its alpha, filled with the tint). Where the
// desktop's theme lacks the icon, or no theme is set, Adwaita's own copy carried in the program is
// drawn, so a symbol of the table is always there. Callers show their own fallback (a text glyph)
// when there is no image. Main thread only (icons are pixmaps).
namespace BrandSymbols {

// A square image `pointSize` device-independent pixels wide, at `devicePixelRatio` (its pixel size
// is pointSize × ratio, rounded; the ratio is set on the image). Every painted pixel has the tint's
// colour; its alpha is the tint's alpha times the icon's. Absent when the table has no row for the
// name, the icon cannot be drawn (no SVG support), or the size is not positive.
std::optional<QImage> image(const QString& symbolName, const QColor& tint, double pointSize,
                            qreal devicePixelRatio = 1.0);

// Whether image() would find an icon for the name (in the current theme or carried in the program).
bool has(const QString& symbolName);

// Where the program's own copy of the symbol's icon is (a resource path); absent for a name the
// table lacks.
std::optional<QString> builtInPath(const QString& symbolName);

// The freedesktop icon a symbol maps to; absent for a name the table lacks.
std::optional<QString> iconName(const QString& symbolName);

// Tests that reach a caller's fallback turn the program's copies off (with a theme that lacks the
// icons); on by default.
void setBuiltInCopiesForTesting(bool available);

// Every symbol name of the table, in table order.
QStringList names();

} // namespace BrandSymbols
