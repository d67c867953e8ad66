#pragma once

#include <QByteArray>
#include <QRegion>
#include <qwindowdefs.h>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>

// What the window system offers our own windows beyond Qt: whether a compositing manager runs
// (translucent windows and smooth corners need one; without it a window falls back to a mask) and
// input shapes (the parts of a window that take clicks; the rest passes to what lies below).
// X11 only: on Wayland or without an X server the facility is unavailable, answers "no compositor"
// and refuses shapes. Queries may be made on any thread; observers run on the main thread.
class Windowing {
public:
    using Token = std::uint64_t;
    // Called with the new state each time a compositor comes or goes.
    using CompositorObserver = std::function<void(bool compositorActive)>;

    virtual ~Windowing() = default;

    // An X11 display is reachable (and this is not a Wayland session).
    virtual bool available() = 0;
    // A compositing manager owns the screen's "_NET_WM_CM_S<screen>" selection, asked of the server
    // now (cheap enough to check each time a window is shown). False when unavailable.
    virtual bool compositorActive() = 0;
    // Sets the input shape of the X window `window` (a top-level's winId()) to `regionInXPixels`:
    // device pixels relative to the window's origin. An empty region lets every click through. Takes
    // effect before the call returns; false when unavailable or the server refused it (no such
    // window). Meant for windows without a window-manager frame (X11BypassWindowManagerHint); a
    // window that Qt re-creates loses its shape and needs it set again.
    virtual bool setInputShape(WId window, const QRegion& regionInXPixels) = 0;
    // Gives the whole window its clicks back (no input shape).
    virtual bool resetInputShape(WId window) = 0;

    Token addCompositorObserver(CompositorObserver observer);
    void removeCompositorObserver(Token token);

    // The X11 back end unless a test installed another; installing null brings the default back.
    static std::shared_ptr<Windowing> current();
    static void install(std::shared_ptr<Windowing> windowing);

protected:
    // Delivers a change to the observers on the main thread (queued from any thread).
    void postCompositorChange(bool active);

private:
    std::shared_ptr<std::mutex> observersMutex_ = std::make_shared<std::mutex>();
    std::shared_ptr<std::map<Token, CompositorObserver>> observers_ =
        std::make_shared<std::map<Token, CompositorObserver>>();
    Token nextToken_ = 1;
};

// The X11 back end on a connection of its own to `display` (empty: $DISPLAY); a thread follows the
// compositor selection through XFixes selection notifications (without XFixes no changes are
// reported, though compositorActive() still answers).
std::shared_ptr<Windowing> makeX11Windowing(const QByteArray& display = {});
