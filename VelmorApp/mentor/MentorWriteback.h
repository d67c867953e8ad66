#pragma once

#include "Platform/accessibility/AXElement.h"
#include "mentor/AXWriteback.h"

#include <QRectF>
#include <QString>

#include <memory>
#include <optional>
#include <sys/types.h>

// What the mentor coordinator uses of the write-back into the AI app: pinning down the focused prompt
// field when the mentor is called, the rectangle to place the panel beside, and writing the accepted
// rewrite into that very field. system() is AXWriteback itself; tests script their own.
// Main thread only.
class MentorWriteback {
public:
    using Target = AXWriteback::Target;
    using Acceptance = AXWriteback::Acceptance;

    virtual ~MentorWriteback() = default;

    // Screen coordinates, origin bottom-left.
    virtual std::optional<QRectF> anchorRectForFocusedElement() = 0;
    virtual std::optional<Target> captureFocusedTarget(pid_t expectedPID) = 0;
    // Capture's composer of the same process, focused first.
    virtual std::optional<Target> captureAnchoredTarget(const AXElement& element,
                                                        const std::optional<AXElement>& window,
                                                        pid_t expectedPID) = 0;
    // Why no target was found, for the log.
    virtual QString describeFocusedTargetFailure(pid_t expectedPID) = 0;
    virtual Acceptance acceptRewrite(const QString& text, const Target& target) = 0;

    static std::shared_ptr<MentorWriteback> system();
};
