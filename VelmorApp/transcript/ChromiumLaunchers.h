#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <sys/types.h>
#include <vector>

class Accessibility;

// Chromium-family browsers expose their pages over accessibility only when started with
// --force-renderer-accessibility. This finds the browsers' desktop entries that start them without
// it and the running browsers that came up without it, and adds the flag to a launcher for this
// account only: the entry the desktop resolves is copied to $XDG_DATA_HOME/applications/<id>
// with the flag in every Exec= line and the mark "X-Pondrel-Launcher-Override=true". A user's own
// entry there is edited in place, its original bytes kept in our data folder, so undo restores
// them exactly. Nothing outside $XDG_DATA_HOME/applications and that backup is ever written.
// Blocking file and process reads: call scan() on a worker thread.
class ChromiumLaunchers {
public:
    static inline const QByteArray flag = QByteArrayLiteral("--force-renderer-accessibility");
    static inline const QByteArray markKey = QByteArrayLiteral("X-Pondrel-Launcher-Override");

    struct Paths {
        QString dataHome;     // $XDG_DATA_HOME, else ~/.local/share
        QStringList dataDirs; // $XDG_DATA_DIRS, else /usr/local/share:/usr/share
        QString backupFolder; // our data folder's "launcher-backups"
        QString procRoot = QStringLiteral("/proc");
    };
    static Paths environmentPaths();

    struct Launcher {
        QString desktopId;       // "chromium.desktop"
        QString name;            // its Name=
        QString path;            // the file the desktop resolves the id to
        bool overridden = false; // ours: marked, in the data home
    };
    struct RunningBrowser {
        pid_t pid = 0;
        QString bundleId;
        QString name; // the launcher's Name= when one matches, else the bundle identifier
    };
    struct Scan {
        std::vector<Launcher> launchers;     // entries whose Exec= lacks the flag
        std::vector<RunningBrowser> running; // main processes without it that show no page
    };

    explicit ChromiumLaunchers(Paths paths = environmentPaths(),
                               std::shared_ptr<Accessibility> accessibility = nullptr);

    Scan scan() const;
    // Every browser launcher the desktop resolves, flagged or not.
    std::vector<Launcher> browserLaunchers() const;
    // Writes the override of `desktopId`; the error text when nothing could be written (nothing
    // is changed then).
    std::optional<QString> applyOverride(const QString& desktopId) const;
    // Deletes our override, or puts the user's own bytes back. False when there was none.
    bool removeOverride(const QString& desktopId) const;

    // The entry with the flag in each Exec= (before the first field code or flatpak's "@@u"/"@@",
    // else at the end), never twice, and the mark in its [Desktop Entry] group; none when the
    // bytes are no desktop entry or have no Exec= line.
    static std::optional<QByteArray> withFlag(const QByteArray& entry);
    static bool isMarked(const QByteArray& entry);
    static bool allExecLinesFlagged(const QByteArray& entry);

private:
    std::optional<QString> resolve(const QString& desktopId) const;
    QString ownPath(const QString& desktopId) const;
    QString backupPath(const QString& desktopId) const;

    Paths paths_;
    std::shared_ptr<Accessibility> accessibility_;
};
