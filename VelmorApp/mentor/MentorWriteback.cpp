#include "MentorWriteback.h"

namespace {

// Until the write-back lands: no field is ever found, so the mentor shows its no-text notice.
class NoWriteback final : public MentorWriteback {
public:
    std::optional<QRectF> anchorRectForFocusedElement() override { return std::nullopt; }
    std::optional<Target> captureFocusedTarget(pid_t) override { return std::nullopt; }
    std::optional<Target> captureAnchoredTarget(const AXElement&, const std::optional<AXElement>&,
                                                pid_t) override {
        return std::nullopt;
    }
    QString describeFocusedTargetFailure(pid_t) override { return QStringLiteral("no write-back"); }
    Acceptance acceptRewrite(const QString&, const Target&) override { return Acceptance::refused; }
};

} // namespace

std::shared_ptr<MentorWriteback> MentorWriteback::system() {
    static const std::shared_ptr<MentorWriteback> writeback = std::make_shared<NoWriteback>();
    return writeback;
}
