#include "FakePortal.h"

#include <QAtomicInteger>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>

namespace {
const QString portalService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString portalPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString settingsInterface = QStringLiteral("org.freedesktop.portal.Settings");
} // namespace

FakePortal::FakePortal(QString busAddress) : busAddress_(std::move(busAddress)) {
    static QAtomicInteger<int> counter;
    connectionName_ = QStringLiteral("velmor.fakeportal.%1").arg(counter.fetchAndAddRelaxed(1));
}

FakePortal::~FakePortal() {
    QDBusConnection bus(connectionName_);
    if (bus.isConnected()) {
        bus.unregisterObject(portalPath);
        bus.unregisterService(portalService);
    }
    QDBusConnection::disconnectFromBus(connectionName_);
}

bool FakePortal::start() {
    QDBusConnection bus = QDBusConnection::connectToBus(busAddress_, connectionName_);
    if (!bus.isConnected())
        return false;
    if (!bus.registerVirtualObject(portalPath, this))
        return false;
    return bus.registerService(portalService);
}

void FakePortal::set(const QString& nameSpace, const QString& key, const QVariant& value) {
    values_[{nameSpace, key}] = value;
}

void FakePortal::change(const QString& nameSpace, const QString& key, const QVariant& value) {
    set(nameSpace, key, value);
    QDBusMessage signal =
        QDBusMessage::createSignal(portalPath, settingsInterface, QStringLiteral("SettingChanged"));
    signal << nameSpace << key << QVariant::fromValue(QDBusVariant(value));
    QDBusConnection(connectionName_).send(signal);
}

QString FakePortal::introspect(const QString&) const {
    return QStringLiteral(
        "<interface name=\"org.freedesktop.portal.Settings\">"
        "<method name=\"Read\"><arg type=\"s\" direction=\"in\"/>"
        "<arg type=\"s\" direction=\"in\"/><arg type=\"v\" direction=\"out\"/></method>"
        "<signal name=\"SettingChanged\"><arg type=\"s\"/><arg type=\"s\"/><arg type=\"v\"/>"
        "</signal></interface>");
}

bool FakePortal::handleMessage(const QDBusMessage& message, const QDBusConnection& connection) {
    if (message.interface() != settingsInterface || message.member() != QStringLiteral("Read"))
        return false;
    ++reads_;
    const QVariantList args = message.arguments();
    const Key key{args.value(0).toString(), args.value(1).toString()};
    const auto found = values_.constFind(key);
    if (found == values_.constEnd()) {
        connection.send(message.createErrorReply(QStringLiteral("org.freedesktop.portal.Error.NotFound"),
                                                 QStringLiteral("Requested setting not found")));
        return true;
    }
    // As the real portal does: the value inside a variant inside the reply's variant.
    const QVariant inner = QVariant::fromValue(QDBusVariant(*found));
    connection.send(message.createReply(QVariant::fromValue(QDBusVariant(inner))));
    return true;
}
