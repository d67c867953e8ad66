#pragma once

#include "AppDelegate.h"
#include "mentor/MentorCoordinator.h"
#include "ui/mentor/FloatingMentorPanel.h"

#include <memory>

// The rewrite mentor of this build, as the capture runtime keeps it: the coordinator with the
// floating panel, reading capture's composer handle while the engine lives (held weakly), its hot
// key registered on creation.
class LiveMentor final : public Runtime::Mentor {
public:
    // `services` fills what the coordinator uses (its panel is made here), `panel` what the panel
    // uses; empty members take the shared instances.
    LiveMentor(Runtime::CaptureEngine& capture, MentorCoordinator::Dependencies services = {},
               FloatingMentorPanel::Dependencies panel = {});
    ~LiveMentor() override;

    void onHotkeyPressed(const QString& trigger) override;
    HotkeyState hotkeyState() override;
    // Releases the hot key and closes the panel; again harmless.
    void stop() override;

    MentorCoordinator& coordinator() { return *coordinator_; }
    FloatingMentorPanel& panel() { return *panel_; }

private:
    FloatingMentorPanel* panel_ = nullptr; // owned by the coordinator
    std::unique_ptr<MentorCoordinator> coordinator_;
};
