#pragma once

#include <QByteArray>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

// Whether the user is at the computer: time since the last input of any kind, and the screen lock.
class Presence {
public:
    virtual ~Presence() = default;

    // Seconds since the last key press, click or pointer motion; nullopt when the desktop does not
    // say (callers then count the user as present).
    virtual std::optional<double> idleSeconds() = 0;
    virtual bool screenLocked() = 0;

    // The Linux back end with the workspace's lock state, unless a test installed another.
    static Presence& shared();
    static void setSharedForTesting(std::shared_ptr<Presence> instance);
};

// Where the lock state comes from (the workspace layer's); without one the screen counts as unlocked.
using ScreenLockState = std::function<bool()>;

// X11: the MIT-SCREEN-SAVER idle counter. Wayland: Mutter's idle monitor, else the freedesktop
// screen saver, on the session bus (or the bus at `busAddress`).
std::shared_ptr<Presence> makeLinuxPresence(ScreenLockState screenLocked = {}, const QByteArray& display = {},
                                            const QString& busAddress = {});
