#pragma once

#include "Platform/accessibility/AXElement.h"

#include <QRectF>
#include <QString>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <sys/types.h>

class Accessibility;
class Clock;
class Config;
class Pasteboard;
class ScreenGeometry;
class SyntheticKeys;
class Workspace;

// Where keyboard focus is: the frontmost allowed app, its frontmost window, the focused element and
// the address of the document that holds it.
struct FocusSnapshot {
    QString bundleID;
    pid_t pid = 0;
    std::uint32_t windowNumber = 0; // 0: no on-screen window was found (matches any)
    std::optional<AXElement> element;
    std::optional<QString> documentURL;
};

// Pins down the AI app's prompt field when the mentor is called and later writes the accepted
// rewrite into that very field. Nothing is written unless the app, process, window, document, field
// and draft are still the ones that were read; otherwise the caller learns `refused`. Every
// operation is synchronous and runs on the main thread; each accessibility call is bounded by the
// element's messaging time-out.
namespace AXWriteback {

// The field an accepted rewrite replaces, taken when the mentor starts.
struct Target {
    pid_t pid = 0;
    AXElement window;
    AXElement element;
    QString value; // the field's text at capture, untrimmed
    FocusSnapshot focus;
};

enum class Acceptance {
    written, // set as the field's value
    pasted,  // put on the clipboard and pasted with Ctrl+V over the selected draft
    refused, // the target was no longer current or the paste could not run; nothing was written
};
QString toString(Acceptance acceptance);

// The focused prompt field of the frontmost app when its pid is `expectedPID`.
std::optional<Target> captureFocusedTarget(pid_t expectedPID);
// Capture's composer (with its optional window), focused first; then as captureFocusedTarget.
std::optional<Target> captureAnchoredTarget(const AXElement& element, const std::optional<AXElement>& window,
                                            pid_t expectedPID);
// Why captureFocusedTarget found nothing, for the log.
QString describeFocusedTargetFailure(pid_t expectedPID);

// Writes `rewrite` into the target's field, or pastes it there when the field refuses the value.
// Focus held by one of our own windows (the panel), or by no window at all, is handed back to the
// target's window first.
Acceptance acceptRewrite(const QString& rewrite, const Target& target);

// The rectangle beside which the panel is placed: screen coordinates (origin bottom-left, y up).
std::optional<QRectF> anchorRectForFocusedElement();

std::optional<AXElement> focusedElement();
std::optional<FocusSnapshot> snapshotFocusIdentity();
bool focusSnapshotMatches(const FocusSnapshot& stored, const FocusSnapshot& current);
// Moves keyboard focus to `element`; true once it holds it (waits up to 0.3 s).
bool focus(const AXElement& element);
// Selects the focused field's whole text and pastes `text` over it through the clipboard, which is
// restored 2.0 s later when it still holds `text`. False when nothing was pasted (no matching
// snapshot, a clipboard this process cannot write, no synthetic keys).
bool clipboardPasteFallback(const QString& text, const std::optional<FocusSnapshot>& snapshot);

// What the write-back reads and writes; an empty member takes the default (the current accessibility
// service, workspace, clipboard, synthetic keys and screens, the shared configuration, the system
// clock's timers, the monotonic clock, a real sleep, this process's id, capture's secure-field test).
struct Environment {
    std::shared_ptr<Accessibility> accessibility;
    std::shared_ptr<Workspace> workspace;
    std::shared_ptr<Pasteboard> pasteboard;
    std::shared_ptr<SyntheticKeys> keys;
    std::shared_ptr<ScreenGeometry> screens;
    std::shared_ptr<Clock> timers; // the clipboard restore
    const Config* config = nullptr;
    std::function<std::chrono::steady_clock::time_point()> now;
    std::function<void(double seconds)> sleep;
    pid_t ownPid = 0;
    // role, subrole, role description, placeholder: whether the field holds a secret.
    std::function<bool(const QString&, const std::optional<QString>&, const std::optional<QString>&,
                       const std::optional<QString>&)>
        isSecureFieldAttributes;
};
// Installs an environment (tests); returns the previous one.
Environment setEnvironment(Environment environment);

// A clipboard restore is waiting to run.
bool hasPendingRestore();

} // namespace AXWriteback
