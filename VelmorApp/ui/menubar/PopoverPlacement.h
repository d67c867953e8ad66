#pragma once

#include <QPoint>
#include <QRect>
#include <QRectF>
#include <QSize>

#include <optional>
#include <vector>

// Where the status item's popover hangs (global coordinates, y down). Pure.
namespace PopoverPlacement {

// How far in from the primary screen's top-right corner the popover hangs without a tray item.
constexpr int cornerInset = 24;

struct Screen {
    QRect geometry;
    QRect available;
};

// The rectangle the popover hangs from: the item's geometry when the tray says where it is; else the
// pointer where the item was clicked (StatusNotifierItem hosts say nothing of the item's place);
// else a point `cornerInset` px in from the top-right corner of the primary screen's available area.
QRectF anchor(const QRect& itemGeometry, const std::optional<QPoint>& clickedAt,
              const QRect& primaryAvailable);

// Where a share menu of the item opens: on Wayland at the pointer while one of our windows has the
// focus, else nowhere (no global places there); on X11 beside the pressed share button of a window
// when nothing says where the item is, else at the popover's anchor.
struct ShareAnchorInputs {
    bool wayland = false;
    bool ourWindowFocused = false;
    QPoint pointer;
    QRect itemGeometry; // empty: no item, or the tray does not say
    std::optional<QPoint> clickedAt;
    std::optional<QRect> pressedButton;
    QRect primaryAvailable;
};
std::optional<QRect> shareAnchor(const ShareAnchorInputs& inputs);

// The popover of `size` `Popover::gap` px below the anchor, centred on it, when the anchor stands in
// the upper half of its screen (the screen holding its centre, else the first), else above it; moved
// to the other side when there is no room, and kept inside that screen's available area.
QRect placement(const QRectF& anchor, const QSize& size, const std::vector<Screen>& screens);

// The screens Qt knows, the primary one first.
std::vector<Screen> currentScreens();

} // namespace PopoverPlacement
