#pragma once

#include <QByteArray>
#include <QColor>
#include <QRect>

#include <memory>
#include <optional>
#include <vector>

// What the panel that holds the tray item looks like, for drawing the item in a colour that stands
// out on it (trays show an icon as it is drawn; none tints it). Main thread.
class TrayPanel {
public:
    virtual ~TrayPanel() = default;

    // The colour the XEmbed tray asks its icons to draw in: the foreground of the
    // "_NET_SYSTEM_TRAY_COLORS" property on the tray selection's owner. None without a tray, without
    // the property, on Wayland or without an X server.
    virtual std::optional<QColor> trayForeground() = 0;
    // The median luminance (0 black to 1 white) of the pixels of the 1-px ring just outside
    // `rectInXPixels` (root-window device pixels) as the screen shows them; the part of the ring off
    // the screen is left out. None when nothing of it is on the screen, or without an X server.
    virtual std::optional<double> ringLuminance(const QRect& rectInXPixels) = 0;
    // Whether the desktop's top bar is dark in light and dark mode alike (GNOME Shell, by the
    // desktop's XDG_CURRENT_DESKTOP).
    virtual bool topBarAlwaysDark() = 0;

    // The X11 back end unless a test installed another; installing null brings the default back.
    static std::shared_ptr<TrayPanel> current();
    static void install(std::shared_ptr<TrayPanel> panel);
};

// The X11 back end on a connection of its own to `display` (empty: $DISPLAY), made on first use.
std::shared_ptr<TrayPanel> makeX11TrayPanel(const QByteArray& display = {});

// The median luminance of pixels given as 0xRRGGBB; none for no pixels. What the back end computes
// from the ring, for tests.
std::optional<double> medianLuminance(const std::vector<quint32>& rgbPixels);
