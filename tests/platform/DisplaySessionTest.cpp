// Which display a session is: logind's word for the process when it has one, else Qt's platform.
#include "Platform/input/DisplaySession.h"
#include "support/PrivateSessionBus.h"

#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusObjectPath>
#include <QMap>
#include <QThread>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <vector>

namespace {

class FakeSession : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.login1.Session")
    Q_PROPERTY(QString Type READ type)
public:
    explicit FakeSession(QString type) : type_(std::move(type)) {}
    QString type() const { return type_; }

private:
    QString type_;
};

class FakeManager : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.login1.Manager")
public:
    QMap<uint, QString> sessionOfPid;
public slots:
    QDBusObjectPath GetSessionByPID(uint pid) {
        if (!sessionOfPid.contains(pid)) {
            sendErrorReply(QStringLiteral("org.freedesktop.login1.NoSessionForPID"),
                           QStringLiteral("PID does not belong to any known session"));
            return {};
        }
        return QDBusObjectPath(sessionOfPid.value(pid));
    }
};

// logind on its own thread, so that blocking calls from the test's thread get answers. Each pid it
// knows has a session of its own type.
class FakeLogind {
public:
    FakeLogind(const QString& address, const QMap<uint, QString>& typeOfPid) {
        thread_.start();
        manager_.moveToThread(&thread_);
        connection_ = std::make_unique<QDBusConnection>(
            QDBusConnection::connectToBus(address, QStringLiteral("fake-logind")));
        for (auto it = typeOfPid.cbegin(); it != typeOfPid.cend(); ++it) {
            const QString path = QStringLiteral("/org/freedesktop/login1/session/_3%1").arg(it.key());
            manager_.sessionOfPid.insert(it.key(), path);
            sessions_.push_back(std::make_unique<FakeSession>(it.value()));
            sessions_.back()->moveToThread(&thread_);
            connection_->registerObject(path, sessions_.back().get(), QDBusConnection::ExportAllProperties);
        }
        connection_->registerObject(QStringLiteral("/org/freedesktop/login1"), &manager_,
                                    QDBusConnection::ExportAllSlots);
        registered_ = connection_->registerService(QStringLiteral("org.freedesktop.login1"));
    }
    ~FakeLogind() {
        connection_->unregisterService(QStringLiteral("org.freedesktop.login1"));
        connection_.reset();
        QDBusConnection::disconnectFromBus(QStringLiteral("fake-logind"));
        thread_.quit();
        thread_.wait();
    }
    bool registered() const { return registered_; }

private:
    QThread thread_;
    FakeManager manager_;
    std::vector<std::unique_ptr<FakeSession>> sessions_;
    std::unique_ptr<QDBusConnection> connection_;
    bool registered_ = false;
};

constexpr uint waylandPid = 101, x11Pid = 102, ttyPid = 103, unknownPid = 104;

TEST(DisplaySessionTest, LogindDecidesWhenItKnowsTheSessionElseQtsPlatform) {
    PrivateSessionBus withLogind;
    PrivateSessionBus withoutLogind;
    ASSERT_TRUE(withLogind.isRunning());
    ASSERT_TRUE(withoutLogind.isRunning());
    FakeLogind logind(withLogind.address(), {{waylandPid, "wayland"}, {x11Pid, "x11"}, {ttyPid, "tty"}});
    ASSERT_TRUE(logind.registered());
    QTemporaryDir folder;
    const QString noBus = "unix:path=" + folder.path() + "/nobody-listens";

    const struct {
        const char* name;
        QString bus;
        uint pid;
        QString qtPlatform;
        bool wayland;
    } cases[] = {
        {"logind says wayland, Qt connected through XWayland", withLogind.address(), waylandPid, "xcb", true},
        {"logind says x11, whatever Qt says", withLogind.address(), x11Pid, "wayland", false},
        {"a tty session names no display: Qt on Wayland", withLogind.address(), ttyPid, "wayland-egl", true},
        {"a tty session names no display: Qt on X11", withLogind.address(), ttyPid, "xcb", false},
        {"no session for the process: Qt on Wayland", withLogind.address(), unknownPid, "wayland", true},
        {"no session for the process: Qt on X11", withLogind.address(), unknownPid, "xcb", false},
        {"no logind on the bus: Qt on Wayland", withoutLogind.address(), waylandPid, "wayland", true},
        {"no logind on the bus: Qt offscreen", withoutLogind.address(), waylandPid, "offscreen", false},
        {"no system bus: Qt on Wayland", noBus, waylandPid, "wayland", true},
        {"no system bus: Qt on X11", noBus, waylandPid, "xcb", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(DisplaySession::isWaylandFor(c.bus, c.pid, c.qtPlatform), c.wayland);
    }
}

} // namespace

#include "DisplaySessionTest.moc"
