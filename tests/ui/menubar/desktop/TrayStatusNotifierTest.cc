// The status item on a StatusNotifierItem host: this test is the desktop's watcher and host, on a
// session bus of its own that the probe shares, and speaks to the item as a panel would.
#include "TrayDesktopSupport.h"

#include "Platform/input/testing/XTestDriver.h"
#include "support/PrivateSessionBus.h"
#include "support/QtPrinting.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <gtest/gtest.h>

using namespace traytest;

namespace {

const QString watcherService = QStringLiteral("org.kde.StatusNotifierWatcher");
const QString watcherPath = QStringLiteral("/StatusNotifierWatcher");
const QString watcherInterface = QStringLiteral("org.kde.StatusNotifierWatcher");
const QString propertiesInterface = QStringLiteral("org.freedesktop.DBus.Properties");

// org.kde.StatusNotifierWatcher, answered by hand: items register, and a host is there or not.
class Watcher final : public QDBusVirtualObject {
public:
    explicit Watcher(QDBusConnection bus) : bus_(std::move(bus)) {}

    QString introspect(const QString&) const override {
        return QStringLiteral("<interface name=\"org.kde.StatusNotifierWatcher\">"
                              "<method name=\"RegisterStatusNotifierItem\"><arg name=\"service\" type=\"s\" "
                              "direction=\"in\"/></method>"
                              "<method name=\"RegisterStatusNotifierHost\"><arg name=\"service\" type=\"s\" "
                              "direction=\"in\"/></method>"
                              "<property name=\"RegisteredStatusNotifierItems\" type=\"as\" access=\"read\"/>"
                              "<property name=\"IsStatusNotifierHostRegistered\" type=\"b\" access=\"read\"/>"
                              "<property name=\"ProtocolVersion\" type=\"i\" access=\"read\"/>"
                              "<signal name=\"StatusNotifierItemRegistered\"><arg type=\"s\"/></signal>"
                              "<signal name=\"StatusNotifierItemUnregistered\"><arg type=\"s\"/></signal>"
                              "<signal name=\"StatusNotifierHostRegistered\"/>"
                              "</interface>");
    }

    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
        const QString member = message.member();
        if (message.interface() == propertiesInterface && (member == "Get" || member == "GetAll")) {
            const QVariantMap all{{"RegisteredStatusNotifierItems", items},
                                  {"IsStatusNotifierHostRegistered", host},
                                  {"ProtocolVersion", 0}};
            if (member == "GetAll")
                connection.send(message.createReply(QVariant::fromValue(all)));
            else
                connection.send(message.createReply(
                    QVariant::fromValue(QDBusVariant(all.value(message.arguments().value(1).toString())))));
            return true;
        }
        if (member == "RegisterStatusNotifierItem") {
            QString service = message.arguments().value(0).toString();
            if (service.startsWith(QLatin1Char('/')))
                service = message.service(); // an object path: the sender's item
            items.append(service);
            connection.send(message.createReply());
            return true;
        }
        if (member == "RegisterStatusNotifierHost") {
            connection.send(message.createReply());
            return true;
        }
        return false;
    }

    void becomeHost() {
        host = true;
        bus_.send(QDBusMessage::createSignal(watcherPath, watcherInterface,
                                             QStringLiteral("StatusNotifierHostRegistered")));
    }

    QStringList items;
    bool host = false;

private:
    QDBusConnection bus_;
};

// The menu's top-level items as (id, label or "-").
QList<std::pair<int, QString>> topLevelItems(const QDBusMessage& reply) {
    QList<std::pair<int, QString>> out;
    if (reply.arguments().size() < 2)
        return out;
    const QDBusArgument layout = reply.arguments().at(1).value<QDBusArgument>();
    layout.beginStructure();
    int id = 0;
    QVariantMap properties;
    layout >> id >> properties;
    layout.beginArray();
    while (!layout.atEnd()) {
        QDBusVariant child;
        layout >> child;
        const QDBusArgument item = child.variant().value<QDBusArgument>();
        item.beginStructure();
        int childId = 0;
        QVariantMap childProperties;
        item >> childId >> childProperties;
        item.endStructure();
        out.append({childId, childProperties.value("type").toString() == "separator"
                                 ? QStringLiteral("-")
                                 : childProperties.value("label").toString()});
    }
    layout.endArray();
    layout.endStructure();
    return out;
}

} // namespace

TEST(TrayStatusNotifierDesktop, TheItemAppearsOnceAHostRegistersAndOpensFromActivateAndFromItsMenu) {
    if (const auto missing = missingTestDesktop())
        GTEST_SKIP() << missing->toStdString();
    REQUIRE_PROGRAMS(QStringLiteral("dbus-daemon"));
    qputenv("DISPLAY", testDisplay().toLocal8Bit());
    PrivateSessionBus bus;
    ASSERT_TRUE(bus.isRunning());
    QDBusConnection connection =
        QDBusConnection::connectToBus(bus.address(), QStringLiteral("tray-sni-host"));
    ASSERT_TRUE(connection.isConnected());
    Watcher watcher(connection);
    ASSERT_TRUE(connection.registerVirtualObject(watcherPath, &watcher));
    ASSERT_TRUE(connection.registerService(watcherService));

    Probe probe(bus.environment());
    ASSERT_TRUE(probe.started());
    ASSERT_TRUE(probe.awaitRect(QStringLiteral("ready")));
    // A watcher without a host: still no item.
    EXPECT_TRUE(probe.state().contains(QStringLiteral("button=0")));
    EXPECT_TRUE(watcher.items.isEmpty());

    watcher.becomeHost();
    ASSERT_TRUE(waitUntil([&] { return !watcher.items.isEmpty(); }, 5000)) << "the item never registered";
    EXPECT_TRUE(probe.state().contains(QStringLiteral("button=1")));
    const QString item = watcher.items.front();
    EXPECT_TRUE(probe.log().contains(QStringLiteral("status item: tray host found (StatusNotifierItem)")));

    // Activate(x, y) with the pointer there: the popover hangs from the pointer.
    XTestDriver x;
    ASSERT_TRUE(x.available());
    x.moveTo(300, 400);
    QDBusMessage activate = QDBusMessage::createMethodCall(item, QStringLiteral("/StatusNotifierItem"),
                                                           QStringLiteral("org.kde.StatusNotifierItem"),
                                                           QStringLiteral("Activate"));
    activate << 300 << 400;
    connection.call(activate, QDBus::NoBlock);
    EXPECT_TRUE(probe.await(QStringLiteral("event popover_opened menu_bar")));
    const auto shown = probe.awaitRect(QStringLiteral("shown"));
    ASSERT_TRUE(shown);
    EXPECT_EQ(*shown, QRect(300 - 180, 400 + 4, 360, 600));
    probe.send("summon app_menu"); // shown again in place; then closed by the next Activate
    ASSERT_TRUE(probe.await(QStringLiteral("event popover_opened app_menu")));
    connection.call(activate, QDBus::NoBlock);
    ASSERT_TRUE(probe.await(QStringLiteral("closed")));

    // The menu the host shows starts with "Open Pondrel", which opens the popover.
    QDBusMessage menuPath = QDBusMessage::createMethodCall(item, QStringLiteral("/StatusNotifierItem"),
                                                           propertiesInterface, QStringLiteral("Get"));
    menuPath << QStringLiteral("org.kde.StatusNotifierItem") << QStringLiteral("Menu");
    const QDBusMessage pathReply = connection.call(menuPath);
    const QString path =
        qvariant_cast<QDBusObjectPath>(pathReply.arguments().value(0).value<QDBusVariant>().variant()).path();
    ASSERT_FALSE(path.isEmpty()) << pathReply.errorMessage().toStdString();
    QDBusMessage getLayout = QDBusMessage::createMethodCall(
        item, path, QStringLiteral("com.canonical.dbusmenu"), QStringLiteral("GetLayout"));
    getLayout << 0 << -1 << QStringList();
    const QList<std::pair<int, QString>> items = topLevelItems(connection.call(getLayout));
    ASSERT_GE(items.size(), 3);
    EXPECT_EQ(items[0].second, QStringLiteral("Open Pondrel"));
    EXPECT_EQ(items[1].second, QStringLiteral("-"));
    EXPECT_EQ(items.back().second, QStringLiteral("Quit Pondrel"));
    const auto clicked = [&] {
        QDBusMessage event = QDBusMessage::createMethodCall(
            item, path, QStringLiteral("com.canonical.dbusmenu"), QStringLiteral("Event"));
        event << items[0].first << QStringLiteral("clicked") << QVariant::fromValue(QDBusVariant(0)) << 0u;
        connection.call(event, QDBus::NoBlock);
    };
    probe.drain();
    clicked();
    EXPECT_TRUE(probe.await(QStringLiteral("event popover_opened menu_bar")));
    EXPECT_TRUE(probe.awaitRect(QStringLiteral("shown")));
    probe.send("summon app_menu");
    connection.call(activate, QDBus::NoBlock);
    ASSERT_TRUE(probe.await(QStringLiteral("closed")));

    // Signed out, the same item opens settings instead.
    probe.send("signedout");
    ASSERT_TRUE(probe.await(QStringLiteral("signed out")));
    probe.drain();
    clicked();
    EXPECT_TRUE(probe.await(QStringLiteral("route settings")));
    const QStringList lines = probe.drain(300);
    EXPECT_TRUE(lines.filter(QStringLiteral("shown")).isEmpty()) << lines.join('\n').toStdString();
    connection.unregisterObject(watcherPath);
    QDBusConnection::disconnectFromBus(QStringLiteral("tray-sni-host"));
}
