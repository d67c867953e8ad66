#pragma once

#include "Platform/accessibility/Accessibility.h"
#include "Platform/accessibility/ScreenGeometry.h"

#include <QRectF>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <sys/types.h>
#include <vector>

// The acceptance rules of the trailing-button search, one per composer family.
enum class ComposerActionLayout {
    tightContainer = 0, // a snug box around the editor (the desktop apps' own box search)
    looseContainer = 1, // a taller box whose buttons sit in a bottom row
    nestedActions = 2,  // the standalone-glyph desktop apps: buttons beside the editor
    codexDesktop = 3,   // the Codex desktop app: also a narrow checkbox at the editor's right edge
    zenGemini = 4,      // web chats in a browser (the Gemini page in Zen among them)
};

// The composer the glyph docks to. Rectangles are in screen coordinates: origin at the bottom-left of
// the primary screen, y up (a QRectF's y() is its minY).
struct FocusedPromptField {
    QString bundleID;
    QRectF frame;
    std::optional<QRectF> trailingAction;
    bool usesStandaloneGlyph = false;
    double standaloneGlyphGap = 2;

    // Rectangles compare exactly: a frame that moves by a fraction of a point is a new value.
    friend bool operator==(const FocusedPromptField& a, const FocusedPromptField& b);
    friend bool operator!=(const FocusedPromptField& a, const FocusedPromptField& b) { return !(a == b); }
};

// The composer the mentor writes into (shared under the engine's handle lock) and the engine's own
// copy of it.
struct PromptFieldHandle {
    AXElement element;
    std::optional<AXElement> window;
    pid_t pid = 0;
    QString bundleID;
    friend bool operator==(const PromptFieldHandle&, const PromptFieldHandle&) = default;
};
struct PromptFieldAnchor {
    AXElement element;
    std::optional<AXElement> window;
    pid_t pid = 0;
    QString bundleID;
    friend bool operator==(const PromptFieldAnchor&, const PromptFieldAnchor&) = default;
};

// A composer box and its trailing action button, in screen coordinates.
struct ComposerGeometry {
    QRectF frame;
    std::optional<QRectF> trailingAction;
    friend bool operator==(const ComposerGeometry&, const ComposerGeometry&) = default;
};

// Measurements of another application's composer through accessibility. Every search is bounded: it
// runs on each poll against a foreign tree where every read is a cross-process call. Reads that fail
// give nothing; nothing here throws. Runs on the capture poll queue.
class PromptFieldGeometry {
public:
    // Reads one attribute; an empty reader uses the accessibility service directly.
    using AttributeReader = std::function<std::optional<AXValue>(const AXElement&, const QString&)>;

    PromptFieldGeometry(std::shared_ptr<Accessibility> accessibility, std::shared_ptr<ScreenGeometry> screens,
                        AttributeReader reader = {});

    std::optional<AXValue> copyAXValue(const AXElement& element, const QString& attribute) const;
    std::optional<AXElement> elementAttribute(const AXElement& element, const QString& attribute) const;
    std::optional<std::vector<AXElement>> children(const AXElement& element) const;
    std::vector<ScreenInfo> screens() const { return screens_->screens(); }

    // The accessibility frame (top-left origin): finite edges and a positive size, else none.
    std::optional<QRectF> rawAXFrame(const AXElement& element) const;
    // The same in screen coordinates, flipped about the primary screen; none without a screen.
    std::optional<QRectF> frameForElement(const AXElement& element) const;
    static std::optional<QRectF> screenRect(const QRectF& raw, const std::vector<ScreenInfo>& screens);

    // The visible box around the editor and its trailing button, for the desktop apps with a standalone
    // glyph: the nearest tight or loose ancestor with a button, else the first tight one that has a
    // button child, else the editor itself.
    ComposerGeometry composerGeometry(const AXElement& editor, const QRectF& editorFrame,
                                      const std::optional<AXElement>& window) const;
    // The rightmost (or, in a bottom row, the best placed) action button among `elements` and their
    // groups inside composer box `composer`.
    std::optional<QRectF> trailingComposerAction(const std::vector<AXElement>& elements, const QRectF& composer,
                                                 const QRectF& editor, ComposerActionLayout layout) const;
    // The footer band of the Gemini page in Zen: the wrapper's reach below the composer when it holds
    // both the "Chat" and "Task" toggles, else 0.
    double zenGeminiLandingOffset(const AXElement& editor, const QRectF& frame) const;
    // The nearest ancestor that holds a trailing action beside the editor; without one the dock frame.
    ComposerGeometry composerGeometryWithNestedActions(const AXElement& editor, const QRectF& editorFrame,
                                                       const std::optional<AXElement>& window, bool zenGemini,
                                                       ComposerActionLayout layout) const;
    // GlyphPlacement::dockFrame over up to six ancestors' frames.
    QRectF composerDockFrame(const AXElement& editor, const QRectF& editorFrame) const;

private:
    std::shared_ptr<Accessibility> accessibility_;
    std::shared_ptr<ScreenGeometry> screens_;
    AttributeReader reader_;
};

// Rectangle arithmetic in screen coordinates (y up).
namespace ScreenRect {
inline double minX(const QRectF& r) { return r.x(); }
inline double maxX(const QRectF& r) { return r.x() + r.width(); }
inline double minY(const QRectF& r) { return r.y(); }
inline double maxY(const QRectF& r) { return r.y() + r.height(); }
inline double midY(const QRectF& r) { return r.y() + r.height() / 2; }
// `inner` wholly inside `outer`, edges included.
bool contains(const QRectF& outer, const QRectF& inner);
// Overlapping or touching.
bool intersects(const QRectF& a, const QRectF& b);
// The common part; none when they do not meet.
std::optional<QRectF> intersection(const QRectF& a, const QRectF& b);
bool isEmpty(const QRectF& r); // no area
bool same(const QRectF& a, const QRectF& b);
} // namespace ScreenRect
