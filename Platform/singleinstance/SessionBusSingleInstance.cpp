#include "SingleInstance.h"

#include <QAtomicInteger>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusReply>
#include <QObject>
#include <QTimer>
#include <QVariantMap>

#include <memory>
#include <mutex>

namespace {

// org.freedesktop.Application as the desktop's launchers and a second start call it. Each call is
// answered at once; the request itself runs from the event loop afterwards.
class ApplicationRequests final : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Application")

public:
    explicit ApplicationRequests(SingleInstance::Requests requests) : requests_(std::move(requests)) {}

public slots:
    void Activate(const QVariantMap& platformData) {
        Q_UNUSED(platformData);
        if (requests_.activate)
            QTimer::singleShot(0, this, [this] { requests_.activate(); });
    }
    void Open(const QStringList& uris, const QVariantMap& platformData) {
        Q_UNUSED(platformData);
        if (requests_.open && !uris.isEmpty())
            QTimer::singleShot(0, this, [this, uris] { requests_.open(uris); });
    }
    // The application has no actions of its own; the interface has the method, so it is answered.
    void ActivateAction(const QString& name, const QVariantList& parameter, const QVariantMap& platformData) {
        Q_UNUSED(name);
        Q_UNUSED(parameter);
        Q_UNUSED(platformData);
    }

private:
    SingleInstance::Requests requests_;
};

class SessionBusSingleInstance final : public SingleInstance {
public:
    explicit SessionBusSingleInstance(QString busAddress) : busAddress_(std::move(busAddress)) {}
    ~SessionBusSingleInstance() override { release(); }

    void setRequests(Requests requests) override {
        std::lock_guard lock(mutex_);
        requests_ = std::move(requests);
    }

    Claim claim(const QString& name) override {
        std::lock_guard lock(mutex_);
        if (!heldName_.isEmpty() && heldName_ == name)
            return Claim::Claimed;
        QDBusConnection bus = connectLocked();
        if (!bus.isConnected() || !bus.interface()) {
            disconnectLocked();
            return Claim::Unavailable;
        }
        // The requests first: a caller that sees the name must find them answered.
        if (!exported_ && (requests_.open || requests_.activate)) {
            exported_ = std::make_unique<ApplicationRequests>(requests_);
            if (!bus.registerObject(objectPath, exported_.get(), QDBusConnection::ExportAllSlots))
                exported_.reset();
        }
        const QDBusReply<QDBusConnectionInterface::RegisterServiceReply> reply =
            bus.interface()->registerService(name, QDBusConnectionInterface::DontQueueService,
                                             QDBusConnectionInterface::DontAllowReplacement);
        if (!reply.isValid() || reply.value() != QDBusConnectionInterface::ServiceRegistered) {
            unexportLocked();
            return reply.isValid() ? Claim::HeldByAnother : Claim::Unavailable;
        }
        heldName_ = name;
        return Claim::Claimed;
    }

    void release() override {
        std::lock_guard lock(mutex_);
        disconnectLocked();
    }

    bool holds(const QString& name) const override {
        std::lock_guard lock(mutex_);
        return !heldName_.isEmpty() && heldName_ == name;
    }

    Forward forward(const QString& name, const QStringList& uris,
                    std::chrono::milliseconds timeout) override {
        QDBusConnection bus(QString{});
        {
            std::lock_guard lock(mutex_);
            bus = connectLocked();
        }
        if (!bus.isConnected())
            return Forward::Unavailable;
        QDBusMessage call = uris.isEmpty()
                                ? QDBusMessage::createMethodCall(name, objectPath, applicationInterface,
                                                                 QStringLiteral("Activate"))
                                : QDBusMessage::createMethodCall(name, objectPath, applicationInterface,
                                                                 QStringLiteral("Open"));
        if (uris.isEmpty())
            call << QVariantMap{};
        else
            call << uris << QVariantMap{};
        const QDBusMessage reply = bus.call(call, QDBus::Block, static_cast<int>(timeout.count()));
        return reply.type() == QDBusMessage::ReplyMessage ? Forward::Answered : Forward::Unanswered;
    }

private:
    QDBusConnection connectLocked() {
        if (connectionName_.isEmpty()) {
            // A connection of our own: closing it gives every name back at once, and the shared
            // session connection of the rest of the program is left alone.
            static QAtomicInteger<int> counter;
            connectionName_ = QStringLiteral("velmor.singleinstance.%1").arg(counter.fetchAndAddRelaxed(1));
        }
        return busAddress_.isEmpty()
                   ? QDBusConnection::connectToBus(QDBusConnection::SessionBus, connectionName_)
                   : QDBusConnection::connectToBus(busAddress_, connectionName_);
    }

    void unexportLocked() {
        if (!exported_)
            return;
        QDBusConnection bus(connectionName_);
        if (bus.isConnected())
            bus.unregisterObject(objectPath);
        exported_.reset();
    }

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
        unexportLocked();
        QDBusConnection::disconnectFromBus(connectionName_);
        connectionName_.clear();
        heldName_.clear();
    }

    const QString busAddress_;
    mutable std::mutex mutex_;
    Requests requests_;
    std::unique_ptr<ApplicationRequests> exported_;
    QString connectionName_;
    QString heldName_;
};

} // namespace

std::unique_ptr<SingleInstance> makeSessionBusSingleInstance(const QString& busAddress) {
    return std::make_unique<SessionBusSingleInstance>(busAddress);
}

#include "SessionBusSingleInstance.moc"
