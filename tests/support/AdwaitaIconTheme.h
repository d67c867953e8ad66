#pragma once

#include <QIcon>
#include <QStandardPaths>
#include <QStringList>

// Pins the icon theme to Adwaita (which the package list installs) while it lives, so a view's
// symbols never depend on the developer's theme. The offscreen platform searches no icon folders of
// the desktop (xcb and Wayland search the XDG data folders), so the pin adds them too.
class AdwaitaIconTheme {
public:
    AdwaitaIconTheme() : theme_(QIcon::themeName()), paths_(QIcon::themeSearchPaths()) {
        QIcon::setThemeSearchPaths(paths_ + QStandardPaths::locateAll(QStandardPaths::GenericDataLocation,
                                                                      QStringLiteral("icons"),
                                                                      QStandardPaths::LocateDirectory));
        QIcon::setThemeName(QStringLiteral("Adwaita"));
    }
    ~AdwaitaIconTheme() {
        QIcon::setThemeName(theme_);
        QIcon::setThemeSearchPaths(paths_);
    }
    AdwaitaIconTheme(const AdwaitaIconTheme&) = delete;
    AdwaitaIconTheme& operator=(const AdwaitaIconTheme&) = delete;

private:
    QString theme_;
    QStringList paths_;
};
