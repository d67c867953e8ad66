#pragma once

#include "ui/design/BrandColor.h"
#include "ui/menubar/MenuBarState.h"

#include <QColor>
#include <QIcon>
#include <QImage>

#include <optional>

// The status item's image for a state. Trays show an icon as it is drawn (none tints it), so the
// glyph is painted in the label colour of the panel it stands on: the silhouette of "MenuBarIcon",
// or without that artwork a filled circle of diameter 12 at (3, 3); every state but idle and
// analyzing adds a dot of diameter 3 in the lower right corner (its box at (14, 14)), in the state's
// colour for a dark or light panel. Main thread (drawing).
namespace MenuBarGlyphRenderer {

constexpr int imageSize = 18; // points

// 18 x 18 points at `devicePixelRatio`.
QImage image(MenuBarState state, const QColor& labelColour, qreal devicePixelRatio = 1.0);
// The same over a given silhouette (`QuorrinBrand::menuBarIcon()`'s kind); none: the circle.
QImage imageWithMask(const std::optional<QImage>& mask, MenuBarState state, const QColor& labelColour,
                     qreal devicePixelRatio = 1.0);
// The status item's icon: 22 and 44 px pixmaps, each with the image (at 1x and 2x) centred.
QIcon icon(MenuBarState state, const QColor& labelColour);
// The dot's colour token of a state; none for idle and analyzing.
std::optional<BrandColor> dotColor(MenuBarState state);

// What is known of the panel the item stands on.
struct Panel {
    bool statusNotifier = false;          // shown by a StatusNotifierItem host (no XEmbed facts)
    std::optional<QColor> trayForeground; // the XEmbed tray's own foreground colour
    std::optional<double> ringLuminance;  // median luminance round the item's geometry
    bool topBarAlwaysDark = false;        // GNOME Shell's top bar
    bool appearanceDark = false;          // the desktop's dark mode
};
// The label colour for that panel: the tray's foreground; else by the ring, `labelColor`'s dark value
// on a dark panel (luminance under 0.5) and its light value on a light one; else the dark value on
// GNOME Shell, whose top bar is dark in both modes; else by the appearance.
QColor labelColour(const Panel& panel);

} // namespace MenuBarGlyphRenderer
