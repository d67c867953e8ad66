// Where the engine hands its results on: confirmed sends to storing, the bound composer to the
// prompt widget and the mentor. Storing and the widget's geometry are built on top of these.
#include "AXCapture.h"

#include "Platform/foundation/MainThread.h"
#include "Platform/foundation/SerialQueue.h"

#include <cmath>

void AXCapture::persistOnBackground(const QString& prompt, const QString& bundleID,
                                    const CaptureHealthContext& healthContext,
                                    std::optional<quint64> healthToken, bool verifiedSubmission) {
    if (persistHook_)
        persistHook_(prompt, bundleID, healthContext, healthToken, verifiedSubmission);
}

std::optional<QRectF> AXCapture::rawAXFrame(const AXElement& element, double timeout) {
    if (timeout > 0)
        element.setMessagingTimeout(timeout);
    const auto position = copyAXValue(element, QStringLiteral("AXPosition"));
    const auto size = copyAXValue(element, QStringLiteral("AXSize"));
    const auto point = position ? position->point() : std::nullopt;
    const auto extent = size ? size->size() : std::nullopt;
    if (!point || !extent)
        return std::nullopt;
    const QRectF frame(*point, *extent);
    if (!std::isfinite(frame.left()) || !std::isfinite(frame.top()) || !std::isfinite(frame.right()) ||
        !std::isfinite(frame.bottom()) || frame.width() <= 0 || frame.height() <= 0)
        return std::nullopt;
    return frame;
}

void AXCapture::anchorPromptField(const AXElement& element, const QString& bundleID, pid_t pid) {
    if (promptFieldAnchor && promptFieldAnchor->element == element && promptFieldAnchor->pid == pid)
        return;
    const auto window = copyElement(element, QStringLiteral("AXWindow"));
    promptFieldAnchor = PromptFieldAnchor{element, window, pid, bundleID};
    {
        std::lock_guard guard(promptFieldHandleLock);
        sharedPromptFieldHandle = PromptFieldHandle{element, window, pid, bundleID};
    }
    publishRetainedPromptField(bundleID, pid);
}

void AXCapture::publishRetainedPromptField(const QString& bundleID, pid_t pid) {
    // The glyph's geometry is computed here once the prompt widget's placement exists.
    Q_UNUSED(bundleID);
    Q_UNUSED(pid);
}

void AXCapture::publishFocusedPromptField(const std::optional<FocusedPromptField>& field) {
    if (field == lastPublishedPromptField)
        return;
    lastPublishedPromptField = field;
    std::weak_ptr<AXCapture> weak = weak_from_this();
    runOnMain([weak, field] {
        if (auto self = weak.lock(); self && self->onFocusedPromptFieldChanged)
            self->onFocusedPromptFieldChanged(field);
    });
}

void AXCapture::requestPromptFieldFrameRefresh() {
    std::weak_ptr<AXCapture> weak = weak_from_this();
    pollQueue->async([weak] {
        if (auto self = weak.lock(); self && self->promptFieldAnchor)
            self->publishRetainedPromptField(self->promptFieldAnchor->bundleID, self->promptFieldAnchor->pid);
    });
}
