// The recap scheduler woken by logind: a fake logind on a private system bus says the machine woke,
// and the Friday recap missed in sleep goes out.
#include "../store/StoreFixtures.h"
#include "Platform/foundation/UserDefaults.h"
#include "Platform/workspace/X11Workspace.h"
#include "recaps/RecapScheduler.h"
#include "support/PrivateSessionBus.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QElapsedTimer>
#include <QThread>
#include <gtest/gtest.h>

namespace {

const QString managerPath = QStringLiteral("/org/freedesktop/login1");
const QString managerInterface = QStringLiteral("org.freedesktop.login1.Manager");
const QString sessionPath = QStringLiteral("/org/freedesktop/login1/session/_1");

class Manager : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.login1.Manager")
public slots:
    QDBusObjectPath GetSessionByPID(uint) { return QDBusObjectPath(sessionPath); }
};

class Session : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.login1.Session")
    Q_PROPERTY(bool LockedHint READ lockedHint)
public:
    bool lockedHint() const { return false; }
};

// Answers on its own thread, so the workspace's calls from the main thread are not left waiting.
class Logind {
public:
    explicit Logind(const QString& address) {
        thread_.start();
        manager_.moveToThread(&thread_);
        session_.moveToThread(&thread_);
        connection_ =
            std::make_unique<QDBusConnection>(QDBusConnection::connectToBus(address, "recap-login1"));
        connection_->registerObject(managerPath, &manager_, QDBusConnection::ExportAllSlots);
        connection_->registerObject(sessionPath, &session_, QDBusConnection::ExportAllProperties);
        registered_ = connection_->registerService(QStringLiteral("org.freedesktop.login1"));
    }
    ~Logind() {
        connection_.reset();
        QDBusConnection::disconnectFromBus("recap-login1");
        thread_.quit();
        thread_.wait();
    }
    bool registered() const { return registered_; }
    void prepareForSleep(bool start) {
        QDBusMessage message = QDBusMessage::createSignal(managerPath, managerInterface, "PrepareForSleep");
        message.setArguments({start});
        connection_->send(message);
    }

private:
    QThread thread_;
    Manager manager_;
    Session session_;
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

class InertTimer : public RecapScheduler::Timer {};

TEST(RecapSchedulerWakeTest, MissedFridayIsCaughtUpWhenLogindSaysTheMachineWoke) {
    TempRoot root;
    StoreFixtures::ScopedTimeZone zone("America/New_York");
    PrivateSessionBus bus;
    ASSERT_TRUE(bus.isRunning());
    Logind logind(bus.address());
    ASSERT_TRUE(logind.registered());
    X11Workspace::Options options;
    options.systemBusAddress = bus.address();
    options.sessionBusAddress = bus.address();
    options.useX11 = false;
    options.watchFrontmost = false;
    Workspace::install(std::make_shared<X11Workspace>(options));

    UserDefaults defaults;
    defaults.set("recap.lastWeeklyFiredAt", QDateTime::fromString("2025-03-07T14:00:00Z", Qt::ISODate));
    defaults.set("recap.lastDailyFiredAt", QDateTime::fromString("2025-03-13T22:00:00Z", Qt::ISODate));
    std::vector<RecapScheduler::Notification> posts;
    RecapScheduler::Environment env;
    // Friday 11:00 in New York: the machine slept through 09:00, and no timer ran meanwhile.
    env.now = [] { return QDateTime::fromString("2025-03-14T15:00:00Z", Qt::ISODate); };
    env.oneShot = [](const QDateTime&, std::function<void()>) { return std::make_unique<InertTimer>(); };
    env.repeating = [](int, std::function<void()>) { return std::make_unique<InertTimer>(); };
    env.defaults = &defaults;
    env.countUnassistedPromptsToday = [] { return 9; };
    env.isPresent = [] { return true; };
    env.post = [&](const RecapScheduler::Notification& n, RecapScheduler::PostCompletion done) {
        posts.push_back(n);
        done(std::nullopt);
    };
    env.notificationShown = [](const QString&) {};
    env.requestAuthorizationIfNeeded = [](RecapScheduler::AuthorizationAnswer) {};
    {
        RecapScheduler scheduler(9, 18, env);
        scheduler.start();
        EXPECT_TRUE(posts.empty());
        logind.prepareForSleep(true);
        logind.prepareForSleep(false);
        ASSERT_TRUE(waitFor([&] { return !posts.empty(); }));
        waitFor([] { return false; }, 200);
        ASSERT_EQ(posts.size(), 1u);
        EXPECT_EQ(posts[0].userInfo.value("recap_kind"), "weekly");
        EXPECT_EQ(defaults.dateForKey("recap.lastWeeklyFiredAt"), env.now());
    }
    Workspace::install(nullptr);
}

} // namespace

#include "RecapSchedulerWakeTest.moc"
