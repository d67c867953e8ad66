#pragma once

#include <QPointF>
#include <QRectF>
#include <QSet>
#include <QSizeF>
#include <QString>

#include <optional>
#include <vector>

struct FocusedPromptField;

// Where the prompt widget's glyph goes beside a composer. Rectangles are in screen coordinates: origin
// at the bottom-left of the primary screen, y up (a QRectF's y() is its minY here). Pure functions.
namespace GlyphPlacement {

inline constexpr double glyphSize = 30;
inline constexpr double screenMargin = 8;
inline constexpr double gapAboveComposer = 8;
inline constexpr double anchoredCardWidth = 200;
inline constexpr double dragThreshold = 4;

// The screen frame of a card that grows out of a standalone glyph, and how far above its bottom edge
// the glyph's bottom edge stands (at least 0).
struct CardPlacement {
    QRectF frame;
    double glyphInset = 0;
    bool operator==(const CardPlacement&) const = default;
};

// A point lies inside on the min edges but not on the max ones (unlike QRectF::contains).
bool contains(const QRectF& rect, const QPointF& point);
// The inner rectangle lies wholly within the outer one, shared edges included.
bool contains(const QRectF& outer, const QRectF& inner);

// The desktop apps whose composer gets the glyph standing on its own.
const QSet<QString>& standaloneGlyphApps();

// The outer box of a composer from its enclosing elements, nearest first: the outermost of the first
// six that each contain the composer, are at most twice its width and at most 60 points taller.
QRectF dockFrame(const QRectF& composer, const std::vector<QRectF>& ancestors);

// How far a wrapper reaches below the composer (wrapper.minY - composer.minY) when that lies in
// [-64, -40] and the other three edges agree within 1 point; none otherwise.
std::optional<double> zenGeminiFooterOffset(const QRectF& composer, const QRectF& wrapper);

// The glyph 8 points above the composer, flush with its right edge, kept 8 points inside `visible`.
QPointF dockOrigin(const FocusedPromptField& field, const QRectF& visible);
// Right of the composer, centred on its trailing action button; none without a button or when the
// glyph there would not lie 8 points inside `visible`.
std::optional<QPointF> besideButtonOrigin(const FocusedPromptField& field, const QRectF& visible);
// The glyph's bottom-left corner: beside the button in the glyph state when it can, else docked.
QPointF glyphOrigin(const FocusedPromptField& field, const QRectF& visible, bool glyphState);
// A panel of `size` that belongs to the glyph rectangle: right and bottom edges aligned with it,
// moved inward to stay 8 points inside `visible`.
QPointF panelOrigin(const QRectF& glyph, const QSizeF& size, const QRectF& visible);
// A card growing out of a standalone glyph, its content `cardHeight` tall above the glyph row; none
// when the field has no standalone glyph beside a button, the glyph overlaps the composer, or the
// card would leave `visible` inset by 8.
std::optional<CardPlacement> anchoredCardPlacement(const FocusedPromptField& field, const QRectF& visible,
                                                   double cardHeight);

} // namespace GlyphPlacement

// One left-button gesture made outside the glyph: a press outside both the composer and the widget's
// panel that moves 4 points or more is a drag, during which the glyph is hidden.
struct GlyphDragTracker {
    std::optional<QPointF> pressLocation;
    bool pressedOutsideComposer = false;
    bool suspended = false;

    void reset() { *this = GlyphDragTracker(); }
    void leftMouseDown(const QPointF& location, const QRectF& composer, const QRectF& panelFrame);
    // True when this event turns the gesture into a drag (`suspended` is then set).
    bool leftMouseDragged(const QPointF& location);
    // True when the gesture that ends was suspended (`suspended` is then cleared).
    bool leftMouseUp();
};
