#pragma once

#include "Workspace.h"

#include <QString>

#include <memory>

// The Linux back end. The application in front comes from the X server (`_NET_ACTIVE_WINDOW` and
// the window's process, read on a thread with an xcb connection of its own); without X11 (Wayland)
// from the applications' own window-activation reports over AT-SPI. Wake comes from logind's
// PrepareForSleep(false), else from the boot clock outrunning the monotonic one; screen lock from
// logind's session (LockedHint, Lock/Unlock), else from org.freedesktop.ScreenSaver.
class X11Workspace : public Workspace {
public:
    struct Options {
        QString systemBusAddress;   // empty: the system bus
        QString sessionBusAddress;  // empty: the session bus
        bool useX11 = true;         // false: take the front application from AT-SPI only
        bool watchFrontmost = true; // false: no front application at all (tests of the bus notices)
    };

    X11Workspace();
    explicit X11Workspace(Options options);
    ~X11Workspace() override;

    std::optional<RunningApplication> frontmostApplication() override;
    std::uint32_t frontmostWindowNumber(pid_t pid) override;
    bool activate(std::uint32_t windowNumber) override;
    bool open(const QUrl& url) override;
    bool openFile(const QString& path) override;
    bool isScreenLocked() override;

    // The running application for a process, as the table names it.
    static RunningApplication describe(pid_t pid, const std::optional<QString>& windowClass = std::nullopt);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
    friend struct Impl;
    void notify(Notice notice, const std::optional<RunningApplication>& application) {
        post(notice, application);
    }
};
