#include "TrayPanel.h"
#include "Platform/windowing/XcbQueries.h"

#include "Platform/input/DisplaySession.h"

#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <xcb/xcb.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace {

// Shifts and widths of a visual's colour masks.
struct Channel {
    int shift = 0;
    int bits = 0;
    explicit Channel(uint32_t mask) {
        if (mask == 0)
            return;
        while (!(mask & 1u)) {
            mask >>= 1;
            ++shift;
        }
        while (mask & 1u) {
            mask >>= 1;
            ++bits;
        }
    }
    quint32 value(uint32_t pixel) const {
        if (bits == 0)
            return 0;
        const uint32_t raw = (pixel >> shift) & ((1u << bits) - 1u);
        return quint32(raw * 255u / ((1u << bits) - 1u));
    }
};

class X11TrayPanel final : public TrayPanel {
public:
    explicit X11TrayPanel(QByteArray display) : display_(std::move(display)) {}
    ~X11TrayPanel() override {
        if (connection_)
            xcb_disconnect(connection_);
    }

    std::optional<QColor> trayForeground() override {
        if (!connect())
            return std::nullopt;
        const xcb_window_t window = Xcb::selectionOwner(connection_, selection_);
        if (window == XCB_NONE || colors_ == XCB_ATOM_NONE)
            return std::nullopt;
        auto* property = xcb_get_property_reply(
            connection_, xcb_get_property(connection_, 0, window, colors_, XCB_ATOM_CARDINAL, 0, 12),
            nullptr);
        std::optional<QColor> foreground;
        if (property && property->format == 32 && xcb_get_property_value_length(property) >= 12) {
            const auto* values = static_cast<const uint32_t*>(xcb_get_property_value(property));
            // Red, green and blue in 16 bits each.
            foreground = QColor::fromRgba64(quint16(std::min<uint32_t>(values[0], 0xFFFF)),
                                            quint16(std::min<uint32_t>(values[1], 0xFFFF)),
                                            quint16(std::min<uint32_t>(values[2], 0xFFFF)));
        }
        std::free(property);
        return foreground;
    }

    std::optional<double> ringLuminance(const QRect& rect) override {
        if (!connect() || rect.isEmpty())
            return std::nullopt;
        const QRect screen(0, 0, screenWidth_, screenHeight_);
        const QRect ring = rect.adjusted(-1, -1, 1, 1);
        const QRect sides[] = {QRect(ring.left(), ring.top(), ring.width(), 1),
                               QRect(ring.left(), ring.bottom(), ring.width(), 1),
                               QRect(ring.left(), ring.top() + 1, 1, ring.height() - 2),
                               QRect(ring.right(), ring.top() + 1, 1, ring.height() - 2)};
        std::vector<quint32> pixels;
        for (const QRect& side : sides) {
            const QRect part = side.intersected(screen);
            if (!part.isEmpty())
                read(part, pixels);
        }
        return medianLuminance(pixels);
    }

    bool topBarAlwaysDark() override {
        const QStringList desktops =
            qEnvironmentVariable("XDG_CURRENT_DESKTOP").split(QLatin1Char(':'), Qt::SkipEmptyParts);
        for (const QString& desktop : desktops)
            if (desktop.compare(QLatin1String("GNOME"), Qt::CaseInsensitive) == 0)
                return true;
        return false;
    }

private:
    bool connect() {
        if (connection_)
            return !xcb_connection_has_error(connection_);
        if (tried_ || DisplaySession::isWaylandSession())
            return false;
        tried_ = true;
        int number = 0;
        xcb_connection_t* c = xcb_connect(display_.isEmpty() ? nullptr : display_.constData(), &number);
        if (xcb_connection_has_error(c)) {
            xcb_disconnect(c);
            return false;
        }
        connection_ = c;
        const xcb_setup_t* setup = xcb_get_setup(c);
        xcb_screen_iterator_t it = xcb_setup_roots_iterator(setup);
        for (int i = 0; i < number && it.rem; ++i)
            xcb_screen_next(&it);
        const xcb_screen_t* screen = it.data;
        root_ = screen->root;
        screenWidth_ = screen->width_in_pixels;
        screenHeight_ = screen->height_in_pixels;
        depth_ = screen->root_depth;
        lsbFirst_ = setup->image_byte_order == XCB_IMAGE_ORDER_LSB_FIRST;
        for (auto formats = xcb_setup_pixmap_formats_iterator(setup); formats.rem; xcb_format_next(&formats))
            if (formats.data->depth == depth_)
                bitsPerPixel_ = formats.data->bits_per_pixel;
        for (auto depths = xcb_screen_allowed_depths_iterator(screen); depths.rem; xcb_depth_next(&depths))
            for (auto visuals = xcb_depth_visuals_iterator(depths.data); visuals.rem;
                 xcb_visualtype_next(&visuals))
                if (visuals.data->visual_id == screen->root_visual) {
                    red_ = visuals.data->red_mask;
                    green_ = visuals.data->green_mask;
                    blue_ = visuals.data->blue_mask;
                }
        selection_ = atom("_NET_SYSTEM_TRAY_S" + QByteArray::number(number));
        colors_ = atom("_NET_SYSTEM_TRAY_COLORS");
        return true;
    }

    xcb_atom_t atom(const QByteArray& name) { return Xcb::atom(connection_, name); }

    void read(const QRect& part, std::vector<quint32>& pixels) {
        if (bitsPerPixel_ != 32 && bitsPerPixel_ != 24)
            return; // palettes and 16-bit screens: not worth guessing
        auto* image = xcb_get_image_reply(connection_,
                                          xcb_get_image(connection_, XCB_IMAGE_FORMAT_Z_PIXMAP, root_,
                                                        int16_t(part.x()), int16_t(part.y()),
                                                        uint16_t(part.width()), uint16_t(part.height()), ~0u),
                                          nullptr);
        if (!image)
            return;
        const uint8_t* data = xcb_get_image_data(image);
        const int length = xcb_get_image_data_length(image);
        const int bytes = bitsPerPixel_ / 8;
        const int stride = length / std::max(1, part.height());
        const Channel r(red_), g(green_), b(blue_);
        for (int y = 0; y < part.height(); ++y)
            for (int x = 0; x < part.width(); ++x) {
                const int at = y * stride + x * bytes;
                if (at + bytes > length)
                    break;
                uint32_t pixel = 0;
                for (int i = 0; i < bytes; ++i) {
                    const uint32_t byte = data[at + i];
                    pixel |= lsbFirst_ ? byte << (8 * i) : byte << (8 * (bytes - 1 - i));
                }
                pixels.push_back((r.value(pixel) << 16) | (g.value(pixel) << 8) | b.value(pixel));
            }
        std::free(image);
    }

    QByteArray display_;
    xcb_connection_t* connection_ = nullptr;
    bool tried_ = false;
    xcb_window_t root_ = 0;
    int screenWidth_ = 0, screenHeight_ = 0;
    uint8_t depth_ = 0;
    int bitsPerPixel_ = 0;
    bool lsbFirst_ = true;
    uint32_t red_ = 0, green_ = 0, blue_ = 0;
    xcb_atom_t selection_ = XCB_ATOM_NONE;
    xcb_atom_t colors_ = XCB_ATOM_NONE;
};

} // namespace

std::shared_ptr<TrayPanel> makeX11TrayPanel(const QByteArray& display) {
    return std::make_shared<X11TrayPanel>(display);
}
