#pragma once

#include "PromptFieldGeometry.h"

#include "Platform/workspace/RunningApplication.h"

#include <QString>

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

// The capture engine's prompt-field publication: the anchored composer, the handle the mentor reads,
// and the geometry the prompt widget docks to, published on the main thread only when it changed.
// Everything but `promptFieldHandle()`, `requestPromptFieldFrameRefresh()` and the callback runs on
// the capture poll queue. Create it with std::make_shared: queued work holds it weakly.
class PromptFieldPublisher : public std::enable_shared_from_this<PromptFieldPublisher> {
public:
    // What the publication asks of the engine; an empty hook answers as noted.
    struct Hooks {
        // The poll coordinator's application while it runs (none: nothing is published).
        std::function<std::optional<RunningApplication>()> foreground;
        // Whether the app is one of the configured browsers (none: Config::shared()).
        std::function<bool(const QString& bundleID)> isBrowser;
        // The web page host of a focused element (none: no host, so browsers publish nothing).
        std::function<std::optional<QString>(const AXElement&)> hostForFocusedElement;
        // Whether a host is an allowed chat site (none: Config::shared()'s host list).
        std::function<bool(const QString& host)> hostMatchesAllowlist;
        // Whether capture is paused now (none: never). Window notices and frame refreshes read nothing
        // while it is.
        std::function<bool()> isPaused;
        // Queues work on the poll queue (none: runs in place).
        std::function<void(std::function<void()>)> onPollQueue;
        // The monotonic clock of the geometry reuse (none: std::chrono::steady_clock).
        std::function<std::chrono::steady_clock::time_point()> monotonicNow;
    };

    // While the composer keeps its frame, the box and button searches (the costly walks through a
    // foreign tree) and the window's frame are reused for this long; a draft begun or cleared (the
    // usual reason for a composer's buttons to change), window notices and refresh requests measure
    // afresh.
    static constexpr std::chrono::milliseconds geometryReuse{10000};

    PromptFieldPublisher(std::shared_ptr<Accessibility> accessibility,
                         std::shared_ptr<ScreenGeometry> screens, Hooks hooks,
                         PromptFieldGeometry::AttributeReader reader = {});

    // A composer was bound: anchor it when it is new and has a frame, then publish its geometry.
    void anchorPromptField(const AXElement& element, const QString& bundleID, pid_t pid);
    void setPromptFieldAnchor(const PromptFieldAnchor& anchor);
    // Forgets the anchor and the handle and publishes none.
    void clearPromptFieldAnchor();
    // Publishes the anchored composer's geometry, or clears the anchor when it may not be shown.
    void publishRetainedPromptField(const QString& bundleID, pid_t pid, bool remeasure = false);
    void publishFocusedPromptField(const std::optional<FocusedPromptField>& value);

    // Any thread: asks for a fresh publication of the anchored composer on the poll queue.
    void requestPromptFieldFrameRefresh();
    // Poll queue: an accessibility notice of the observed app. Window moves and resizes republish the
    // anchored composer; other notices are not this object's.
    void handleWindowNotice(const QString& notification);
    // Poll queue: the composer's draft began or was cleared; its layout is measured again next time.
    void draftPresenceChanged() { geometryMemo_.reset(); }

    // A copy of the mentor's handle, taken under the handle lock; any thread.
    std::optional<PromptFieldHandle> promptFieldHandle() const;
    const std::optional<PromptFieldAnchor>& promptFieldAnchor() const { return promptFieldAnchor_; }
    const std::optional<FocusedPromptField>& lastPublishedPromptField() const {
        return lastPublishedPromptField_;
    }
    const PromptFieldGeometry& geometry() const { return geometry_; }

    // Main thread: receives each published change.
    std::function<void(const std::optional<FocusedPromptField>&)> onFocusedPromptFieldChanged;

private:
    std::optional<FocusedPromptField> measure(const PromptFieldAnchor& anchor, const QString& bundleID,
                                              pid_t pid, bool remeasure);
    std::chrono::steady_clock::time_point monotonicNow() const {
        return hooks_.monotonicNow ? hooks_.monotonicNow() : std::chrono::steady_clock::now();
    }
    bool paused() const { return hooks_.isPaused && hooks_.isPaused(); }

    std::shared_ptr<Accessibility> accessibility_;
    Hooks hooks_;
    PromptFieldGeometry geometry_;
    std::optional<PromptFieldAnchor> promptFieldAnchor_;
    mutable std::mutex promptFieldHandleLock_;
    std::optional<PromptFieldHandle> sharedPromptFieldHandle_;
    std::optional<FocusedPromptField> lastPublishedPromptField_;
    struct GeometryMemo {
        AXElement element;
        QString bundleID;
        QRectF editorFrame;
        QRectF windowFrame;
        bool zenGemini = false;
        std::chrono::steady_clock::time_point measuredAt;
        FocusedPromptField field;
    };
    std::optional<GeometryMemo> geometryMemo_;
};
