#include "SingleInstance.h"

#include <QAtomicInteger>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusReply>
#include <mutex>

namespace {

class SessionBusSingleInstance final : public SingleInstance {
public:
    explicit SessionBusSingleInstance(QString busAddress) : busAddress_(std::move(busAddress)) {}
    ~SessionBusSingleInstance() override { release(); }

    Claim claim(const QString& name) override {
        std::lock_guard lock(mutex_);
        if (!heldName_.isEmpty() && heldName_ == name)
            return Claim::Claimed;
        if (connectionName_.isEmpty()) {
            // A connection of our own: closing it gives every name back at once, and the shared
            // session connection of the rest of the program is left alone.
            static QAtomicInteger<int> counter;
            connectionName_ = QStringLiteral("velmor.singleinstance.%1").arg(counter.fetchAndAddRelaxed(1));
        }
        QDBusConnection bus =
            busAddress_.isEmpty()
                ? QDBusConnection::connectToBus(QDBusConnection::SessionBus, connectionName_)
                : QDBusConnection::connectToBus(busAddress_, connectionName_);
        if (!bus.isConnected() || !bus.interface()) {
            disconnectLocked();
            return Claim::Unavailable;
        }
        const QDBusReply<QDBusConnectionInterface::RegisterServiceReply> reply =
            bus.interface()->registerService(name, QDBusConnectionInterface::DontQueueService,
                                             QDBusConnectionInterface::DontAllowReplacement);
        if (!reply.isValid())
            return Claim::Unavailable;
        if (reply.value() != QDBusConnectionInterface::ServiceRegistered)
            return Claim::HeldByAnother;
        heldName_ = name;
        return Claim::Claimed;
    }

    void release() override {
        std::lock_guard lock(mutex_);
        disconnectLocked();
    }

private:
    void disconnectLocked() {
        if (connectionName_.isEmpty())
            return;
        // Give the name back with a call the bus answers, so it is free as soon as this returns;
        // a bare disconnect is noticed by the bus only a moment later.
        if (!heldName_.isEmpty()) {
            QDBusConnection bus(connectionName_);
            if (bus.isConnected() && bus.interface())
                bus.interface()->unregisterService(heldName_);
        }
        QDBusConnection::disconnectFromBus(connectionName_);
        connectionName_.clear();
        heldName_.clear();
    }

    const QString busAddress_;
    std::mutex mutex_;
    QString connectionName_;
    QString heldName_;
};

} // namespace

std::unique_ptr<SingleInstance> makeSessionBusSingleInstance(const QString& busAddress) {
    return std::make_unique<SessionBusSingleInstance>(busAddress);
}
