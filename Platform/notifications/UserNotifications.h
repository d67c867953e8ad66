#pragma once

#include <QString>
#include <QVariantMap>
#include <functional>
#include <memory>
#include <optional>

// User notifications delivered at once, without sound, with taps reported to one handler (the
// delegate). Every call is asynchronous: completions and taps arrive on the main thread, and a
// notification server that is absent or hung only makes them arrive with an error, later.
class UserNotifications {
public:
    enum class AuthorizationStatus { NotDetermined, Denied, Authorized, Provisional, Ephemeral };

    struct Settings {
        AuthorizationStatus authorizationStatus = AuthorizationStatus::Denied;
        bool alertsEnabled = false;
    };

    struct Request {
        QString identifier;
        QString title;
        QString body; // plain text
        QVariantMap userInfo;
    };

    using Completion = std::function<void(std::optional<QString> error)>;
    using SettingsCompletion = std::function<void(Settings)>;
    using AuthorizationCompletion = std::function<void(bool granted, std::optional<QString> error)>;
    using TapHandler = std::function<void(const QVariantMap& userInfo)>;

    virtual ~UserNotifications() = default;

    // Main thread.
    virtual void add(const Request& request, Completion completion = {}) = 0;
    virtual void getSettings(SettingsCompletion completion) = 0;
    virtual void requestAuthorization(AuthorizationCompletion completion) = 0;
    virtual void setTapHandler(TapHandler handler) = 0;

    // The process-wide instance: the freedesktop back end unless a test installed another.
    static UserNotifications& shared();
    static void setSharedForTesting(std::shared_ptr<UserNotifications> instance);
};

const char* toString(UserNotifications::AuthorizationStatus status);

// org.freedesktop.Notifications on the session bus, or on the bus at `busAddress`.
std::shared_ptr<UserNotifications> makeFreedesktopNotifications(const QString& busAddress = {});
