// The schedulers hear a wake from logind on a system bus of the test's own.
#include "Platform/foundation/WakeNotice.h"
#include "Platform/foundation/testing/ManualClock.h"
#include "Platform/workspace/X11Workspace.h"
#include "analysis/BackfillScheduler.h"
#include "analysis/Scheduler.h"
#include "analysis/SystemWake.h"
#include "store/StoreFixtures.h"
#include "support/Eventually.h"
#include "support/PrivateSessionBus.h"
#include "support/RequiredPrograms.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QThread>
#include <gtest/gtest.h>

namespace {

const QString loginPath = QStringLiteral("/org/freedesktop/login1");
const QString sessionPath = QStringLiteral("/org/freedesktop/login1/session/_1");

class FakeLoginManager : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.login1.Manager")
public slots:
    QDBusObjectPath GetSessionByPID(uint) { return QDBusObjectPath(sessionPath); }
};

class FakeLoginSession : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.login1.Session")
    Q_PROPERTY(bool LockedHint READ lockedHint)
public:
    bool lockedHint() const { return false; }
};

// org.freedesktop.login1 on a thread of its own, so the workspace's calls from the main thread get answers.
class FakeLogind {
public:
    explicit FakeLogind(const QString& address) {
        thread_.start();
        manager_.moveToThread(&thread_);
        session_.moveToThread(&thread_);
        connection_ =
            std::make_unique<QDBusConnection>(QDBusConnection::connectToBus(address, "wake-test-login1"));
        connection_->registerObject(loginPath, &manager_, QDBusConnection::ExportAllSlots);
        connection_->registerObject(sessionPath, &session_, QDBusConnection::ExportAllProperties);
        registered_ = connection_->registerService(QStringLiteral("org.freedesktop.login1"));
    }
    ~FakeLogind() {
        connection_->unregisterService(QStringLiteral("org.freedesktop.login1"));
        connection_.reset();
        QDBusConnection::disconnectFromBus(QStringLiteral("wake-test-login1"));
        thread_.quit();
        thread_.wait();
    }
    bool registered() const { return registered_; }
    void prepareForSleep(bool sleeping) {
        QDBusMessage signal = QDBusMessage::createSignal(
            loginPath, QStringLiteral("org.freedesktop.login1.Manager"), "PrepareForSleep");
        signal.setArguments({sleeping});
        connection_->send(signal);
    }

private:
    QThread thread_;
    FakeLoginManager manager_;
    FakeLoginSession session_;
    std::unique_ptr<QDBusConnection> connection_;
    bool registered_ = false;
};

TEST(WakeOnSystemBus, OneSuspendAndResumeGivesOneCatchUpAndOneBackfillTick) {
    TempRoot root;
    StoreFixtures::ScopedTimeZone zone{"America/New_York"};
    PrivateSessionBus bus;
    REQUIRE_PROGRAMS(QStringLiteral("dbus-daemon"));
    ASSERT_TRUE(bus.isRunning()) << "the private session bus did not start";
    FakeLogind logind(bus.address());
    ASSERT_TRUE(logind.registered());
    {
        // The workspace gives logind one second to answer before it falls back to its clock check: make
        // sure the fake answers at once even on a loaded machine.
        QDBusConnection probe =
            QDBusConnection::connectToBus(bus.address(), QStringLiteral("wake-test-probe"));
        const QDBusMessage ping = QDBusMessage::createMethodCall(
            QStringLiteral("org.freedesktop.login1"), loginPath, QStringLiteral("org.freedesktop.DBus.Peer"),
            QStringLiteral("Ping"));
        ASSERT_EQ(probe.call(ping, QDBus::Block, 10000).type(), QDBusMessage::ReplyMessage);
    }
    QDBusConnection::disconnectFromBus(QStringLiteral("wake-test-probe"));
    X11Workspace::Options options;
    options.systemBusAddress = bus.address();
    options.sessionBusAddress = bus.address();
    options.watchFrontmost = false;
    auto workspace = std::make_shared<X11Workspace>(options);
    WakeNotice wake;
    const SystemWakeRelay relay(workspace, wake);

    auto clock = std::make_shared<ManualClock>(
        QDateTime::fromString(StoreFixtures::localTs("2025-03-14 10:00"), Qt::ISODateWithMs));
    Database store(root.path() + "/store.db");
    store.setClockForTesting([clock] { return clock->now(); });
    store.open();
    store.insertPrompt(StoreFixtures::localTs("2025-03-14 09:00"), "com.openai.chat", "t", "t", "none");

    std::atomic<int> analyses{0};
    std::atomic<int> batches{0};
    Scheduler::Dependencies sd;
    sd.clock = clock;
    sd.wake = &wake;
    sd.store = &store;
    sd.analyze = [&](const QString&, GreetingHeadline::Mode) { ++analyses; };
    Scheduler scheduler(7, sd);
    BackfillScheduler::Dependencies bd;
    bd.clock = clock;
    bd.wake = &wake;
    bd.store = &store;
    bd.scoreBatch = [&](const QList<Database::PromptRow>&) {
        ++batches;
        return 0;
    };
    BackfillScheduler backfill(bd);
    scheduler.start();
    backfill.start();
    ASSERT_TRUE(eventually([&] { return analyses == 1; })) << "the start-up catch-up";

    const qsizetype logStart = StoreFixtures::logSize();
    clock->jumpTo(clock->now().addSecs(60)); // asleep for a minute: no timer ran
    logind.prepareForSleep(true);
    logind.prepareForSleep(false);
    ASSERT_TRUE(eventually([&] { return analyses == 2 && batches == 1; }));
    eventually([] { return false; }, 300);
    EXPECT_EQ(analyses, 2);
    EXPECT_EQ(batches, 1);
    const QString log = StoreFixtures::logSince(logStart);
    EXPECT_EQ(log.count("scheduler: system woke from sleep"), 1);
    EXPECT_TRUE(log.contains("scheduler: wake catch-up analysis for 2025-03-13")) << log.toStdString();
    EXPECT_EQ(log.count("backfill: system woke from sleep — running tick"), 1);
    EXPECT_TRUE(log.contains("backfill: tick — 1 unscored prompts queued"));
    scheduler.stop();
    backfill.stop();
    ASSERT_TRUE(eventually([&] { return !backfill.isTickInFlight(); }));
}

} // namespace

#include "WakeOnSystemBusTest.moc"
