#include "RequiredPrograms.h"

#include <QFileInfo>
#include <QStandardPaths>

namespace RequiredPrograms {

const std::map<QString, QString>& packages() {
    static const std::map<QString, QString> table{
        {QStringLiteral("Xvfb"), QStringLiteral("xvfb")},
        {QStringLiteral("openbox"), QStringLiteral("openbox")},
        {QStringLiteral("/usr/libexec/at-spi-bus-launcher"), QStringLiteral("at-spi2-core")},
        {QStringLiteral("chromium"), QStringLiteral("chromium")},
        {QStringLiteral("xdotool"), QStringLiteral("xdotool")},
        {QStringLiteral("xcompmgr"), QStringLiteral("xcompmgr")},
        {QStringLiteral("wmctrl"), QStringLiteral("wmctrl")},
        {QStringLiteral("import"), QStringLiteral("imagemagick")},
        {QStringLiteral("trayer"), QStringLiteral("trayer")},
        {QStringLiteral("xrdb"), QStringLiteral("x11-xserver-utils")},
        {QStringLiteral("xprop"), QStringLiteral("x11-utils")},
        {QStringLiteral("xmessage"), QStringLiteral("x11-utils")},
        {QStringLiteral("xwininfo"), QStringLiteral("x11-utils")},
        {QStringLiteral("dunst"), QStringLiteral("dunst")},
        {QStringLiteral("dunstctl"), QStringLiteral("dunst")},
        {QStringLiteral("dbus-daemon"), QStringLiteral("dbus")},
        {QStringLiteral("gnome-keyring-daemon"), QStringLiteral("gnome-keyring")},
        {QStringLiteral("xdg-open"), QStringLiteral("xdg-utils")},
        {QStringLiteral("xdg-mime"), QStringLiteral("xdg-utils")},
        {QStringLiteral("gio"), QStringLiteral("libglib2.0-bin")},
        {QStringLiteral("gdbus"), QStringLiteral("libglib2.0-bin")},
        {QStringLiteral("python3"), QStringLiteral("python3")},
        {QStringLiteral("bash"), QStringLiteral("bash")},
        {QStringLiteral("secret-tool"), QStringLiteral("libsecret-tools")},
        {QStringLiteral("/usr/libexec/xdg-desktop-portal"), QStringLiteral("xdg-desktop-portal")},
        {QStringLiteral("/usr/libexec/xdg-desktop-portal-gtk"), QStringLiteral("xdg-desktop-portal-gtk")},
        {QStringLiteral("weston"), QStringLiteral("weston")},
        {QStringLiteral("weston-debug"), QStringLiteral("weston")},
    };
    return table;
}

std::optional<QString> missing(std::initializer_list<QString> programs) {
    for (const QString& program : programs) {
        const auto known = packages().find(program);
        if (known == packages().end()) {
            // A test's mistake, never a machine's: it fails wherever it runs.
            const QString message =
                program + QStringLiteral(" is not in RequiredPrograms::packages(): add it "
                                         "with its Debian package");
            ADD_FAILURE() << message.toStdString();
            return message;
        }
        const bool present = program.startsWith(QLatin1Char('/'))
                                 ? QFileInfo(program).isExecutable()
                                 : !QStandardPaths::findExecutable(program).isEmpty();
        if (!present)
            return program + QStringLiteral(" is not installed (Debian package ") + known->second +
                   QStringLiteral(")");
    }
    return std::nullopt;
}

} // namespace RequiredPrograms
