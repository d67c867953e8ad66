// A due recap through the session's real notification daemon (dunst): what it shows, and what a tap
// on its default action hands back.
#include "../store/StoreFixtures.h"
#include "Platform/foundation/UserDefaults.h"
#include "Platform/notifications/UserNotifications.h"
#include "recaps/RecapScheduler.h"
#include "support/RequiredPrograms.h"
#include "support/SessionDunst.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QThread>
#include <gtest/gtest.h>

namespace {

bool waitFor(const std::function<bool()>& done, int ms = 5000) {
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < ms) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(10);
    }
    return done();
}

// The timer the test fires by hand.
struct ManualTimer : RecapScheduler::Timer {
    explicit ManualTimer(std::function<void()>* slot) : slot_(slot) {}
    ~ManualTimer() override { *slot_ = nullptr; }
    std::function<void()>* slot_;
};

TEST(RecapNotificationTest, DueRecapReachesDunstAndItsDefaultActionTaps) {
    REQUIRE_PROGRAMS(QStringLiteral("dunstctl"));
    if (!SessionDunst::readyAndCleared())
        GTEST_SKIP() << "no notification daemon runs in this session";

    TempRoot root;
    StoreFixtures::ScopedTimeZone zone("America/New_York");
    std::vector<QVariantMap> taps;
    UserNotifications::shared().setTapHandler([&](const QVariantMap& info) { taps.push_back(info); });

    UserDefaults defaults;
    std::function<void()> dailyFire;
    RecapScheduler::Environment env;
    env.now = [] { return QDateTime::fromString("2025-03-11T22:00:00Z", Qt::ISODate); }; // Tuesday 18:00
    env.oneShot = [&](const QDateTime& at,
                      std::function<void()> fire) -> std::unique_ptr<RecapScheduler::Timer> {
        static std::function<void()> weekly;
        std::function<void()>* slot =
            at.toTimeZone(QTimeZone::systemTimeZone()).time().hour() == 18 ? &dailyFire : &weekly;
        *slot = std::move(fire);
        return std::make_unique<ManualTimer>(slot);
    };
    env.repeating = [](int, std::function<void()>) { return std::make_unique<RecapScheduler::Timer>(); };
    env.defaults = &defaults;
    env.countUnassistedPromptsToday = [] { return 7; };
    env.isPresent = [] { return true; };
    env.notificationShown = [](const QString&) {};
    env.requestAuthorizationIfNeeded = [](RecapScheduler::AuthorizationAnswer) {};
    env.observeWake = [](std::function<void()>) { return RecapScheduler::Unsubscribe([] {}); };
    env.observeUnlock = env.observeWake;
    const qsizetype offset = StoreFixtures::logSize();
    {
        RecapScheduler scheduler(9, 18, env);
        scheduler.start();
        ASSERT_TRUE(dailyFire);
        auto fire = dailyFire;
        fire();
        ASSERT_TRUE(waitFor([] {
            return SessionDunst::ctl({"count", "displayed"}) == "1";
        })) << "displayed: "
            << SessionDunst::ctl({"count", "displayed"}).toStdString();
        SessionDunst::ctl({"action", "0"});
        ASSERT_TRUE(waitFor([&] { return !taps.empty(); }));
    }
    EXPECT_EQ(taps[0].value("recap_kind"), "daily");
    EXPECT_EQ(taps[0].value("notif_kind"), "daily_recap");
    EXPECT_FALSE(StoreFixtures::logSince(offset).contains("notif post failed"));

    // Other programs of the session may show notifications too: ours is found by its summary.
    SessionDunst::ctl({"close-all"});
    QJsonObject shown;
    const auto findOurs = [&] {
        const QJsonArray entries =
            QJsonDocument::fromJson(SessionDunst::ctl({"history"}).toUtf8())["data"].toArray()[0].toArray();
        for (const QJsonValue& entry : entries)
            if (entry["summary"]["data"].toString() == "A quick look at today's thinking.") {
                shown = entry.toObject();
                return true;
            }
        return false;
    };
    ASSERT_TRUE(waitFor(findOurs)) << SessionDunst::ctl({"history"}).left(600).toStdString();
    EXPECT_EQ(shown.value("body").toObject().value("data").toString(),
              "7 prompts so far. Open Pondrel to read the day back.");
    UserNotifications::shared().setTapHandler({});
}

} // namespace
