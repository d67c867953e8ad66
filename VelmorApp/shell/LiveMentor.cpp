#include "LiveMentor.h"

#include "capture/AXCapture.h"

LiveMentor::LiveMentor(Runtime::CaptureEngine& capture, MentorCoordinator::Dependencies services,
                       FloatingMentorPanel::Dependencies panel) {
    if (!panel.config)
        panel.config = services.config; // the chord the notices name is the one the hot key uses
    if (!panel.workspace)
        panel.workspace = services.workspace;
    auto floating = std::make_unique<FloatingMentorPanel>(std::move(panel));
    panel_ = floating.get();
    services.panel = std::move(floating);
    coordinator_ = std::make_unique<MentorCoordinator>(std::move(services));

    // Weak: the engine goes first at a sign-out, and a press then finds no composer.
    const std::weak_ptr<AXCapture> engine = capture.axCapture();
    coordinator_->promptFieldHandle = [engine]() -> std::optional<MentorCoordinator::PromptFieldHandle> {
        const std::shared_ptr<AXCapture> live = engine.lock();
        if (!live)
            return std::nullopt;
        const std::optional<PromptFieldHandle> handle = live->promptFieldHandle();
        if (!handle)
            return std::nullopt;
        return MentorCoordinator::PromptFieldHandle{handle->element, handle->window, handle->pid,
                                                    handle->bundleID};
    };
    coordinator_->hotkey().install();
}

LiveMentor::~LiveMentor() = default;

void LiveMentor::onHotkeyPressed(const QString& trigger) {
    coordinator_->onHotkeyPressed(trigger);
}

Runtime::Mentor::HotkeyState LiveMentor::hotkeyState() {
    const HotkeyManager& hotkey = coordinator_->hotkey();
    HotkeyState state{hotkey.chordText(), std::nullopt};
    const std::optional<GlobalHotKeys::Status> status = hotkey.lastStatus();
    if (status != GlobalHotKeys::Status::Registered)
        state.refusal = HotkeyManager::refusal(status.value_or(GlobalHotKeys::Status::Unavailable));
    return state;
}

void LiveMentor::stop() {
    coordinator_->stop();
}
