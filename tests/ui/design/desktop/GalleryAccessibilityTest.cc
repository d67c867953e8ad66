#include "support/RequiredPrograms.h"

#include <QCoreApplication>
#include <QEventLoop>

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusReply>
#include <QDBusVariant>
#include <QDeadlineTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <gtest/gtest.h>

#include <functional>
#include <optional>

// The gallery program's controls as a screen reader sees them: read over the desktop's accessibility
// bus (AT-SPI's D-Bus protocol) from another process, under the session's X server.

namespace {

struct ObjectRef {
    QString service;
    QDBusObjectPath path;
};

QDBusArgument& operator<<(QDBusArgument& a, const ObjectRef& r) {
    a.beginStructure();
    a << r.service << r.path;
    a.endStructure();
    return a;
}
const QDBusArgument& operator>>(const QDBusArgument& a, ObjectRef& r) {
    a.beginStructure();
    a >> r.service >> r.path;
    a.endStructure();
    return a;
}

} // namespace

Q_DECLARE_METATYPE(ObjectRef)
Q_DECLARE_METATYPE(QList<ObjectRef>)

namespace {

const QString accessibleIface = QStringLiteral("org.a11y.atspi.Accessible");

bool waitFor(const std::function<bool()>& condition, int ms) {
    QDeadlineTimer deadline(ms);
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

class Atspi {
public:
    explicit Atspi(QDBusConnection bus) : bus_(std::move(bus)) {}

    QDBusMessage call(const ObjectRef& o, const QString& iface, const QString& method,
                      const QVariantList& args = {}) {
        QDBusMessage m = QDBusMessage::createMethodCall(o.service, o.path.path(), iface, method);
        m.setArguments(args);
        return bus_.call(m, QDBus::Block, 5000);
    }
    QVariant property(const ObjectRef& o, const QString& iface, const QString& name) {
        const QDBusMessage reply =
            call(o, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"), {iface, name});
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
            return {};
        return reply.arguments().constFirst().value<QDBusVariant>().variant();
    }
    QList<ObjectRef> children(const ObjectRef& o) {
        const QDBusMessage reply = call(o, accessibleIface, QStringLiteral("GetChildren"));
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
            return {};
        return qdbus_cast<QList<ObjectRef>>(reply.arguments().constFirst());
    }
    QString roleName(const ObjectRef& o) {
        const QDBusMessage reply = call(o, accessibleIface, QStringLiteral("GetRoleName"));
        return reply.arguments().value(0).toString();
    }
    QString name(const ObjectRef& o) {
        return property(o, accessibleIface, QStringLiteral("Name")).toString();
    }

    // Depth first below `root`, the first element with this name.
    std::optional<ObjectRef> find(const ObjectRef& root, const QString& wanted, int depth = 0) {
        if (depth > 12)
            return std::nullopt;
        for (const ObjectRef& child : children(root)) {
            if (name(child) == wanted)
                return child;
            if (auto found = find(child, wanted, depth + 1))
                return found;
        }
        return std::nullopt;
    }

private:
    QDBusConnection bus_;
};

// Why the test desktop cannot be used here (a component is not installed), or none.
std::optional<QString> missingComponent() {
    return RequiredPrograms::missing(
        {QStringLiteral("Xvfb"), QStringLiteral("/usr/libexec/at-spi-bus-launcher")});
}

TEST(GalleryAccessibility, RolesValuesAndAPressThatTogglesTheSwitch) {
    if (const auto missing = missingComponent())
        GTEST_SKIP() << missing->toStdString();
    // The test desktop's display (tests/run-in-session.sh starts it).
    const QString display = qEnvironmentVariable("PONDREL_TEST_DISPLAY", qEnvironmentVariable("DISPLAY"));
    ASSERT_FALSE(display.isEmpty()) << "no test desktop: run the tests through tests/run-in-session.sh";
    qDBusRegisterMetaType<ObjectRef>();
    qDBusRegisterMetaType<QList<ObjectRef>>();

    // The accessibility bus of this session.
    QDBusMessage getAddress =
        QDBusMessage::createMethodCall(QStringLiteral("org.a11y.Bus"), QStringLiteral("/org/a11y/bus"),
                                       QStringLiteral("org.a11y.Bus"), QStringLiteral("GetAddress"));
    const QDBusMessage address = QDBusConnection::sessionBus().call(getAddress, QDBus::Block, 10000);
    ASSERT_EQ(address.type(), QDBusMessage::ReplyMessage) << address.errorMessage().toStdString();
    QDBusConnection a11y = QDBusConnection::connectToBus(address.arguments().value(0).toString(),
                                                         QStringLiteral("velmor.gallery.a11y"));
    ASSERT_TRUE(a11y.isConnected());
    Atspi atspi(a11y);

    QProcess gallery;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), display);
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    env.insert(QStringLiteral("ASAN_OPTIONS"), QStringLiteral("detect_leaks=0"));
    env.insert(QStringLiteral("QT_LINUX_ACCESSIBILITY_ALWAYS_ON"), QStringLiteral("1"));
    gallery.setProcessEnvironment(env);
    gallery.setProcessChannelMode(QProcess::SeparateChannels);
    gallery.start(QStringLiteral(DESIGN_GALLERY_PATH), {});
    ASSERT_TRUE(gallery.waitForStarted(5000));
    ASSERT_TRUE(gallery.waitForReadyRead(15000)) << gallery.readAllStandardError().toStdString();
    ASSERT_EQ(gallery.readLine().trimmed(), QByteArray("ready"));

    // The gallery among the registry's applications, by its process id.
    const ObjectRef root{QStringLiteral("org.a11y.atspi.Registry"),
                         QDBusObjectPath("/org/a11y/atspi/accessible/root")};
    std::optional<ObjectRef> app;
    ASSERT_TRUE(waitFor(
        [&] {
            for (const ObjectRef& candidate : atspi.children(root)) {
                const QDBusReply<uint> pid = a11y.interface()->servicePid(candidate.service);
                if (pid.isValid() && qint64(pid.value()) == gallery.processId())
                    app = candidate;
            }
            return app.has_value();
        },
        10000))
        << "the gallery never appeared on the accessibility bus";

    std::optional<ObjectRef> toggle, dropdown;
    ASSERT_TRUE(waitFor(
        [&] {
            toggle = atspi.find(*app, QStringLiteral("Show the glyph"));
            dropdown = atspi.find(*app, QStringLiteral("Recap cadence"));
            return toggle && dropdown;
        },
        10000));
    EXPECT_EQ(atspi.roleName(*toggle), QStringLiteral("check box"));
    EXPECT_EQ(atspi.roleName(*dropdown), QStringLiteral("combo box"));
    const QString valueIface = QStringLiteral("org.a11y.atspi.Value");
    EXPECT_DOUBLE_EQ(atspi.property(*toggle, valueIface, QStringLiteral("CurrentValue")).toDouble(), 0.0);

    // Press, by the action's name, as a screen reader's user would.
    const QString actionIface = QStringLiteral("org.a11y.atspi.Action");
    const int actions = atspi.property(*toggle, actionIface, QStringLiteral("NActions")).toInt();
    int press = -1;
    for (int i = 0; i < actions; ++i) {
        const QDBusMessage n = atspi.call(*toggle, actionIface, QStringLiteral("GetName"), {i});
        if (n.arguments().value(0).toString().compare(QStringLiteral("press"), Qt::CaseInsensitive) == 0)
            press = i;
    }
    ASSERT_GE(press, 0) << actions << " actions, none named press";
    const QDBusMessage done = atspi.call(*toggle, actionIface, QStringLiteral("DoAction"), {press});
    ASSERT_EQ(done.type(), QDBusMessage::ReplyMessage) << done.errorMessage().toStdString();
    ASSERT_TRUE(gallery.waitForReadyRead(5000));
    EXPECT_EQ(gallery.readLine().trimmed(), QByteArray("switch 1"));
    EXPECT_TRUE(waitFor(
        [&] { return atspi.property(*toggle, valueIface, QStringLiteral("CurrentValue")).toDouble() == 1.0; },
        3000));

    gallery.closeWriteChannel();
    if (!gallery.waitForFinished(5000)) {
        gallery.kill();
        gallery.waitForFinished(2000);
    }
    QDBusConnection::disconnectFromBus(QStringLiteral("velmor.gallery.a11y"));
}

} // namespace
