#include "DisplaySession.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QGuiApplication>
#include <QMutex>
#include <QVariant>

#include <atomic>
#include <unistd.h>

// The session is the process's own, found by its pid, not logind's "session/auto": a process outside
// any session (one started by a terminal of a desktop, a test run on its own X server) would get the
// user's graphical session there, which need not be the display it talks to. Without logind's answer
// (no logind, or no session of this process) the environment's XDG_SESSION_TYPE is no better, since
// it is inherited from wherever the process was started; Qt's platform plugin is what the process
// actually connected to.
namespace DisplaySession {
namespace {

// Each call bounded: a hung logind costs a quarter second, once per process.
constexpr int logindTimeoutMs = 250;

const QString logindService = QStringLiteral("org.freedesktop.login1");

// true for "wayland", false for "x11"; nullopt when logind cannot say or names no display ("tty",
// "unspecified", "mir").
std::optional<bool> askLogind(const QDBusConnection& bus, qint64 pid) {
    if (!bus.isConnected())
        return std::nullopt;
    auto find = QDBusMessage::createMethodCall(logindService, QStringLiteral("/org/freedesktop/login1"),
                                               QStringLiteral("org.freedesktop.login1.Manager"),
                                               QStringLiteral("GetSessionByPID"));
    find << quint32(pid);
    const QDBusMessage found = bus.call(find, QDBus::Block, logindTimeoutMs);
    if (found.type() != QDBusMessage::ReplyMessage || found.arguments().isEmpty())
        return std::nullopt;
    const QString session = found.arguments().constFirst().value<QDBusObjectPath>().path();
    if (session.isEmpty())
        return std::nullopt;

    auto get = QDBusMessage::createMethodCall(
        logindService, session, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    get << QStringLiteral("org.freedesktop.login1.Session") << QStringLiteral("Type");
    const QDBusMessage reply = bus.call(get, QDBus::Block, logindTimeoutMs);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return std::nullopt;
    const QString type = reply.arguments().constFirst().value<QDBusVariant>().variant().toString();
    if (type == QLatin1String("wayland"))
        return true;
    if (type == QLatin1String("x11"))
        return false;
    return std::nullopt;
}

bool platformIsWayland(const QString& qtPlatform) {
    // "wayland", "wayland-egl", "wayland-xcomposite-glx"...
    return qtPlatform.startsWith(QLatin1String("wayland"));
}

QMutex mutex;
bool asked = false;
std::optional<bool> logindAnswer;
std::optional<bool> forced;
std::optional<bool> forcedSession;

} // namespace

bool isWayland() {
    {
        QMutexLocker lock(&mutex);
        if (forced)
            return *forced;
    }
    // Read on every call: a process asked before its QGuiApplication existed learns it later.
    return platformIsWayland(QGuiApplication::platformName());
}

bool isWaylandSession() {
    {
        QMutexLocker lock(&mutex);
        if (forcedSession)
            return *forcedSession;
        if (forced)
            return *forced;
        if (asked)
            return logindAnswer.value_or(platformIsWayland(QGuiApplication::platformName()));
    }
    // Asked outside the lock: no thread waits on another's bus call. Two first calls may both ask;
    // they get the same answer.
    const std::optional<bool> answer = askLogind(QDBusConnection::systemBus(), getpid());
    QMutexLocker lock(&mutex);
    if (!asked) {
        asked = true;
        logindAnswer = answer;
    }
    if (forcedSession)
        return *forcedSession;
    if (forced)
        return *forced;
    return logindAnswer.value_or(platformIsWayland(QGuiApplication::platformName()));
}

void setWaylandForTesting(std::optional<bool> wayland) {
    QMutexLocker lock(&mutex);
    forced = wayland;
}

void setWaylandSessionForTesting(std::optional<bool> waylandSession) {
    QMutexLocker lock(&mutex);
    forcedSession = waylandSession;
}

bool isWaylandSessionFor(const QString& systemBusAddress, qint64 pid, const QString& qtPlatform) {
    static std::atomic<int> probes{0};
    const QString name = QStringLiteral("pondrel-display-session-probe-%1").arg(++probes);
    std::optional<bool> answer;
    {
        const QDBusConnection bus = QDBusConnection::connectToBus(systemBusAddress, name);
        answer = askLogind(bus, pid);
    }
    QDBusConnection::disconnectFromBus(name);
    return answer.value_or(platformIsWayland(qtPlatform));
}

} // namespace DisplaySession
