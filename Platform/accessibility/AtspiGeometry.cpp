// libatspi first: GLib's headers use names that Qt defines as macros.
#include "AtspiGeometry.h"

#include <xcb/xcb.h>

#include "AtspiNodes.h"
#include "ScreenGeometry.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace Atspi {
namespace {

// The pixel ratio of the primary screen: device pixels per point.
double screenRatio() {
    if (const auto primary = ScreenGeometry::current()->primaryScreen())
        return primary->devicePixelRatio > 0 ? primary->devicePixelRatio : 1;
    return 1;
}

// The X windows of a process with their geometry in root pixels.
std::vector<QRect> xWindowsOf(pid_t processId) {
    std::vector<QRect> out;
    static xcb_connection_t* connection = [] {
        xcb_connection_t* c = xcb_connect(nullptr, nullptr);
        if (c && xcb_connection_has_error(c)) {
            xcb_disconnect(c);
            c = nullptr;
        }
        return c;
    }();
    if (!connection)
        return out;
    auto atom = [](const char* name) {
        xcb_intern_atom_reply_t* r = xcb_intern_atom_reply(
            connection, xcb_intern_atom(connection, 0, uint16_t(strlen(name)), name), nullptr);
        const xcb_atom_t a = r ? r->atom : xcb_atom_t(XCB_ATOM_NONE);
        free(r);
        return a;
    };
    static const xcb_atom_t clientList = atom("_NET_CLIENT_LIST");
    static const xcb_atom_t wmPid = atom("_NET_WM_PID");
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    xcb_get_property_reply_t* list = xcb_get_property_reply(
        connection, xcb_get_property(connection, 0, root, clientList, XCB_ATOM_WINDOW, 0, 4096), nullptr);
    if (!list)
        return out;
    const auto* windows = static_cast<const xcb_window_t*>(xcb_get_property_value(list));
    const int count = xcb_get_property_value_length(list) / 4;
    for (int i = 0; i < count; ++i) {
        xcb_get_property_reply_t* p = xcb_get_property_reply(
            connection, xcb_get_property(connection, 0, windows[i], wmPid, XCB_ATOM_CARDINAL, 0, 1), nullptr);
        const bool mine =
            p && xcb_get_property_value_length(p) == 4 &&
            *static_cast<const std::uint32_t*>(xcb_get_property_value(p)) == std::uint32_t(processId);
        free(p);
        if (!mine)
            continue;
        xcb_get_geometry_reply_t* g =
            xcb_get_geometry_reply(connection, xcb_get_geometry(connection, windows[i]), nullptr);
        xcb_translate_coordinates_reply_t* t = xcb_translate_coordinates_reply(
            connection, xcb_translate_coordinates(connection, windows[i], root, 0, 0), nullptr);
        if (g && t)
            out.push_back(QRect(t->dst_x, t->dst_y, g->width, g->height));
        free(g);
        free(t);
    }
    free(list);
    return out;
}

// AT-SPI screen pixels become points at the primary screen's top-left.
QRectF toAccessibilityPoints(AtspiAccessible* object, const AtspiRect& r) {
    const double perPoint = documentPixelsPerPoint(object).value_or(pixelsPerPoint(object));
    return QRectF(r.x / perPoint, r.y / perPoint, r.width / perPoint, r.height / perPoint);
}

} // namespace

// How many of an application's AT-SPI pixels make one point. On a scaled screen toolkits differ:
// some report logical pixels, some device pixels. An application reports logical pixels when its
// window's extents times the ratio match its X window; device pixels otherwise.
double pixelsPerPoint(AtspiAccessible* object) {
    const double ratio = screenRatio();
    if (std::abs(ratio - 1) < 0.01)
        return 1;
    static auto& byBus = *new QHash<QString, double>; // owner thread only; kept to the end
    const QString bus = busOf(object);
    if (auto it = byBus.find(bus); it != byBus.end())
        return it.value();
    double perPoint = 1;
    const pid_t processId = owner().pidForBus(object, bus);
    const auto windows = xWindowsOf(processId);
    AtspiAccessible* app = applicationRootOfBus(object);
    if (app && !windows.empty()) {
        auto children = childrenOf(app);
        if (children.ok()) {
            for (auto* child : children.value) {
                AtspiComponent* component = atspi_accessible_get_component_iface(child);
                if (!component)
                    continue;
                AtspiRect* r = owner().arm()
                                   ? atspi_component_get_extents(component, ATSPI_COORD_TYPE_SCREEN, nullptr)
                                   : nullptr;
                g_object_unref(component);
                if (!r)
                    continue;
                const double w = r->width;
                g_free(r);
                if (w <= 0)
                    continue;
                for (const QRect& x : windows) {
                    if (std::abs(w * ratio - x.width()) <= 0.1 * x.width()) {
                        perPoint = 1; // logical
                        goto decided;
                    }
                    if (std::abs(w - x.width()) <= 0.1 * x.width()) {
                        perPoint = ratio; // device
                        goto decided;
                    }
                }
            }
        decided:
            unrefAll(children.value);
        }
    }
    if (app)
        g_object_unref(app);
    byBus.insert(bus, perPoint);
    return perPoint;
}

// Web content may be in another unit than its browser's own interface (Chromium reports its pages
// in device pixels and its toolbar in logical ones): a document wider, in logical pixels, than any
// window of its process can hold is in device pixels.
std::optional<double> documentPixelsPerPoint(AtspiAccessible* object) {
    const double ratio = screenRatio();
    if (std::abs(ratio - 1) < 0.01)
        return std::nullopt;
    AtspiAccessible* current = static_cast<AtspiAccessible*>(g_object_ref(object));
    AtspiAccessible* document = nullptr;
    for (int i = 0; i < 40 && current; ++i) {
        const auto role = roleOf(current);
        if (!role.ok())
            break;
        if (role.value == ATSPI_ROLE_DOCUMENT_WEB) {
            document = current;
            current = nullptr;
            break;
        }
        if (role.value == ATSPI_ROLE_APPLICATION)
            break;
        const auto parent = parentOf(current);
        g_object_unref(current);
        current = parent.ok() ? parent.value : nullptr;
    }
    if (current)
        g_object_unref(current);
    if (!document)
        return std::nullopt;
    static auto& byDocument = *new QHash<QString, double>; // owner thread only; kept to the end
    const QString key = busOf(document) + pathOf(document);
    if (auto it = byDocument.find(key); it != byDocument.end()) {
        g_object_unref(document);
        return it.value();
    }
    std::optional<double> result;
    AtspiComponent* component = atspi_accessible_get_component_iface(document);
    AtspiRect* r = component && owner().arm()
                       ? atspi_component_get_extents(component, ATSPI_COORD_TYPE_SCREEN, nullptr)
                       : nullptr;
    if (component)
        g_object_unref(component);
    if (r && r->width > 0) {
        int widest = 0;
        for (const QRect& x : xWindowsOf(owner().pidForBus(document, busOf(document))))
            widest = std::max(widest, x.width());
        if (widest > 0) {
            result = r->width * ratio > widest * 1.1 ? ratio : 1.0;
            byDocument.insert(key, *result);
        }
    }
    g_free(r);
    g_object_unref(document);
    return result;
}

AXResult<QRectF> extentsOf(AtspiAccessible* object) {
    if (!ScreenGeometry::current()->globalPositionsAvailable())
        return {AXError::noValue, {}};
    AtspiComponent* component = atspi_accessible_get_component_iface(object);
    if (!component)
        return {AXError::attributeUnsupported, {}};
    if (!owner().arm()) {
        g_object_unref(component);
        return {AXError::cannotComplete, {}};
    }
    GError* error = nullptr;
    AtspiRect* rect = atspi_component_get_extents(component, ATSPI_COORD_TYPE_SCREEN, &error);
    g_object_unref(component);
    if (error) {
        if (rect)
            g_free(rect);
        return {owner().classify(error, busOf(object)), {}};
    }
    if (!rect)
        return {AXError::noValue, {}};
    const QRectF result = toAccessibilityPoints(object, *rect);
    g_free(rect);
    return {AXError::success, result};
}

} // namespace Atspi
