#pragma once

#include <QRectF>
#include <QSet>
#include <QString>

#include <optional>
#include <vector>

// Where the prompt widget's glyph goes beside a composer. Rectangles are in screen coordinates: origin
// at the bottom-left of the primary screen, y up (a QRectF's y() is its minY here). Pure functions.
namespace GlyphPlacement {

// The desktop apps whose composer gets the glyph standing on its own.
const QSet<QString>& standaloneGlyphApps();

// The outer box of a composer from its enclosing elements, nearest first: the outermost of the first
// six that each contain the composer, are at most twice its width and at most 60 points taller.
QRectF dockFrame(const QRectF& composer, const std::vector<QRectF>& ancestors);

// How far a wrapper reaches below the composer (wrapper.minY - composer.minY) when that lies in
// [-64, -40] and the other three edges agree within 1 point; none otherwise.
std::optional<double> zenGeminiFooterOffset(const QRectF& composer, const QRectF& wrapper);

} // namespace GlyphPlacement
