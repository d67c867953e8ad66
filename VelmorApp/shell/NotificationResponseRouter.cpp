#include "NotificationResponseRouter.h"

#include "Platform/notifications/UserNotifications.h"
#include "Platform/workspace/Workspace.h"
#include "core/Logger.h"

NotificationResponseRouter::NotificationResponseRouter(Dependencies dependencies)
    : dependencies_(std::move(dependencies)) {}

void NotificationResponseRouter::install(UserNotifications& notifications) {
    // The router outlives no one: the delegate that owns it also owns the handler's lifetime.
    notifications.setTapHandler([this](const QVariantMap& userInfo) { didReceive(userInfo); });
}

void NotificationResponseRouter::didReceive(const QVariantMap& userInfo) const {
    const auto string = [&userInfo](const char* key) -> std::optional<QString> {
        const QVariant value = userInfo.value(QLatin1String(key));
        if (value.typeId() != QMetaType::QString)
            return std::nullopt;
        return value.toString();
    };
    const ShellRoutes& routes = dependencies_.routes;

    if (const auto kind = string("notif_kind"); kind && dependencies_.notificationTapped)
        dependencies_.notificationTapped(*kind);

    if (const auto recap = string("recap_kind")) {
        if (*recap == QLatin1String("weekly"))
            routes.showRecap(ShellRoutes::Section::weekly);
        else if (*recap == QLatin1String("daily") || *recap == QLatin1String("first_read") ||
                 *recap == QLatin1String("first_ten"))
            routes.showRecap(ShellRoutes::Section::dailyRecap);
        else
            Logger::log(QStringLiteral("notification tap: unknown recap_kind=") + *recap);
        return;
    }

    const std::optional<QString> action = string("action");
    if (!action)
        return;
    if (*action == QLatin1String("open_accessibility")) {
        if (dependencies_.openURL)
            dependencies_.openURL(QUrl(Workspace::accessibilitySettingsURL));
    } else if (*action == QLatin1String("open_capture_settings")) {
        routes.activate();
        routes.show(ShellRoutes::Section::settings);
    } else if (*action == QLatin1String("install_update")) {
        const std::function<void()> install =
            dependencies_.stagedInstall ? dependencies_.stagedInstall() : nullptr;
        if (install) {
            Logger::log(QStringLiteral("Updater: installing staged update now (notification tap)"));
            install();
        } else {
            Logger::log(QStringLiteral("Updater: install-now tapped but no staged update"));
        }
    }
}
