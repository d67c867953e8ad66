#pragma once

#include <QString>

#include <optional>
#include <sys/types.h>

// How a Linux process is known to the desktop, and the one table that turns it into the bundle
// identifier the allowlists use.
struct LinuxAppIdentity {
    std::optional<QString> flatpakId;   // from /proc/PID/root/.flatpak-info or the cgroup
    std::optional<QString> desktopId;   // the systemd scope's application id (/proc/PID/cgroup)
    std::optional<QString> windowClass; // WM_CLASS class (or instance) of its window
    QString executable;                 // base name of /proc/PID/exe (or comm)
};

namespace AppIdentity {

// Reads what /proc tells about `pid`; `procRoot` lets tests lay out a tree of their own.
LinuxAppIdentity read(pid_t pid, const QString& procRoot = QStringLiteral("/proc"));

// Known browsers and chat apps map to their bundle identifiers ("org.chromium.Chromium",
// "com.google.Chrome", "org.mozilla.firefox", ...); any other application keeps its desktop id (or
// Flatpak id), else its window class, else its executable name. None when nothing is known.
std::optional<QString> bundleIdentifier(const LinuxAppIdentity& identity);

// The application id inside a systemd unit name ("app-gnome-org.gnome.Terminal-1234.scope" gives
// "org.gnome.Terminal"); none for units that are not applications.
std::optional<QString> desktopIdFromUnit(const QString& unit);

} // namespace AppIdentity
