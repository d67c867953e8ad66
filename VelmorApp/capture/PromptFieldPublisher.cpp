#include "PromptFieldPublisher.h"

#include "AXCaptureRules.h"

#include "core/Config.h"
#include "capture/GlyphPlacement.h"
#include "transcript/CaptureHealthContext.h"

#include "Platform/foundation/MainThread.h"

using namespace ScreenRect;

namespace {
const QString codexBundleID = QStringLiteral("com.openai.codex");
const QString zenBundleID = QStringLiteral("app.zen-browser.zen");

bool configuredHostAllowed(const QString& host) {
    return AXCaptureRules::hostMatchesAllowlist(host);
}
} // namespace

PromptFieldPublisher::PromptFieldPublisher(std::shared_ptr<Accessibility> accessibility,
                                           std::shared_ptr<ScreenGeometry> screens, Hooks hooks,
                                           PromptFieldGeometry::AttributeReader reader)
    : accessibility_(accessibility), hooks_(std::move(hooks)),
      geometry_(std::move(accessibility), std::move(screens), std::move(reader)) {}

void PromptFieldPublisher::anchorPromptField(const AXElement& element, const QString& bundleID, pid_t pid) {
    if (geometry_.frameForElement(element) &&
        (!promptFieldAnchor_ || promptFieldAnchor_->pid != pid || promptFieldAnchor_->element != element)) {
        const std::optional<AXElement> window =
            geometry_.elementAttribute(element, QStringLiteral("AXWindow"));
        setPromptFieldAnchor({element, window, pid, bundleID});
    }
    publishRetainedPromptField(bundleID, pid);
}

void PromptFieldPublisher::setPromptFieldAnchor(const PromptFieldAnchor& anchor) {
    promptFieldAnchor_ = anchor;
    std::lock_guard guard(promptFieldHandleLock_);
    sharedPromptFieldHandle_ = PromptFieldHandle{anchor.element, anchor.window, anchor.pid, anchor.bundleID};
}

void PromptFieldPublisher::clearPromptFieldAnchor() {
    promptFieldAnchor_.reset();
    geometryMemo_.reset();
    {
        std::lock_guard guard(promptFieldHandleLock_);
        sharedPromptFieldHandle_.reset();
    }
    publishFocusedPromptField(std::nullopt);
}

std::optional<PromptFieldHandle> PromptFieldPublisher::promptFieldHandle() const {
    std::lock_guard guard(promptFieldHandleLock_);
    return sharedPromptFieldHandle_;
}

void PromptFieldPublisher::publishRetainedPromptField(const QString& bundleID, pid_t pid, bool remeasure) {
    if (!promptFieldAnchor_ || promptFieldAnchor_->bundleID != bundleID || promptFieldAnchor_->pid != pid) {
        clearPromptFieldAnchor();
        return;
    }
    const PromptFieldAnchor anchor = *promptFieldAnchor_;
    if (std::optional<FocusedPromptField> field = measure(anchor, bundleID, pid, remeasure))
        publishFocusedPromptField(field);
    else
        clearPromptFieldAnchor();
}

std::optional<FocusedPromptField> PromptFieldPublisher::measure(const PromptFieldAnchor& anchor,
                                                                const QString& bundleID, pid_t pid,
                                                                bool remeasure) {
    const std::optional<RunningApplication> front = hooks_.foreground ? hooks_.foreground() : std::nullopt;
    if (!front || front->processIdentifier != pid)
        return std::nullopt;

    const AXElement application = accessibility_->application(pid);
    const std::optional<AXElement> focusedWindow =
        geometry_.elementAttribute(application, QStringLiteral("AXFocusedWindow"));
    const std::optional<AXElement> elementWindow =
        geometry_.elementAttribute(anchor.element, QStringLiteral("AXWindow"));
    if (!focusedWindow || !anchor.window || !elementWindow || *focusedWindow != *anchor.window ||
        *elementWindow != *anchor.window)
        return std::nullopt;

    bool zenGemini = false;
    const bool browser =
        hooks_.isBrowser ? hooks_.isBrowser(bundleID) : Config::shared().browserBundles().contains(bundleID);
    if (browser) {
        const std::optional<QString> host =
            hooks_.hostForFocusedElement ? hooks_.hostForFocusedElement(anchor.element) : std::nullopt;
        if (!host || !(hooks_.hostMatchesAllowlist ? hooks_.hostMatchesAllowlist(*host)
                                                   : configuredHostAllowed(*host)))
            return std::nullopt;
        zenGemini = bundleID == zenBundleID &&
                    CaptureHealthContext::supportedSite(*host) == CaptureHealthContext::Site::gemini;
    }

    if (front->isHidden())
        return std::nullopt;
    const std::optional<AXValue> minimized =
        geometry_.copyAXValue(*anchor.window, QStringLiteral("AXMinimized"));
    if (!minimized || !minimized->boolean() || *minimized->boolean())
        return std::nullopt;

    const std::optional<QRectF> editorFrame = geometry_.frameForElement(anchor.element);
    if (!editorFrame || isEmpty(*editorFrame))
        return std::nullopt;
    // A composer that stayed where it was measured keeps its window's frame too (a window that moves
    // or is resized moves the composer or sends a notice).
    const auto measuredAt = monotonicNow();
    const bool reuse =
        !remeasure && geometryMemo_ && geometryMemo_->element == anchor.element &&
        geometryMemo_->bundleID == bundleID && same(geometryMemo_->editorFrame, *editorFrame) &&
        geometryMemo_->zenGemini == zenGemini && measuredAt - geometryMemo_->measuredAt < geometryReuse;
    const std::optional<QRectF> windowFrame =
        reuse ? std::optional<QRectF>(geometryMemo_->windowFrame) : geometry_.frameForElement(*anchor.window);
    if (!windowFrame || isEmpty(*windowFrame))
        return std::nullopt;
    const std::optional<QRectF> shown = intersection(*editorFrame, *windowFrame);
    if (!shown || isEmpty(*shown))
        return std::nullopt;
    bool onScreen = false;
    for (const ScreenInfo& screen : geometry_.screens())
        onScreen = onScreen || intersects(*shown, screen.visibleFrame);
    if (!onScreen)
        return std::nullopt;

    if (reuse)
        return geometryMemo_->field;

    FocusedPromptField field;
    field.bundleID = bundleID;
    const QRectF& e = *editorFrame;
    const std::optional<AXElement>& window = anchor.window;
    if (bundleID == codexBundleID) {
        ComposerGeometry g = geometry_.composerGeometry(anchor.element, e, window);
        if (!g.trailingAction) {
            const ComposerGeometry nested = geometry_.composerGeometryWithNestedActions(
                anchor.element, e, window, false, ComposerActionLayout::codexDesktop);
            if (nested.trailingAction)
                g.trailingAction = nested.trailingAction;
        }
        field.frame = g.frame;
        field.trailingAction = g.trailingAction;
        field.usesStandaloneGlyph = true;
        field.standaloneGlyphGap = 2;
    } else if (GlyphPlacement::standaloneGlyphApps().contains(bundleID)) {
        const ComposerGeometry nested = geometry_.composerGeometryWithNestedActions(
            anchor.element, e, window, false, ComposerActionLayout::nestedActions);
        const bool found = nested.trailingAction.has_value();
        const ComposerGeometry g = found ? nested : geometry_.composerGeometry(anchor.element, e, window);
        field.frame = g.frame;
        field.trailingAction = g.trailingAction;
        field.usesStandaloneGlyph = true;
        field.standaloneGlyphGap = found ? 8 : 2;
    } else if (browser) {
        const ComposerGeometry g = geometry_.composerGeometryWithNestedActions(
            anchor.element, e, window, zenGemini, ComposerActionLayout::zenGemini);
        field.frame = g.frame;
        field.trailingAction = g.trailingAction;
        field.usesStandaloneGlyph = g.trailingAction.has_value();
        field.standaloneGlyphGap = 2;
    } else {
        field.frame = geometry_.composerDockFrame(anchor.element, e);
        field.usesStandaloneGlyph = false;
        field.standaloneGlyphGap = 2;
    }
    geometryMemo_ =
        GeometryMemo{anchor.element, bundleID, *editorFrame, *windowFrame, zenGemini, measuredAt, field};
    return field;
}

void PromptFieldPublisher::publishFocusedPromptField(const std::optional<FocusedPromptField>& value) {
    if (value == lastPublishedPromptField_)
        return;
    lastPublishedPromptField_ = value;
    runOnMain([weak = weak_from_this(), value] {
        if (const std::shared_ptr<PromptFieldPublisher> self = weak.lock())
            if (self->onFocusedPromptFieldChanged)
                self->onFocusedPromptFieldChanged(value);
    });
}

void PromptFieldPublisher::requestPromptFieldFrameRefresh() {
    auto refresh = [weak = weak_from_this()] {
        const std::shared_ptr<PromptFieldPublisher> self = weak.lock();
        if (!self || self->paused() || !self->promptFieldAnchor_)
            return;
        const PromptFieldAnchor anchor = *self->promptFieldAnchor_;
        self->publishRetainedPromptField(anchor.bundleID, anchor.pid, true);
    };
    if (hooks_.onPollQueue)
        hooks_.onPollQueue(std::move(refresh));
    else
        refresh();
}

void PromptFieldPublisher::handleWindowNotice(const QString& notification) {
    if (notification != QLatin1String("AXWindowMoved") && notification != QLatin1String("AXWindowResized"))
        return;
    if (paused() || !promptFieldAnchor_)
        return;
    const PromptFieldAnchor anchor = *promptFieldAnchor_;
    publishRetainedPromptField(anchor.bundleID, anchor.pid, true);
}
