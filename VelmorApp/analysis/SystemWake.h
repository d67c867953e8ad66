#pragma once

#include "Platform/foundation/WakeNotice.h"
#include "Platform/workspace/Workspace.h"

#include <memory>

// Hands the workspace's "did wake" notices on to a wake notice for as long as it lives.
class SystemWakeRelay {
public:
    SystemWakeRelay(std::shared_ptr<Workspace> workspace, WakeNotice& notice);
    ~SystemWakeRelay();
    SystemWakeRelay(const SystemWakeRelay&) = delete;
    SystemWakeRelay& operator=(const SystemWakeRelay&) = delete;

private:
    std::shared_ptr<Workspace> workspace_;
    Workspace::Token token_ = 0;
};

// The schedulers' wake notice: the shared one, fed by the current workspace from the first call on.
WakeNotice& systemWakeNotice();
