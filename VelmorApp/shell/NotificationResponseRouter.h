#pragma once

#include "ShellRoutes.h"

#include <QUrl>
#include <QVariantMap>

#include <functional>

class UserNotifications;

// A tap on one of the application's notifications, decided by its user info: "recap_kind" opens
// that recap, else "action" opens the accessibility settings, the capture settings or installs the
// staged update. "notif_kind" is reported to the funnel first.
class NotificationResponseRouter {
public:
    struct Dependencies {
        ShellRoutes routes;
        std::function<void(const QString& kind)> notificationTapped; // Funnel::notificationTapped
        std::function<bool(const QUrl&)> openURL;                    // the workspace's open(url)
        std::function<std::function<void()>()> stagedInstall;        // the updater's staged install, if any
    };

    explicit NotificationResponseRouter(Dependencies dependencies);

    // Makes this router the taps' handler.
    void install(UserNotifications& notifications);
    void didReceive(const QVariantMap& userInfo) const;

private:
    Dependencies dependencies_;
};
