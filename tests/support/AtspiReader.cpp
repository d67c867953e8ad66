#include "AtspiReader.h"
#include "RequiredPrograms.h"

#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnectionInterface>
#include <QDBusMetaType>
#include <QDBusReply>
#include <QDBusVariant>
#include <QDeadlineTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QUuid>

#include <algorithm>
#include <functional>

QDBusArgument& operator<<(QDBusArgument& a, const AtspiObject& o) {
    a.beginStructure();
    a << o.service << o.path;
    a.endStructure();
    return a;
}
const QDBusArgument& operator>>(const QDBusArgument& a, AtspiObject& o) {
    a.beginStructure();
    a >> o.service >> o.path;
    a.endStructure();
    return a;
}

Q_DECLARE_METATYPE(AtspiObject)
Q_DECLARE_METATYPE(QList<AtspiObject>)

// Receives the "showing" state changes the applications send.
class AtspiShowWatch : public QObject {
    Q_OBJECT
public:
    QList<AtspiObject> shown;

public slots:
    void stateChanged(const QDBusMessage& message) {
        const QVariantList args = message.arguments();
        if (args.size() < 2 || args[0].toString() != QLatin1String("showing") || args[1].toInt() != 1)
            return;
        const AtspiObject object{message.service(), QDBusObjectPath(message.path())};
        if (std::none_of(shown.cbegin(), shown.cend(), [&](const AtspiObject& o) {
                return o.service == object.service && o.path == object.path;
            }))
            shown.append(object);
    }
};

namespace {

const QString accessibleInterface = QStringLiteral("org.a11y.atspi.Accessible");

bool waitFor(const std::function<bool()>& condition, int ms) {
    QDeadlineTimer deadline(ms);
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

} // namespace

AtspiReader::AtspiReader()
    : connectionName_(QStringLiteral("atspi-reader-") + QUuid::createUuid().toString(QUuid::Id128)) {
    qDBusRegisterMetaType<AtspiObject>();
    qDBusRegisterMetaType<QList<AtspiObject>>();
    QDBusMessage getAddress =
        QDBusMessage::createMethodCall(QStringLiteral("org.a11y.Bus"), QStringLiteral("/org/a11y/bus"),
                                       QStringLiteral("org.a11y.Bus"), QStringLiteral("GetAddress"));
    const QDBusMessage address = QDBusConnection::sessionBus().call(getAddress, QDBus::Block, 10000);
    if (address.type() != QDBusMessage::ReplyMessage) {
        error_ = QStringLiteral("no accessibility bus: ") + address.errorMessage();
        return;
    }
    QDBusConnection bus =
        QDBusConnection::connectToBus(address.arguments().value(0).toString(), connectionName_);
    if (!bus.isConnected()) {
        error_ = QStringLiteral("the accessibility bus refused the connection: ") + bus.lastError().message();
        return;
    }
    bus_ = bus;
}

AtspiReader::~AtspiReader() {
    if (bus_ && showWatch_) {
        bus_->disconnect(QString(), QString(), QStringLiteral("org.a11y.atspi.Event.Object"),
                         QStringLiteral("StateChanged"), showWatch_.get(), SLOT(stateChanged(QDBusMessage)));
        QDBusMessage deregister = QDBusMessage::createMethodCall(
            QStringLiteral("org.a11y.atspi.Registry"), QStringLiteral("/org/a11y/atspi/registry"),
            QStringLiteral("org.a11y.atspi.Registry"), QStringLiteral("DeregisterEvent"));
        deregister.setArguments({QStringLiteral("object:state-changed:showing")});
        bus_->call(deregister, QDBus::Block, 5000);
    }
    bus_.reset();
    QDBusConnection::disconnectFromBus(connectionName_);
}

bool AtspiReader::isConnected() const {
    return bus_ && bus_->isConnected();
}

QDBusMessage AtspiReader::call(const AtspiObject& o, const QString& interface, const QString& method,
                               const QVariantList& args) {
    if (!bus_)
        return {};
    QDBusMessage m = QDBusMessage::createMethodCall(o.service, o.path.path(), interface, method);
    m.setArguments(args);
    return bus_->call(m, QDBus::Block, 5000);
}

QVariant AtspiReader::property(const AtspiObject& o, const QString& interface, const QString& name) {
    const QDBusMessage reply =
        call(o, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"), {interface, name});
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return {};
    return reply.arguments().constFirst().value<QDBusVariant>().variant();
}

QList<AtspiObject> AtspiReader::children(const AtspiObject& o) {
    const QDBusMessage reply = call(o, accessibleInterface, QStringLiteral("GetChildren"));
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return {};
    return qdbus_cast<QList<AtspiObject>>(reply.arguments().constFirst());
}

std::optional<AtspiObject> AtspiReader::parent(const AtspiObject& o) {
    const QDBusMessage reply = call(o, QStringLiteral("org.freedesktop.DBus.Properties"),
                                    QStringLiteral("Get"), {accessibleInterface, QStringLiteral("Parent")});
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return std::nullopt;
    const QDBusArgument argument =
        reply.arguments().constFirst().value<QDBusVariant>().variant().value<QDBusArgument>();
    AtspiObject parent;
    argument >> parent;
    if (parent.path.path().isEmpty() || parent.path.path() == QLatin1String("/org/a11y/atspi/null"))
        return std::nullopt;
    return parent;
}

QString AtspiReader::roleName(const AtspiObject& o) {
    return call(o, accessibleInterface, QStringLiteral("GetRoleName")).arguments().value(0).toString();
}

QString AtspiReader::name(const AtspiObject& o) {
    return property(o, accessibleInterface, QStringLiteral("Name")).toString();
}

QString AtspiReader::text(const AtspiObject& o) {
    const QDBusMessage reply =
        call(o, QStringLiteral("org.a11y.atspi.Text"), QStringLiteral("GetText"), {0, -1});
    if (reply.type() != QDBusMessage::ReplyMessage)
        return {};
    return reply.arguments().value(0).toString();
}

void AtspiReader::watchShowing() {
    if (!bus_ || showWatch_)
        return;
    showWatch_ = std::make_unique<AtspiShowWatch>();
    bus_->connect(QString(), QString(), QStringLiteral("org.a11y.atspi.Event.Object"),
                  QStringLiteral("StateChanged"), showWatch_.get(), SLOT(stateChanged(QDBusMessage)));
    QDBusMessage registration = QDBusMessage::createMethodCall(
        QStringLiteral("org.a11y.atspi.Registry"), QStringLiteral("/org/a11y/atspi/registry"),
        QStringLiteral("org.a11y.atspi.Registry"), QStringLiteral("RegisterEvent"));
    registration.setArguments({QStringLiteral("object:state-changed:showing"), QStringList(), QString()});
    bus_->call(registration, QDBus::Block, 5000);
}

QList<AtspiObject> AtspiReader::shownSinceWatching() {
    QCoreApplication::processEvents();
    return showWatch_ ? showWatch_->shown : QList<AtspiObject>();
}

std::optional<AtspiObject> AtspiReader::application(qint64 pid, int timeoutMs) {
    if (!bus_)
        return std::nullopt;
    const AtspiObject root{QStringLiteral("org.a11y.atspi.Registry"),
                           QDBusObjectPath("/org/a11y/atspi/accessible/root")};
    std::optional<AtspiObject> app;
    waitFor(
        [&] {
            for (const AtspiObject& candidate : children(root)) {
                const QDBusReply<uint> owner = bus_->interface()->servicePid(candidate.service);
                if (owner.isValid() && qint64(owner.value()) == pid)
                    app = candidate;
            }
            return app.has_value();
        },
        timeoutMs);
    return app;
}

std::optional<AtspiObject> AtspiReader::findNow(const AtspiObject& root, const QString& wanted, int depth,
                                                int maxDepth) {
    if (depth > maxDepth)
        return std::nullopt;
    for (const AtspiObject& child : children(root)) {
        if (name(child) == wanted)
            return child;
        if (auto found = findNow(child, wanted, depth + 1, maxDepth))
            return found;
    }
    return std::nullopt;
}

std::optional<AtspiObject> AtspiReader::find(const AtspiObject& root, const QString& wanted, int timeoutMs,
                                             int maxDepth) {
    std::optional<AtspiObject> found;
    waitFor(
        [&] {
            found = findNow(root, wanted, 0, maxDepth);
            return found.has_value();
        },
        timeoutMs);
    return found;
}

quint64 AtspiReader::states(const AtspiObject& o) {
    const QDBusMessage reply =
        call(o, QStringLiteral("org.a11y.atspi.Accessible"), QStringLiteral("GetState"));
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return 0;
    const QList<uint> words = qdbus_cast<QList<uint>>(reply.arguments().constFirst());
    quint64 mask = 0;
    for (int i = 0; i < std::min<qsizetype>(words.size(), 2); ++i)
        mask |= quint64(words[i]) << (32 * i);
    return mask;
}

std::optional<QRect> AtspiReader::extents(const AtspiObject& o) {
    const QDBusMessage reply =
        call(o, QStringLiteral("org.a11y.atspi.Component"), QStringLiteral("GetExtents"), {uint(0)});
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return std::nullopt;
    const QDBusArgument argument = reply.arguments().constFirst().value<QDBusArgument>();
    int x = 0, y = 0, width = 0, height = 0;
    argument.beginStructure();
    argument >> x >> y >> width >> height;
    argument.endStructure();
    return QRect(x, y, width, height);
}

bool AtspiReader::doAction(const AtspiObject& o, const QString& actionName) {
    const QString actionInterface = QStringLiteral("org.a11y.atspi.Action");
    const int actions = property(o, actionInterface, QStringLiteral("NActions")).toInt();
    for (int i = 0; i < actions; ++i) {
        const QDBusMessage n = call(o, actionInterface, QStringLiteral("GetName"), {i});
        if (n.arguments().value(0).toString().compare(actionName, Qt::CaseInsensitive) != 0)
            continue;
        const QDBusMessage done = call(o, actionInterface, QStringLiteral("DoAction"), {i});
        return done.type() == QDBusMessage::ReplyMessage;
    }
    return false;
}

QString testDisplay() {
    return qEnvironmentVariable("PONDREL_TEST_DISPLAY");
}

QProcessEnvironment testDesktopEnvironment() {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), testDisplay());
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    env.insert(QStringLiteral("ASAN_OPTIONS"), QStringLiteral("detect_leaks=0"));
    env.insert(QStringLiteral("QT_LINUX_ACCESSIBILITY_ALWAYS_ON"), QStringLiteral("1"));
    return env;
}

QImage testScreen(const QRect& area) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DISPLAY"), testDisplay());
    QStringList arguments{QStringLiteral("-window"), QStringLiteral("root")};
    if (!area.isEmpty())
        arguments
            << QStringLiteral("-crop")
            << QStringLiteral("%1x%2+%3+%4").arg(area.width()).arg(area.height()).arg(area.x()).arg(area.y());
    arguments << QStringLiteral("png:-");
    QProcess grab;
    grab.setProcessEnvironment(environment);
    grab.start(QStringLiteral("import"), arguments);
    if (!grab.waitForFinished(20000)) {
        grab.kill();
        grab.waitForFinished();
        return {};
    }
    return QImage::fromData(grab.readAllStandardOutput(), "PNG").convertToFormat(QImage::Format_ARGB32);
}

std::optional<QString> missingTestDesktop() {
    if (auto missing = RequiredPrograms::missing(
            {QStringLiteral("Xvfb"), QStringLiteral("/usr/libexec/at-spi-bus-launcher")}))
        return missing;
    if (testDisplay().isEmpty())
        return QStringLiteral("no test desktop: run the tests through tests/run-in-session.sh");
    return std::nullopt;
}

#include "AtspiReader.moc"
