#include "ShellRoutesRecorder.h"

#include "Platform/notifications/testing/FakeUserNotifications.h"
#include "core/Logger.h"
#include "shell/NotificationResponseRouter.h"
#include "support/TempRoot.h"

#include <QFile>
#include <gtest/gtest.h>

namespace {

QString logText() {
    QFile file(Logger::fileURL());
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

TEST(NotificationResponseRouter, EachTapEndsWhereItsUserInfoSays) {
    TempRoot root;
    ShellRoutesRecorder recorder;
    bool staged = true;
    NotificationResponseRouter router(
        {recorder.routes(), [&](const QString& kind) { recorder.events.append("funnel tapped " + kind); },
         [&](const QUrl& url) {
             recorder.events.append("open " + url.toString());
             return true;
         },
         [&]() -> std::function<void()> {
             if (!staged)
                 return nullptr;
             return [&] { recorder.events.append("install staged update"); };
         }});
    FakeUserNotifications notifications;
    router.install(notifications);

    const QString accessibility =
        "open x-apple.systempreferences:com.apple.preference.security?Privacy_Accessibility";
    const QStringList dailyRecap{"wire recap handlers", "show dailyRecap", "popover recap cleared"};
    struct Row {
        const char* name;
        QVariantMap userInfo;
        QStringList events;
        const char* logged = nullptr;
    } rows[] = {
        {"weekly recap",
         {{"recap_kind", "weekly"}, {"notif_kind", "weekly_recap"}},
         {"funnel tapped weekly_recap", "wire recap handlers", "show weekly", "popover recap cleared"}},
        {"daily recap", {{"recap_kind", "daily"}}, dailyRecap},
        {"first read",
         {{"recap_kind", "first_read"}, {"notif_kind", "first_read"}},
         QStringList{"funnel tapped first_read"} + dailyRecap},
        {"first ten", {{"recap_kind", "first_ten"}}, dailyRecap},
        {"an unknown recap: logged, and the action is not looked at",
         {{"recap_kind", "monthly"}, {"action", "open_accessibility"}},
         {},
         "notification tap: unknown recap_kind=monthly"},
        {"capture stalled",
         {{"action", "open_accessibility"}, {"notif_kind", "capture_stalled"}},
         {"funnel tapped capture_stalled", accessibility}},
        {"capture settings", {{"action", "open_capture_settings"}}, {"activate", "show settings"}},
        {"install the staged update",
         {{"action", "install_update"}},
         {"install staged update"},
         "Updater: installing staged update now (notification tap)"},
        {"no keys", {}, {}},
        {"values that are not text",
         {{"recap_kind", 7}, {"action", QStringList{"open_accessibility"}}, {"notif_kind", 1}},
         {}},
        {"an unknown action", {{"action", "format_disk"}}, {}},
    };
    for (const Row& row : rows) {
        recorder.events.clear();
        const qsizetype logStart = logText().size();
        notifications.tap(row.userInfo);
        EXPECT_EQ(recorder.events, row.events) << row.name;
        if (row.logged) {
            EXPECT_TRUE(logText().mid(logStart).contains(row.logged)) << row.name;
        }
    }

    staged = false;
    recorder.events.clear();
    const qsizetype logStart = logText().size();
    notifications.tap({{"action", "install_update"}});
    EXPECT_TRUE(recorder.events.isEmpty());
    EXPECT_TRUE(logText().mid(logStart).contains("Updater: install-now tapped but no staged update"));
}

} // namespace
