#pragma once

#include "AppDelegate.h"

#include <functional>
#include <memory>

class AXCapture;
class Database;
class PromptWidgetController;

// The glyph beside the prompt field as the delegate holds it: the controller wired to the capture
// engine both ways (capture's callbacks hold the controller weakly, the controller's refresh request
// holds the engine weakly) and to the mentor and the popover through the delegate's callbacks.
class PromptWidgetRuntime final : public Runtime::PromptWidget {
public:
    // None on Wayland, where the glyph cannot be placed beside another application's field.
    static std::unique_ptr<Runtime::PromptWidget> make(Runtime::CaptureEngine& capture,
                                                       std::function<void()> onImprovePrompt,
                                                       std::function<void()> onOpenWall);

    // `database` answers the scored prompts' scores (null: Database::shared()).
    PromptWidgetRuntime(const std::shared_ptr<AXCapture>& engine, std::function<void()> onImprovePrompt,
                        std::function<void()> onOpenWall, Database* database = nullptr);
    ~PromptWidgetRuntime() override;

    void hideNow() override;
    PromptWidgetController& controller() const { return *controller_; }

private:
    std::unique_ptr<PromptWidgetController> controller_;
};
