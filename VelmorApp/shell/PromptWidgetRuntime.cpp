#include "PromptWidgetRuntime.h"

#include "capture/AXCapture.h"
#include "core/Logger.h"
#include "ui/glyph/PromptWidgetController.h"

#include "Platform/input/DisplaySession.h"

#include <QPointer>

std::unique_ptr<Runtime::PromptWidget> PromptWidgetRuntime::make(Runtime::CaptureEngine& capture,
                                                                 std::function<void()> onImprovePrompt,
                                                                 std::function<void()> onOpenWall) {
    if (DisplaySession::isWaylandSession()) {
        Logger::log(QStringLiteral("glyph: not shown on Wayland"));
        return nullptr;
    }
    return std::make_unique<PromptWidgetRuntime>(capture.axCapture(), std::move(onImprovePrompt),
                                                 std::move(onOpenWall));
}

PromptWidgetRuntime::PromptWidgetRuntime(const std::shared_ptr<AXCapture>& engine,
                                         std::function<void()> onImprovePrompt,
                                         std::function<void()> onOpenWall, Database* database)
    : controller_(std::make_unique<PromptWidgetController>(
          PromptWidgetController::Environment{.database = database})) {
    controller_->onImprovePrompt = std::move(onImprovePrompt);
    controller_->onOpenWall = std::move(onOpenWall);
    if (!engine)
        return;
    const std::weak_ptr<AXCapture> weakEngine = engine;
    controller_->onFrameRefreshRequested = [weakEngine] {
        if (const auto live = weakEngine.lock())
            live->requestPromptFieldFrameRefresh();
    };
    const QPointer<PromptWidgetController> widget(controller_.get());
    engine->onFocusedPromptFieldChanged = [widget](const std::optional<FocusedPromptField>& field) {
        if (widget)
            widget->update(field);
    };
    engine->onDraftStarted = [widget](const QString& bundleID) {
        if (widget)
            widget->draftStarted(bundleID);
    };
    engine->onDraftCleared = [widget](const QString&) {
        if (widget)
            widget->setNudgeDeferred(false);
    };
}

PromptWidgetRuntime::~PromptWidgetRuntime() = default;

void PromptWidgetRuntime::hideNow() {
    controller_->hideNow();
}
