// Wake and screen-lock notices of the Linux workspace from a fake logind on a bus of the test's own.
#include "Platform/workspace/X11Workspace.h"
#include "support/PrivateSessionBus.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QElapsedTimer>
#include <QThread>
#include <gtest/gtest.h>

#include <atomic>

namespace {

const QString sessionPath = QStringLiteral("/org/freedesktop/login1/session/_31");

class FakeManager : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.login1.Manager")
public slots:
    QDBusObjectPath GetSessionByPID(uint) { return QDBusObjectPath(sessionPath); }
};

class FakeSession : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.login1.Session")
    Q_PROPERTY(bool LockedHint READ lockedHint)
public:
    std::atomic<bool> locked{true};
    bool lockedHint() const { return locked; }
};

// logind on its own thread, so the workspace's blocking calls from the main thread get answers.
class FakeLogind {
public:
    explicit FakeLogind(const QString& address) {
        thread_.start();
        manager_.moveToThread(&thread_);
        session_.moveToThread(&thread_);
        connection_ = std::make_unique<QDBusConnection>(
            QDBusConnection::connectToBus(address, QStringLiteral("fake-login1")));
        connection_->registerObject(QStringLiteral("/org/freedesktop/login1"), &manager_,
                                    QDBusConnection::ExportAllSlots);
        connection_->registerObject(sessionPath, &session_, QDBusConnection::ExportAllProperties);
        registered_ = connection_->registerService(QStringLiteral("org.freedesktop.login1"));
    }
    ~FakeLogind() {
        connection_->unregisterService(QStringLiteral("org.freedesktop.login1"));
        connection_.reset();
        QDBusConnection::disconnectFromBus(QStringLiteral("fake-login1"));
        thread_.quit();
        thread_.wait();
    }
    bool registered() const { return registered_; }
    void emitSignal(const QString& path, const QString& interface, const QString& name,
                    const QVariantList& args = {}) {
        QDBusMessage message = QDBusMessage::createSignal(path, interface, name);
        message.setArguments(args);
        connection_->send(message);
    }
    FakeSession& session() { return session_; }

private:
    QThread thread_;
    FakeManager manager_;
    FakeSession session_;
    std::unique_ptr<QDBusConnection> connection_;
    bool registered_ = false;
};

bool waitFor(const std::function<bool()>& done, int ms = 3000) {
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < ms) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(5);
    }
    return done();
}

TEST(WorkspaceLogindTest, WakeAndUnlockComeFromLogind) {
    PrivateSessionBus bus;
    ASSERT_TRUE(bus.isRunning());
    FakeLogind logind(bus.address());
    ASSERT_TRUE(logind.registered());

    X11Workspace::Options options;
    options.systemBusAddress = bus.address();
    options.sessionBusAddress = bus.address();
    options.watchFrontmost = false;
    X11Workspace workspace(options);
    EXPECT_TRUE(workspace.isScreenLocked()) << "LockedHint is read at start";

    int wakes = 0;
    std::vector<Workspace::Notice> lockNotices;
    workspace.addObserver(Workspace::Notice::didWake, [&](const auto&) { ++wakes; });
    workspace.addObserver(Workspace::Notice::screenDidUnlock,
                          [&](const auto&) { lockNotices.push_back(Workspace::Notice::screenDidUnlock); });
    workspace.addObserver(Workspace::Notice::screenDidLock,
                          [&](const auto&) { lockNotices.push_back(Workspace::Notice::screenDidLock); });

    const QString manager = QStringLiteral("org.freedesktop.login1.Manager");
    logind.emitSignal(QStringLiteral("/org/freedesktop/login1"), manager, QStringLiteral("PrepareForSleep"),
                      {true});
    logind.emitSignal(QStringLiteral("/org/freedesktop/login1"), manager, QStringLiteral("PrepareForSleep"),
                      {false});
    EXPECT_TRUE(waitFor([&] { return wakes == 1; }));
    waitFor([] { return false; }, 200);
    EXPECT_EQ(wakes, 1) << "going to sleep is no wake";

    const QString sessionInterface = QStringLiteral("org.freedesktop.login1.Session");
    logind.emitSignal(sessionPath, sessionInterface, QStringLiteral("Unlock"));
    EXPECT_TRUE(waitFor([&] { return !lockNotices.empty(); }));
    EXPECT_FALSE(workspace.isScreenLocked());
    // LockedHint changing to true is a lock, once, however it is told.
    logind.emitSignal(sessionPath, QStringLiteral("org.freedesktop.DBus.Properties"),
                      QStringLiteral("PropertiesChanged"),
                      {sessionInterface, QVariantMap{{QStringLiteral("LockedHint"), true}}, QStringList{}});
    logind.emitSignal(sessionPath, sessionInterface, QStringLiteral("Lock"));
    EXPECT_TRUE(waitFor([&] { return lockNotices.size() >= 2; }));
    waitFor([] { return false; }, 200);
    ASSERT_EQ(lockNotices.size(), 2u);
    EXPECT_EQ(lockNotices[0], Workspace::Notice::screenDidUnlock);
    EXPECT_EQ(lockNotices[1], Workspace::Notice::screenDidLock);
    EXPECT_TRUE(workspace.isScreenLocked());
}

} // namespace

#include "WorkspaceLogindTest.moc"
