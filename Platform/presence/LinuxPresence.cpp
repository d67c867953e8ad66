#include "Presence.h"

#include "Platform/input/DisplaySession.h"
#include "Platform/workspace/Workspace.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QUuid>
#include <QVariant>
#include <xcb/screensaver.h>
#include <xcb/xcb.h>

#include <cstdlib>
#include <mutex>

namespace {

std::mutex sharedMutex;
std::shared_ptr<Presence>& sharedInstance() {
    static std::shared_ptr<Presence> instance;
    return instance;
}

// Idle answers are small and local; a hung desktop service costs at most this much.
constexpr int kBusTimeoutMs = 250;

class LinuxPresence final : public Presence {
public:
    LinuxPresence(ScreenLockState locked, const QByteArray& display, const QString& busAddress)
        : locked_(std::move(locked)), display_(display), busAddress_(busAddress) {}

    ~LinuxPresence() override {
        if (connection_)
            xcb_disconnect(connection_);
        if (!busName_.isEmpty())
            QDBusConnection::disconnectFromBus(busName_);
    }

    std::optional<double> idleSeconds() override {
        std::lock_guard lock(mutex_);
        if (DisplaySession::isWaylandSession())
            return idleFromBus();
        return idleFromX();
    }

    bool screenLocked() override { return locked_ ? locked_() : false; }

private:
    std::optional<double> idleFromX() {
        if (!connection_ && !triedX_) {
            triedX_ = true;
            auto* connection = xcb_connect(display_.isEmpty() ? nullptr : display_.constData(), nullptr);
            if (xcb_connection_has_error(connection)) {
                xcb_disconnect(connection);
            } else {
                connection_ = connection;
                root_ = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data->root;
            }
        }
        if (!connection_)
            return std::nullopt;
        auto* info = xcb_screensaver_query_info_reply(
            connection_, xcb_screensaver_query_info(connection_, root_), nullptr);
        if (!info)
            return std::nullopt;
        const double seconds = info->ms_since_user_input / 1000.0;
        std::free(info);
        return seconds;
    }

    std::optional<double> idleFromBus() {
        auto bus = busAddress_.isEmpty() ? QDBusConnection::sessionBus() : privateBus();
        if (!bus.isConnected())
            return std::nullopt;
        auto mutter = QDBusMessage::createMethodCall("org.gnome.Mutter.IdleMonitor",
                                                     "/org/gnome/Mutter/IdleMonitor/Core",
                                                     "org.gnome.Mutter.IdleMonitor", "GetIdletime");
        auto reply = bus.call(mutter, QDBus::Block, kBusTimeoutMs);
        if (reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty())
            return reply.arguments().constFirst().toULongLong() / 1000.0;
        auto saver =
            QDBusMessage::createMethodCall("org.freedesktop.ScreenSaver", "/org/freedesktop/ScreenSaver",
                                           "org.freedesktop.ScreenSaver", "GetSessionIdleTime");
        reply = bus.call(saver, QDBus::Block, kBusTimeoutMs);
        if (reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty())
            return double(reply.arguments().constFirst().toUInt());
        return std::nullopt;
    }

    QDBusConnection privateBus() {
        if (busName_.isEmpty())
            busName_ = "pondrel-presence-" + QUuid::createUuid().toString(QUuid::Id128);
        return QDBusConnection::connectToBus(busAddress_, busName_);
    }

    ScreenLockState locked_;
    QByteArray display_;
    QString busAddress_;
    QString busName_;
    std::mutex mutex_;
    xcb_connection_t* connection_ = nullptr;
    xcb_window_t root_ = 0;
    bool triedX_ = false;
};

} // namespace

Presence& Presence::shared() {
    std::lock_guard lock(sharedMutex);
    auto& instance = sharedInstance();
    if (!instance)
        instance = makeLinuxPresence([] {
            auto workspace = Workspace::current();
            return workspace && workspace->isScreenLocked();
        });
    return *instance;
}

void Presence::setSharedForTesting(std::shared_ptr<Presence> instance) {
    std::lock_guard lock(sharedMutex);
    sharedInstance() = std::move(instance);
}

std::shared_ptr<Presence> makeLinuxPresence(ScreenLockState screenLocked, const QByteArray& display,
                                            const QString& busAddress) {
    return std::make_shared<LinuxPresence>(std::move(screenLocked), display, busAddress);
}
