// The capture watchdog's notifications through the session's real notification daemon (dunst).
#include "DesktopSupport.h"

#include "Platform/analytics/testing/RecordingAnalyticsClient.h"
#include "Platform/foundation/UserDefaults.h"
#include "Platform/notifications/UserNotifications.h"
#include "core/Analytics.h"
#include "core/Config.h"
#include "support/SessionDunst.h"
#include "support/TempRoot.h"
#include "telemetry/Funnel.h"
#include "transcript/CaptureWatchdog.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <gtest/gtest.h>

using namespace desktop;
using namespace std::chrono_literals;

namespace {

// The texts of one notification in dunst's history, by summary.
std::optional<QString> bodyInHistory(const QString& summary) {
    const QJsonObject history =
        QJsonDocument::fromJson(SessionDunst::ctl({QStringLiteral("history")}).toUtf8()).object();
    for (const QJsonValue& group : history.value(QStringLiteral("data")).toArray())
        for (const QJsonValue& entry : group.toArray()) {
            const QJsonObject n = entry.toObject();
            if (n.value(QStringLiteral("summary")).toObject().value(QStringLiteral("data")).toString() ==
                summary)
                return n.value(QStringLiteral("body")).toObject().value(QStringLiteral("data")).toString();
        }
    return std::nullopt;
}

TEST(CaptureWatchdogNotification, TheSilentCaptureNoticeReachesTheDaemonAndItsTapCarriesTheUserInfo) {
    REQUIRE_PROGRAMS(QStringLiteral("dunstctl"));
    if (!SessionDunst::readyAndCleared())
        GTEST_SKIP() << "no notification daemon runs in this session";

    TempRoot root;
    UserDefaults defaults;
    Config config{Config::Values::compiledDefaults()};
    Analytics analytics{std::make_shared<RecordingAnalyticsClient>(), config};
    const Funnel::Environment previousFunnel = Funnel::setEnvironment({&defaults, &analytics});
    auto notifications = makeFreedesktopNotifications();
    UserNotifications::setSharedForTesting(notifications);
    std::vector<QVariantMap> taps;
    notifications->setTapHandler([&](const QVariantMap& info) { taps.push_back(info); });

    const QDateTime start(QDate(2026, 2, 1), QTime(8, 0), Qt::UTC);
    defaults.set(Funnel::captureEnabledFiredKey, true);
    defaults.set(CaptureWatchdog::observationStartKey, start);
    CaptureWatchdog::Environment env;
    env.defaults = &defaults;
    env.consent = [] { return AnalyticsConsent::Snapshot{false, 1}; };
    env.trusted = [] { return true; };
    CaptureWatchdog watchdog(env); // posts through the shared notification layer
    watchdog.evaluateSilentCapture(start.addDays(5));

    ASSERT_TRUE(waitUntil(
        [] {
            return SessionDunst::ctl({QStringLiteral("count"), QStringLiteral("displayed")}) == "1";
        },
        5s))
        << "displayed: "
        << SessionDunst::ctl({QStringLiteral("count"), QStringLiteral("displayed")}).toStdString();
    SessionDunst::ctl({QStringLiteral("action"), QStringLiteral("0")});
    ASSERT_TRUE(waitUntil([&] { return !taps.empty(); }, 5s)) << "the tap never came back";
    EXPECT_EQ(taps[0].value(QStringLiteral("action")).toString(), QStringLiteral("open_capture_settings"));
    EXPECT_EQ(taps[0].value(QStringLiteral("notif_kind")).toString(), QStringLiteral("capture_silent"));

    SessionDunst::ctl({QStringLiteral("close-all")});
    std::optional<QString> body;
    waitUntil(
        [&] {
            return (body = bodyInHistory(QStringLiteral("Pondrel hasn't seen any prompts yet."))).has_value();
        },
        5s);
    EXPECT_EQ(body, QStringLiteral("Check that the AI apps you use are in Pondrel's capture list."));
    UserNotifications::setSharedForTesting(nullptr);
    Funnel::setEnvironment(previousFunnel);
}

} // namespace
