#include "DisplaySession.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QMutex>
#include <QVariant>

namespace DisplaySession {
namespace {

QMutex mutex;
std::optional<bool> cached;
std::optional<bool> forced;

bool askLogind() {
    auto bus = QDBusConnection::systemBus();
    if (bus.isConnected()) {
        auto call = QDBusMessage::createMethodCall(
            "org.freedesktop.login1", "/org/freedesktop/login1/session/auto",
            "org.freedesktop.DBus.Properties", "Get");
        call << QString("org.freedesktop.login1.Session") << QString("Type");
        // Asked once per process, with a short bound: a hung logind costs a quarter second once.
        auto reply = bus.call(call, QDBus::Block, 250);
        if (reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty()) {
            auto type = reply.arguments().constFirst().value<QDBusVariant>().variant().toString();
            if (!type.isEmpty())
                return type == "wayland";
        }
    }
    // No logind (containers, test sessions): the variable logind would have set.
    return qgetenv("XDG_SESSION_TYPE") == "wayland";
}

} // namespace

bool isWayland() {
    QMutexLocker lock(&mutex);
    if (forced)
        return *forced;
    if (!cached)
        cached = askLogind();
    return *cached;
}

void setWaylandForTesting(std::optional<bool> wayland) {
    QMutexLocker lock(&mutex);
    forced = wayland;
    if (!wayland)
        cached.reset();
}

} // namespace DisplaySession
