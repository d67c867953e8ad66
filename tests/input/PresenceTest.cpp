#include "XDesktop.h"

#include "Platform/input/DisplaySession.h"
#include "Platform/presence/Presence.h"
#include "support/PrivateSessionBus.h"

#include <QDBusConnection>
#include <QThread>
#include <gtest/gtest.h>

namespace {

TEST(Presence, IdleTimeFollowsRealInput) {
    XDesktop desktop;
    REQUIRE_X(desktop);
    DisplaySession::setWaylandForTesting(false);
    auto presence = makeLinuxPresence();
    desktop.moveTo(300, 300);
    desktop.moveTo(301, 301);
    auto justNow = presence->idleSeconds();
    ASSERT_TRUE(justNow);
    EXPECT_LT(*justNow, 0.2);
    QThread::msleep(500);
    auto later = presence->idleSeconds();
    ASSERT_TRUE(later);
    EXPECT_GE(*later, 0.4);
    EXPECT_LT(*later, 5.0);
    DisplaySession::setWaylandForTesting(std::nullopt);
}

TEST(Presence, LockStateComesFromTheInjectedSource) {
    bool locked = true;
    auto presence = makeLinuxPresence([&] { return locked; }, ":4242");
    EXPECT_TRUE(presence->screenLocked());
    locked = false;
    EXPECT_FALSE(presence->screenLocked());
    EXPECT_FALSE(makeLinuxPresence()->screenLocked()) << "no lock source: unlocked";
    EXPECT_FALSE(presence->idleSeconds()) << "no X server: unknown";
}

// Mutter's idle monitor on a private bus.
class FakeIdleMonitor : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.gnome.Mutter.IdleMonitor")
public:
    explicit FakeIdleMonitor(const QString& address) : bus_(QDBusConnection::connectToBus(address, "fake-idle")) {
        bus_.registerObject("/org/gnome/Mutter/IdleMonitor/Core", this, QDBusConnection::ExportAllSlots);
        bus_.registerService("org.gnome.Mutter.IdleMonitor");
    }
    ~FakeIdleMonitor() override { QDBusConnection::disconnectFromBus("fake-idle"); }
public slots:
    qulonglong GetIdletime() { return 2500; }

private:
    QDBusConnection bus_;
};

TEST(Presence, OnWaylandTheIdleMonitorAnswersElseUnknown) {
    PrivateSessionBus bus;
    ASSERT_TRUE(bus.isRunning());
    DisplaySession::setWaylandForTesting(true);
    {
        auto presence = makeLinuxPresence({}, {}, bus.address());
        EXPECT_FALSE(presence->idleSeconds()) << "no idle service: unknown";
    }
    // The service answers from this thread's event loop: ask from another.
    FakeIdleMonitor monitor(bus.address());
    auto presence = makeLinuxPresence({}, {}, bus.address());
    std::optional<double> idle;
    std::unique_ptr<QThread> asker(QThread::create([&] { idle = presence->idleSeconds(); }));
    asker->start();
    waitUntil([&] { return asker->isFinished(); }, 3000);
    asker->wait();
    ASSERT_TRUE(idle);
    EXPECT_DOUBLE_EQ(*idle, 2.5);
    DisplaySession::setWaylandForTesting(std::nullopt);
}

} // namespace

#include "PresenceTest.moc"
