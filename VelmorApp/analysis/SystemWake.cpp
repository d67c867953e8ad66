#include "SystemWake.h"

SystemWakeRelay::SystemWakeRelay(std::shared_ptr<Workspace> workspace, WakeNotice& notice)
    : workspace_(std::move(workspace)) {
    token_ = workspace_->addObserver(Workspace::Notice::didWake,
                                     [&notice](const std::optional<RunningApplication>&) { notice.post(); });
}

SystemWakeRelay::~SystemWakeRelay() {
    workspace_->removeObserver(token_);
}

WakeNotice& systemWakeNotice() {
    WakeNotice& notice = WakeNotice::shared();
    // Never released: the relay feeds the notice for the rest of the process.
    static auto* relay = new SystemWakeRelay(Workspace::current(), notice);
    (void)relay;
    return notice;
}
