#pragma once

#include "Platform/updater/UpdateController.h"

// An update controller the test drives: it records the calls and lets the test play the
// framework's answers to the delegate.
class ScriptedUpdateController : public UpdateController {
public:
    void start(UpdateControllerDelegate* delegate) override {
        delegate_ = delegate;
        ++starts;
    }
    void checkForUpdates() override { ++userChecks; }
    bool automaticallyDownloadsUpdates() const override { return automatic; }
    void setAutomaticallyDownloadsUpdates(bool enabled) override { automatic = enabled; }
    void applicationWillTerminate() override { ++terminations; }

    UpdateControllerDelegate* delegate() const { return delegate_; }

    bool automatic = true;
    int starts = 0;
    int userChecks = 0;
    int terminations = 0;

private:
    UpdateControllerDelegate* delegate_ = nullptr;
};
