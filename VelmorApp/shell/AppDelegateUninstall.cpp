// The shell's part of an uninstall: stopping what writes, and the quit that writes nothing more.
#include "AppDelegate.h"

#include "Platform/foundation/NotificationCenter.h"
#include "Platform/singleinstance/SingleInstance.h"
#include "core/Logger.h"
#include "shell/DesktopIntegration.h"
#include "store/Database.h"

#include <QFuture>

void AppDelegate::stopRuntimeForUninstall() {
    Logger::log(QStringLiteral("uninstall: stopping the capture runtime"));
    stopCaptureRuntime(true);
    if (deps_.waitForPersistsInFlight)
        deps_.waitForPersistsInFlight(std::chrono::milliseconds(2000)).waitForFinished();
}

void AppDelegate::quitAfterUninstall() {
    uninstalled_ = true;
    // No later quit request may run the ordinary quit (its upload could refresh and store a session).
    terminationPending_ = true;
    willTerminateRan_ = true;
    stopCaptureRuntime(false);
    NotificationCenter& center = NotificationCenter::shared();
    for (auto* token : {&authObserver_, &healthTrustObserver_, &reauthObserver_})
        if (*token) {
            center.removeObserver(**token);
            token->reset();
        }
    if (deps_.awaitCohortRequests)
        deps_.awaitCohortRequests();
    database().close();
    if (deps_.claimSingleInstance)
        SingleInstance::shared().release();
    if (desktop_)
        desktop_->release();
    terminationReplied_ = true;
    if (deps_.exitEventLoop)
        deps_.exitEventLoop();
}
