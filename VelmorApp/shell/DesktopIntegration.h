#pragma once

#include "AppMenu.h"
#include "NotificationResponseRouter.h"
#include "ShellRoutes.h"
#include "UrlEventRouter.h"

#include "Platform/singleinstance/SingleInstance.h"

#include <QObject>
#include <QStringList>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class UserNotifications;

// The application's side of the desktop: the one-instance bus name with the desktop's requests
// (open these URLs, come forward), the URL handler, notification taps, the menu, the URL schemes'
// registration and the way back for the browser sign-in. A start that finds another instance hands
// its URLs over and ends.
class DesktopIntegration : public QObject {
public:
    struct Dependencies {
        ShellRoutes routes;
        std::function<void()> quit;
        std::function<void()> checkForUpdates;
        SingleInstance* instance = nullptr;         // SingleInstance::shared()
        UserNotifications* notifications = nullptr; // UserNotifications::shared()
        QString busName;                            // the bundle identifier
        std::chrono::milliseconds forwardTimeout = std::chrono::seconds(5);
        // The URL handler's collaborators; empty ones take the application's own.
        UrlEventRouter::Dependencies urls;
        NotificationResponseRouter::Dependencies taps;
        bool registerSchemes = true; // the desktop entry and the user's defaults, in the background
        QString program;             // what the desktop entry runs; the running program when empty
    };

    explicit DesktopIntegration(Dependencies dependencies, QObject* parent = nullptr);
    ~DesktopIntegration() override;

    // The URL arguments of a start (the program path and switches left out).
    static QStringList urlArguments(const QStringList& arguments);

    // Claims the bus name. Another instance holds it: hands it `arguments`' URLs (with none, asks it to
    // come forward) and answers the exit status, 0 when it answered within the time-out, else 1.
    // Otherwise (claimed, or no session bus: this one runs alone) installs the rest and answers none.
    std::optional<int> start(const QStringList& arguments);
    // After the launch's steps: this start's own URLs, once.
    void launchFinished();
    // At quit: the name goes back; the sign-in can no longer receive callbacks.
    void release();

    // Whether a browser sign-in's callback of this scheme would reach this process.
    bool canReceiveCallbacks(const QString& scheme) const;

    UrlEventRouter& urls() { return *urls_; }
    AppMenu& menu() { return *menu_; }
    const NotificationResponseRouter& taps() const { return *taps_; }

private:
    void reopen();
    UserNotifications& notifications() const;

    Dependencies dependencies_;
    SingleInstance& instance_;
    std::unique_ptr<UrlEventRouter> urls_;
    std::unique_ptr<NotificationResponseRouter> taps_;
    std::unique_ptr<AppMenu> menu_;
    QStringList launchURLs_;
    bool started_ = false;
};
