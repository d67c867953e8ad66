#include "DisplaySession.h"

#include <QDBusConnection>
#include <QDBusInterface>
#include <QDBusObjectPath>
#include <QDBusReply>
#include <QGuiApplication>

#include <unistd.h>

namespace {

bool readIsWayland() {
    QDBusConnection system = QDBusConnection::systemBus();
    if (system.isConnected()) {
        QDBusInterface manager(QStringLiteral("org.freedesktop.login1"),
                               QStringLiteral("/org/freedesktop/login1"),
                               QStringLiteral("org.freedesktop.login1.Manager"), system);
        manager.setTimeout(500);
        QDBusReply<QDBusObjectPath> session =
            manager.call(QStringLiteral("GetSessionByPID"), quint32(getpid()));
        if (session.isValid()) {
            QDBusInterface properties(QStringLiteral("org.freedesktop.login1"), session.value().path(),
                                      QStringLiteral("org.freedesktop.login1.Session"), system);
            const QVariant type = properties.property("Type");
            if (type.isValid())
                return type.toString() == QLatin1String("wayland");
        }
    }
    return QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
}

} // namespace

bool DisplaySession::isWayland() {
    static const bool wayland = readIsWayland();
    return wayland;
}
