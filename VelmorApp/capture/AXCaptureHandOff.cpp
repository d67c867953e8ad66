// Where the engine hands its results on: confirmed sends to storing, the bound composer to the
// prompt widget and the mentor.
#include "AXCapture.h"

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
    promptField->anchorPromptField(element, bundleID, pid);
}

void AXCapture::publishRetainedPromptField(const QString& bundleID, pid_t pid) {
    promptField->publishRetainedPromptField(bundleID, pid);
}

void AXCapture::publishFocusedPromptField(const std::optional<FocusedPromptField>& field) {
    promptField->publishFocusedPromptField(field);
}

void AXCapture::requestPromptFieldFrameRefresh() {
    std::weak_ptr<AXCapture> weak = weak_from_this();
    pollQueue->async([weak] {
        if (auto self = weak.lock())
            self->promptField->requestPromptFieldFrameRefresh();
    });
}
