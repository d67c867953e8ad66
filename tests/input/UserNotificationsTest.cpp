#include "XDesktop.h"

#include "Platform/notifications/UserNotifications.h"
#include "support/PrivateSessionBus.h"
#include "support/SessionDunst.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QProcess>
#include <QStandardPaths>
#include <QDBusConnectionInterface>
#include <gtest/gtest.h>

#include <vector>

namespace {

using Status = UserNotifications::AuthorizationStatus;

// A notification server on a private bus: records every Notify, answers with ids of its own, and can
// advertise any capabilities or never answer at all.
class FakeNotificationServer : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
public:
    struct Call {
        QString appName;
        uint replacesId;
        QString summary, body;
        QStringList actions;
        QVariantMap hints;
        uint id;
    };

    enum class Hang { Never, OnCapabilities, OnNotify };

    FakeNotificationServer(const QString& address, QStringList caps, Hang hang = Hang::Never)
        : bus_(QDBusConnection::connectToBus(address, "fake-notification-server")), caps_(std::move(caps)),
          hang_(hang) {
        bus_.registerObject("/org/freedesktop/Notifications", this, QDBusConnection::ExportAllSlots);
        registered = bus_.registerService("org.freedesktop.Notifications");
    }
    ~FakeNotificationServer() override { QDBusConnection::disconnectFromBus("fake-notification-server"); }

    void emitSignal(const QString& name, const QVariantList& args) {
        auto signal = QDBusMessage::createSignal("/org/freedesktop/Notifications",
                                                 "org.freedesktop.Notifications", name);
        signal.setArguments(args);
        bus_.send(signal);
    }

    bool registered = false;
    int hungNotifies = 0;
    std::vector<Call> calls;
    int capabilityQueries = 0;

public slots:
    QStringList GetCapabilities(const QDBusMessage& message) {
        ++capabilityQueries;
        if (hang_ == Hang::OnCapabilities)
            message.setDelayedReply(true); // and never answered
        return caps_;
    }
    uint Notify(const QString& appName, uint replacesId, const QString&, const QString& summary,
                const QString& body, const QStringList& actions, const QVariantMap& hints, int,
                const QDBusMessage& message) {
        if (hang_ == Hang::OnNotify) {
            message.setDelayedReply(true);
            ++hungNotifies;
            return 0;
        }
        const uint id = replacesId != 0 ? replacesId : nextId_++;
        calls.push_back({appName, replacesId, summary, body, actions, hints, id});
        return id;
    }

private:
    QDBusConnection bus_;
    QStringList caps_;
    Hang hang_;
    uint nextId_ = 41;
};

struct Outcome {
    bool done = false;
    std::optional<QString> error;
};

void add(UserNotifications& notifications, UserNotifications::Request request, Outcome& outcome) {
    notifications.add(request, [&outcome](std::optional<QString> error) {
        outcome.done = true;
        outcome.error = error;
    });
}

TEST(FreedesktopNotifications, NotifyCarriesTheRequestAndReplacesWhileShown) {
    PrivateSessionBus bus;
    ASSERT_TRUE(bus.isRunning());
    FakeNotificationServer server(bus.address(), {"actions", "body", "body-markup"});
    ASSERT_TRUE(server.registered);
    QGuiApplication::setDesktopFileName("com.quorrin.velmorith");
    auto notifications = makeFreedesktopNotifications(bus.address());
    std::vector<QVariantMap> taps;
    notifications->setTapHandler([&](const QVariantMap& info) { taps.push_back(info); });

    Outcome first;
    add(*notifications, {"recap-1", "Your week", "Tom & Jerry <b>wrote</b> 5 > 3", {{"kind", "weekly"}}},
        first);
    ASSERT_TRUE(waitUntil([&] { return first.done; }));
    EXPECT_FALSE(first.error);
    ASSERT_EQ(server.calls.size(), 1u);
    const auto call = server.calls[0];
    EXPECT_EQ(call.replacesId, 0u);
    EXPECT_EQ(call.summary, "Your week");
    EXPECT_EQ(call.body, "Tom &amp; Jerry &lt;b&gt;wrote&lt;/b&gt; 5 &gt; 3");
    EXPECT_EQ(call.actions, (QStringList{"default", "Open"}));
    EXPECT_EQ(call.hints.value("suppress-sound"), QVariant(true));
    EXPECT_EQ(call.hints.value("desktop-entry"), QVariant("com.quorrin.velmorith"));
    EXPECT_EQ(call.appName, QCoreApplication::applicationName());

    // The same identifier again replaces what is shown; another identifier is a new one.
    Outcome again, other;
    add(*notifications, {"recap-1", "Your week", "updated", {{"kind", "weekly2"}}}, again);
    add(*notifications, {"recap-2", "Today", "5 prompts", {{"kind", "daily"}}}, other);
    ASSERT_TRUE(waitUntil([&] { return again.done && other.done; }));
    ASSERT_EQ(server.calls.size(), 3u);
    EXPECT_EQ(server.calls[1].replacesId, call.id);
    EXPECT_EQ(server.calls[2].replacesId, 0u);

    // A tap on the default action hands over the latest user info of that notification; other
    // actions and unknown ids are no taps.
    server.emitSignal("ActionInvoked", {call.id, QString("default")});
    server.emitSignal("ActionInvoked", {call.id, QString("dismiss")});
    server.emitSignal("ActionInvoked", {uint(999), QString("default")});
    server.emitSignal("ActionInvoked", {server.calls[2].id, QString("default")});
    ASSERT_TRUE(waitUntil([&] { return taps.size() == 2; }));
    settle(50);
    ASSERT_EQ(taps.size(), 2u);
    EXPECT_EQ(taps[0].value("kind"), "weekly2");
    EXPECT_EQ(taps[1].value("kind"), "daily");

    // Once closed, the identifier is forgotten: the next post is a new notification.
    server.emitSignal("NotificationClosed", {call.id, uint(2)});
    settle(50);
    Outcome afterClose;
    add(*notifications, {"recap-1", "Your week", "again", {}}, afterClose);
    ASSERT_TRUE(waitUntil([&] { return afterClose.done; }));
    EXPECT_EQ(server.calls.back().replacesId, 0u);
    server.emitSignal("ActionInvoked", {call.id, QString("default")});
    settle(50);
    EXPECT_EQ(taps.size(), 2u);
    EXPECT_EQ(server.capabilityQueries, 1) << "capabilities are asked once";
    QGuiApplication::setDesktopFileName({});
}

TEST(FreedesktopNotifications, PlainServersGetPlainBodiesAndNoActionTheyCannotShow) {
    PrivateSessionBus bus;
    ASSERT_TRUE(bus.isRunning());
    FakeNotificationServer server(bus.address(), {"body"});
    auto notifications = makeFreedesktopNotifications(bus.address());
    Outcome outcome;
    add(*notifications, {"n", "A & B", "1 < 2 & 3", {}}, outcome);
    ASSERT_TRUE(waitUntil([&] { return outcome.done; }));
    ASSERT_EQ(server.calls.size(), 1u);
    EXPECT_EQ(server.calls[0].body, "1 < 2 & 3");
    EXPECT_EQ(server.calls[0].summary, "A & B");
    EXPECT_TRUE(server.calls[0].actions.isEmpty());
    EXPECT_FALSE(server.calls[0].hints.contains("desktop-entry")) << "no desktop file name was set";
}

TEST(FreedesktopNotifications, AServerThatAnswersIsAuthorisedWithAlerts) {
    PrivateSessionBus bus;
    ASSERT_TRUE(bus.isRunning());
    FakeNotificationServer server(bus.address(), {"body"});
    auto notifications = makeFreedesktopNotifications(bus.address());
    std::optional<UserNotifications::Settings> settings;
    std::optional<bool> granted;
    notifications->getSettings([&](UserNotifications::Settings s) { settings = s; });
    notifications->requestAuthorization([&](bool g, std::optional<QString> error) {
        granted = g;
        EXPECT_FALSE(error);
    });
    ASSERT_TRUE(waitUntil([&] { return settings && granted; }));
    EXPECT_EQ(settings->authorizationStatus, Status::Authorized);
    EXPECT_TRUE(settings->alertsEnabled);
    EXPECT_TRUE(*granted);
}

TEST(FreedesktopNotifications, NoServerOrNoBusIsDeniedAtOnceWithAnError) {
    PrivateSessionBus bus;
    ASSERT_TRUE(bus.isRunning());
    for (const QString& address : {bus.address(), QString("unix:path=/nonexistent/pondrel-bus")}) {
        auto notifications = makeFreedesktopNotifications(address);
        QElapsedTimer timer;
        timer.start();
        Outcome outcome;
        std::optional<UserNotifications::Settings> settings;
        std::optional<bool> granted;
        add(*notifications, {"n", "t", "b", {}}, outcome);
        notifications->getSettings([&](UserNotifications::Settings s) { settings = s; });
        notifications->requestAuthorization([&](bool g, std::optional<QString>) { granted = g; });
        ASSERT_TRUE(waitUntil([&] { return outcome.done && settings && granted; }, 3000))
            << address.toStdString();
        EXPECT_LT(timer.elapsed(), 1000) << "an absent server answers at once";
        EXPECT_TRUE(outcome.error);
        EXPECT_EQ(settings->authorizationStatus, Status::Denied);
        EXPECT_FALSE(settings->alertsEnabled);
        EXPECT_FALSE(*granted);
    }
}

TEST(FreedesktopNotifications, AHungServerEndsTheCompletionsWithinTheirBound) {
    using Hang = FakeNotificationServer::Hang;
    struct Case {
        const char* name;
        Hang hang;
        qint64 atLeastMs, atMostMs;
    };
    const Case cases[] = {{"capabilities", Hang::OnCapabilities, 1500, 3500},
                          {"notify", Hang::OnNotify, 4500, 7000}};
    for (const auto& c : cases) {
        PrivateSessionBus bus;
        ASSERT_TRUE(bus.isRunning());
        FakeNotificationServer server(bus.address(), {"body"}, c.hang);
        auto notifications = makeFreedesktopNotifications(bus.address());
        QElapsedTimer timer;
        timer.start();
        Outcome outcome;
        add(*notifications, {"n", "t", "b", {}}, outcome);
        // The main thread goes on meanwhile: add() returned at once.
        EXPECT_LT(timer.elapsed(), 100) << c.name;
        ASSERT_TRUE(waitUntil([&] { return outcome.done; }, 8000)) << c.name;
        EXPECT_TRUE(outcome.error) << c.name;
        EXPECT_GE(timer.elapsed(), c.atLeastMs) << c.name;
        EXPECT_LT(timer.elapsed(), c.atMostMs) << c.name;
        EXPECT_TRUE(server.calls.empty()) << c.name;
    }
}

// The session's real notification daemon.
class Dunst : public ::testing::Test {
protected:
    void SetUp() override {
        REQUIRE_PROGRAMS(QStringLiteral("dunstctl"));
        if (!SessionDunst::readyAndCleared())
            GTEST_SKIP() << "no notification daemon runs in this session";
    }
};

TEST_F(Dunst, TheDefaultActionTapsWithTheUserInfoAndOneIdentifierShowsOnce) {
    auto notifications = makeFreedesktopNotifications();
    std::vector<QVariantMap> taps;
    notifications->setTapHandler([&](const QVariantMap& info) { taps.push_back(info); });
    Outcome first, second;
    add(*notifications, {"recap", "Your week", "Tom & Jerry <3", {{"notif_kind", "weekly_recap"}}}, first);
    ASSERT_TRUE(waitUntil([&] { return first.done; }, 6000));
    add(*notifications, {"recap", "Your week", "Tom & Jerry <3 (again)", {{"notif_kind", "weekly_recap"}}},
        second);
    ASSERT_TRUE(waitUntil([&] { return second.done; }, 6000));
    EXPECT_FALSE(first.error);
    EXPECT_FALSE(second.error);
    ASSERT_TRUE(waitUntil(
        [] {
            return SessionDunst::ctl({"count", "displayed"}) == "1";
        },
        3000))
        << "displayed: " << SessionDunst::ctl({"count", "displayed"}).toStdString()
        << " waiting: " << SessionDunst::ctl({"count", "waiting"}).toStdString();

    SessionDunst::ctl({"action", "0"});
    ASSERT_TRUE(waitUntil([&] { return !taps.empty(); }, 3000));
    EXPECT_EQ(taps[0].value("notif_kind"), "weekly_recap");
}

} // namespace

#include "UserNotificationsTest.moc"
