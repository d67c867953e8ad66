#pragma once

#include <QByteArray>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>

// Whether the desktop has a place for a tray item: an XEmbed system tray (a client owns the
// "_NET_SYSTEM_TRAY_S<screen>" selection; it announces itself with a MANAGER message on the root
// window) or a StatusNotifierItem host (org.kde.StatusNotifierWatcher says a host is registered).
// It asks the X server and the session bus itself, never Qt's tray: Qt settles on one tray protocol
// at its first tray call, so an icon made before a StatusNotifierItem host exists never shows there.
// Main thread: the answers are kept up to date from the notices, and observers are called when the
// answer of hostPresent() changes.
class TrayHostWatch {
public:
    using Token = std::uint64_t;
    using Observer = std::function<void(bool hostPresent)>;

    virtual ~TrayHostWatch() = default;

    virtual bool xembedHostPresent() const = 0;
    virtual bool statusNotifierHostPresent() const = 0;
    bool hostPresent() const { return xembedHostPresent() || statusNotifierHostPresent(); }

    Token addObserver(Observer observer);
    void removeObserver(Token token);

    // The X11 and session-bus back end unless a test installed another; installing null brings the
    // default back.
    static std::shared_ptr<TrayHostWatch> current();
    static void install(std::shared_ptr<TrayHostWatch> watch);

protected:
    // Back ends call this on the main thread after either answer changed; the observers run when the
    // combined answer changed since they were last told.
    void answersChanged();

private:
    std::map<Token, Observer> observers_;
    Token nextToken_ = 1;
    bool told_ = false;
    bool toldValid_ = false;
};

// The back end: the X display (empty: $DISPLAY; none on Wayland) and the session bus.
std::shared_ptr<TrayHostWatch> makeLinuxTrayHostWatch(const QByteArray& display = {});
