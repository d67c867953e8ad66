#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

// The shell's files outside the data folder that an uninstall takes away: the URL handler's
// desktop entry, our entry in the user's mimeapps.list, the browsers' native-messaging manifests
// and an autostart entry. Other applications' entries, lines and manifests stay untouched.
namespace UninstallLeftovers {

struct Locations {
    QString applicationsDirectory; // $XDG_DATA_HOME/applications
    QString configDirectory;       // $XDG_CONFIG_HOME
    // Reads mimeapps.list; none when it cannot be read. Empty: the file system.
    std::function<std::optional<QByteArray>(const QString& path)> readFile;
};
Locations defaultLocations();

// `existing` without our desktop entry in any value; a line left with no value goes, everything
// else (comments, groups, others' lines) stays as it was.
QString mimeappsWithoutOurs(const QString& existing, const QString& desktopFileName);

// Removes them; the paths that are still there (an unreadable mimeapps.list is left, and named).
// Blocking file work: any thread.
QStringList remove(const Locations& locations);

} // namespace UninstallLeftovers
