#include "MentorWriteback.h"

namespace {

class SystemWriteback final : public MentorWriteback {
public:
    std::optional<QRectF> anchorRectForFocusedElement() override {
        return AXWriteback::anchorRectForFocusedElement();
    }
    std::optional<Target> captureFocusedTarget(pid_t expectedPID) override {
        return AXWriteback::captureFocusedTarget(expectedPID);
    }
    std::optional<Target> captureAnchoredTarget(const AXElement& element,
                                                const std::optional<AXElement>& window,
                                                pid_t expectedPID) override {
        return AXWriteback::captureAnchoredTarget(element, window, expectedPID);
    }
    QString describeFocusedTargetFailure(pid_t expectedPID) override {
        return AXWriteback::describeFocusedTargetFailure(expectedPID);
    }
    Acceptance acceptRewrite(const QString& text, const Target& target) override {
        return AXWriteback::acceptRewrite(text, target);
    }
};

} // namespace

std::shared_ptr<MentorWriteback> MentorWriteback::system() {
    static const std::shared_ptr<MentorWriteback> writeback = std::make_shared<SystemWriteback>();
    return writeback;
}
