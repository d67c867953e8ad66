#pragma once

#include "Platform/updater/UpdateFeed.h"

#include <QSet>
#include <QString>

#include <functional>

// What the application answers and learns while the updater works. Called on the main thread.
class UpdateControllerDelegate {
public:
    virtual ~UpdateControllerDelegate() = default;
    virtual QSet<QString> allowedChannels() = 0;
    virtual void didFinishLoading(int itemCount) = 0;
    virtual void didFindValidUpdate(const UpdateItem& item) = 0;
    virtual void didNotFindUpdate() = 0;
    virtual void didAbort(const QString& reason) = 0;
    // A downloaded, verified update is staged to install at quit. `installNow` installs it and
    // restarts the application. True when the application takes over reminding the user.
    virtual bool willInstallUpdateOnQuit(const UpdateItem& item, std::function<void()> installNow) = 0;
};

// The software-update controller: checks a signed feed, downloads and verifies an eligible update,
// stages it and installs it at quit or on request. Used on the main thread.
class UpdateController {
public:
    virtual ~UpdateController() = default;
    // Starts the scheduled checks (the first one a minute after start, then daily).
    virtual void start(UpdateControllerDelegate* delegate) = 0;
    // A check the user asked for, answered with dialogs.
    virtual void checkForUpdates() = 0;
    virtual bool automaticallyDownloadsUpdates() const = 0;
    virtual void setAutomaticallyDownloadsUpdates(bool enabled) = 0;
    // The quit's last step: a staged update not installed yet is installed now (no restart), and a
    // restart asked for by installNow is started. Never throws.
    virtual void applicationWillTerminate() = 0;
};
