#include "AXWriteback.h"

#include "Platform/accessibility/Accessibility.h"
#include "Platform/accessibility/ScreenGeometry.h"
#include "Platform/foundation/Clock.h"
#include "Platform/foundation/Text.h"
#include "Platform/hotkeys/KeyTable.h"
#include "Platform/input/Pasteboard.h"
#include "Platform/input/SyntheticKeys.h"
#include "Platform/workspace/Workspace.h"
#include "capture/AXCapture.h"
#include "core/Config.h"
#include "core/Logger.h"
#include "transcript/ChromeAXAdapter.h"

#include <QMap>
#include <QUrl>

#include <thread>
#include <unistd.h>

namespace AXWriteback {
namespace {

constexpr int maxDocumentHops = 40;
constexpr double focusSettleSeconds = 0.3;
constexpr double focusPollSeconds = 0.025;
constexpr double selectionSettleSeconds = 0.5;
constexpr double restoreDelaySeconds = 2.0;
constexpr int keyCodeA = 0; // select all
constexpr int keyCodeV = 9; // paste

Environment installed;

Accessibility& ax() {
    static std::shared_ptr<Accessibility> fallback;
    if (installed.accessibility)
        return *installed.accessibility;
    fallback = Accessibility::current();
    return *fallback;
}

Workspace& workspace() {
    static std::shared_ptr<Workspace> fallback;
    if (installed.workspace)
        return *installed.workspace;
    fallback = Workspace::current();
    return *fallback;
}

Pasteboard& pasteboard() {
    return installed.pasteboard ? *installed.pasteboard : Pasteboard::shared();
}

SyntheticKeys& keys() {
    return installed.keys ? *installed.keys : SyntheticKeys::shared();
}

std::shared_ptr<ScreenGeometry> screens() {
    return installed.screens ? installed.screens : ScreenGeometry::current();
}

std::shared_ptr<Clock> timers() {
    return installed.timers ? installed.timers : Clock::system();
}

const Config& config() {
    return installed.config ? *installed.config : Config::shared();
}

std::chrono::steady_clock::time_point now() {
    return installed.now ? installed.now() : std::chrono::steady_clock::now();
}

void sleepFor(double seconds) {
    if (installed.sleep)
        installed.sleep(seconds);
    else
        std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
}

pid_t ownPid() {
    return installed.ownPid > 0 ? installed.ownPid : getpid();
}

bool isSecureAttributes(const QString& role, const std::optional<QString>& subrole,
                        const std::optional<QString>& roleDescription,
                        const std::optional<QString>& placeholder) {
    return installed.isSecureFieldAttributes
               ? installed.isSecureFieldAttributes(role, subrole, roleDescription, placeholder)
               : AXCapture::isSecureFieldAttributes(role, subrole, roleDescription, placeholder);
}

std::chrono::steady_clock::duration seconds(double value) {
    return std::chrono::duration_cast<std::chrono::steady_clock::duration>(
        std::chrono::duration<double>(value));
}

// Reads; a failure or a value of another kind is absent.
std::optional<AXElement> elementAttribute(const AXElement& element, const QString& attribute) {
    const auto result = ax().copyAttributeValue(element, attribute);
    return result.ok() ? result.value.element() : std::nullopt;
}

std::optional<QString> textAttribute(const AXElement& element, const QString& attribute) {
    const auto result = ax().copyAttributeValue(element, attribute);
    return result.ok() ? result.value.text() : std::nullopt;
}

QString roleForLog(const std::optional<AXElement>& element) {
    if (!element)
        return QStringLiteral("?");
    return textAttribute(*element, QStringLiteral("AXRole")).value_or(QStringLiteral("?"));
}

std::optional<pid_t> elementPid(const AXElement& element) {
    const auto result = ax().pid(element);
    return result.ok() ? std::optional<pid_t>(result.value) : std::nullopt;
}

std::optional<RunningApplication> frontmost() {
    return workspace().frontmostApplication();
}

QString bundleOf(const RunningApplication& application) {
    return application.bundleIdentifier.value_or(QString());
}

std::uint32_t focusedWindowNumber(pid_t pid) {
    return workspace().frontmostWindowNumber(pid);
}

bool isSecureElement(const AXElement& element) {
    return isSecureAttributes(textAttribute(element, QStringLiteral("AXRole")).value_or(QString()),
                              textAttribute(element, QStringLiteral("AXSubrole")),
                              textAttribute(element, QStringLiteral("AXRoleDescription")),
                              textAttribute(element, QStringLiteral("AXPlaceholderValue")));
}

std::optional<QString> documentURL(const AXElement& start) {
    AXElement element = start;
    for (int hop = 0; hop < maxDocumentHops; ++hop) {
        const auto url = ax().copyAttributeValue(element, QStringLiteral("AXURL"));
        if (url.ok()) {
            if (const auto value = url.value.url())
                return value->toString();
            if (const auto text = url.value.text()) {
                const QUrl parsed(*text);
                if (parsed.isValid() && !parsed.host().isEmpty())
                    return *text;
            }
        }
        const auto parent = elementAttribute(element, QStringLiteral("AXParent"));
        if (!parent)
            return std::nullopt;
        element = *parent;
    }
    return std::nullopt;
}

std::optional<QString> hostOf(const QString& url) {
    const QUrl parsed(url);
    if (!parsed.isValid() || parsed.host().isEmpty())
        return std::nullopt;
    return parsed.host();
}

bool hostAllowed(const QString& host) {
    const QString lowered = host.toLower();
    for (const QString& entry : config().hostAllowlist())
        if (lowered == entry || lowered.endsWith(QLatin1Char('.') + entry))
            return true;
    return false;
}

bool isBrowser(const QString& bundleID) {
    return config().browserBundles().contains(bundleID);
}

bool browserPageAllowed(const std::optional<QString>& url) {
    if (!url)
        return false;
    const auto host = hostOf(*url);
    return host && hostAllowed(*host);
}

bool isCurrentTarget(const Target& target) {
    const auto fresh = captureFocusedTarget(target.pid);
    return fresh && focusSnapshotMatches(target.focus, fresh->focus) && fresh->window == target.window &&
           fresh->element == target.element && fresh->value == target.value;
}

bool refocus(const Target& target) {
    const auto front = frontmost();
    if (!front || front->processIdentifier != target.pid)
        return false;
    const auto window = elementAttribute(ax().application(target.pid), QStringLiteral("AXFocusedWindow"));
    if (!window || *window != target.window)
        return false;
    return focus(target.element);
}

// On X11 a panel that takes typing holds the keyboard: with a managed window this process is the
// frontmost one, with the bypass panel no window is active at all. Either way the AI app's window
// must be active again before the target can be current. The user's own switch to another app is
// left alone: only focus held by us, or by nobody, goes back.
void handBackFocus(const Target& target) {
    const auto front = frontmost();
    if ((front && front->processIdentifier != ownPid()) || target.pid == ownPid())
        return;
    const std::uint32_t window =
        target.focus.windowNumber ? target.focus.windowNumber : focusedWindowNumber(target.pid);
    if (window == 0 || !workspace().activate(window))
        return;
    const auto deadline = now() + seconds(focusSettleSeconds);
    while (now() < deadline) {
        const auto current = frontmost();
        if (current && current->processIdentifier == target.pid &&
            elementAttribute(ax().application(target.pid), QStringLiteral("AXFocusedWindow")) ==
                target.window)
            return;
        sleepFor(focusPollSeconds);
    }
}

std::optional<QRectF> screenRect(const AXElement& element) {
    const auto position = ax().copyAttributeValue(element, QStringLiteral("AXPosition"));
    const auto size = ax().copyAttributeValue(element, QStringLiteral("AXSize"));
    if (!position.ok() || !size.ok())
        return std::nullopt;
    const auto point = position.value.point();
    const auto extent = size.value.size();
    if (!point || !extent || extent->width() <= 0 || extent->height() <= 0)
        return std::nullopt;
    return screens()->screenRectFromAccessibility(QRectF(*point, *extent));
}

std::optional<QRectF> focusedWindowRect() {
    const auto front = frontmost();
    if (!front)
        return std::nullopt;
    const auto window =
        elementAttribute(ax().application(front->processIdentifier), QStringLiteral("AXFocusedWindow"));
    return window ? screenRect(*window) : std::nullopt;
}

// The one clipboard restore that may be waiting. A second paste within its delay takes it over, so
// the contents saved before the first paste are the ones that come back.
struct PendingRestore {
    std::uint64_t generation = 0;
    Clock::Token token = 0;
    std::shared_ptr<Clock> timers;
    std::shared_ptr<Pasteboard> board; // null: the shared clipboard
    QString text;
    QMap<QString, QByteArray> saved;
};
std::optional<PendingRestore> pending;
std::uint64_t restoreGeneration = 0;

void restoreIfStillOurs(const std::shared_ptr<Pasteboard>& boardRef, const QString& text,
                        const QMap<QString, QByteArray>& saved) {
    Pasteboard& board = boardRef ? *boardRef : Pasteboard::shared();
    if (board.holdsOwnText(text))
        board.writeBack(saved);
}

QMap<QString, QByteArray> saveClipboard(Pasteboard& board) {
    QMap<QString, QByteArray> saved;
    for (const QString& type : board.types()) {
        const QByteArray data = board.data(type);
        if (!data.isNull())
            saved.insert(type, data);
    }
    return saved;
}

// An application may accept a selection and apply it later (Chromium hands it to its renderer),
// while the paste key takes another road: until the selection is applied, the paste would land at
// the caret beside the draft. So the paste waits until the field reads a selection, at most
// `selectionSettleSeconds`; a field that cannot read it back is taken at its word. A selection that
// never reads is still pasted over after the wait: Chromium misreports a selection that passes an
// astral character, and select-all could take more than the field in a web page.
void awaitSelection(const AXElement& element, bool emptyDraft) {
    if (emptyDraft)
        return;
    const auto deadline = now() + seconds(selectionSettleSeconds);
    while (true) {
        const auto read = ax().copyAttributeValue(element, QStringLiteral("AXSelectedTextRange"));
        const auto range = read.ok() ? read.value.range() : std::nullopt;
        if (!range || range->length > 0)
            return;
        if (now() >= deadline)
            break;
        sleepFor(focusPollSeconds);
    }
    Logger::log(
        QStringLiteral("AXWriteback: selection did not read back within %1s").arg(selectionSettleSeconds));
}

// Selects the whole text of the focused field, so the paste replaces the draft instead of landing
// at the caret beside it.
bool selectWholeDraft(const AXElement& element) {
    if (const auto value = textAttribute(element, QStringLiteral("AXValue"))) {
        const AXTextRange all{0, value->size()};
        if (ax().setAttributeValue(element, QStringLiteral("AXSelectedTextRange"), AXValue(all)) ==
            AXError::success) {
            awaitSelection(element, value->isEmpty());
            return true;
        }
    }
    return keys().post(keyCodeA, KeyTable::EventFlags::Command);
}

} // namespace

QString toString(Acceptance acceptance) {
    switch (acceptance) {
    case Acceptance::written:
        return QStringLiteral("written");
    case Acceptance::pasted:
        return QStringLiteral("pasted");
    case Acceptance::refused:
        break;
    }
    return QStringLiteral("refused");
}

Environment setEnvironment(Environment environment) {
    Environment previous = std::move(installed);
    installed = std::move(environment);
    return previous;
}

bool hasPendingRestore() {
    return pending.has_value();
}

std::optional<AXElement> focusedElement() {
    const auto front = frontmost();
    if (!front)
        return std::nullopt;
    const AXElement application = ax().application(front->processIdentifier);
    const QString bundleID = bundleOf(*front);
    // Chromium-family browsers build their tree on request; the answer does not matter (AT-SPI
    // has no such switch and refuses it).
    if (Config::defaultChromiumBrowserBundles().contains(bundleID))
        ax().setAttributeValue(application, QStringLiteral("AXManualAccessibility"), AXValue(true));
    if (auto element = elementAttribute(application, QStringLiteral("AXFocusedUIElement")))
        return element;
    if (const auto window = elementAttribute(application, QStringLiteral("AXFocusedWindow")))
        if (auto element = elementAttribute(*window, QStringLiteral("AXFocusedUIElement")))
            return element;
    if (ChromeAXAdapter::supportedBundleIDs().contains(bundleID))
        return ChromeAXAdapter::focusedElement(application, bundleID, ChromeAXAdapter::Reason::hotkeyRead);
    return std::nullopt;
}

std::optional<FocusSnapshot> snapshotFocusIdentity() {
    const auto front = frontmost();
    if (!front || !config().allowlist().contains(bundleOf(*front)))
        return std::nullopt;
    FocusSnapshot snapshot;
    snapshot.bundleID = bundleOf(*front);
    snapshot.pid = front->processIdentifier;
    snapshot.windowNumber = focusedWindowNumber(snapshot.pid);
    snapshot.element = focusedElement();
    if (!snapshot.element || isSecureElement(*snapshot.element))
        return std::nullopt;
    snapshot.documentURL = documentURL(*snapshot.element);
    if (isBrowser(snapshot.bundleID) && !browserPageAllowed(snapshot.documentURL))
        return std::nullopt;
    return snapshot;
}

bool focusSnapshotMatches(const FocusSnapshot& stored, const FocusSnapshot& current) {
    return stored.bundleID == current.bundleID && stored.pid == current.pid &&
           stored.documentURL == current.documentURL && stored.element == current.element &&
           (stored.windowNumber == 0 || current.windowNumber == 0 ||
            stored.windowNumber == current.windowNumber);
}

std::optional<Target> captureFocusedTarget(pid_t expectedPID) {
    const auto front = frontmost();
    if (!front || front->processIdentifier != expectedPID)
        return std::nullopt;
    const auto first = snapshotFocusIdentity();
    if (!first || first->pid != expectedPID || !first->element)
        return std::nullopt;
    const AXElement field = *first->element;
    if (elementPid(field) != expectedPID)
        return std::nullopt;
    const auto focusedWindow =
        elementAttribute(ax().application(expectedPID), QStringLiteral("AXFocusedWindow"));
    const auto fieldWindow = elementAttribute(field, QStringLiteral("AXWindow"));
    if (!focusedWindow || !fieldWindow || *focusedWindow != *fieldWindow)
        return std::nullopt;
    const auto value = textAttribute(field, QStringLiteral("AXValue"));
    if (!value || value->trimmed().isEmpty())
        return std::nullopt;
    const auto second = snapshotFocusIdentity();
    if (!second || !focusSnapshotMatches(*first, *second))
        return std::nullopt;
    return Target{expectedPID, *focusedWindow, field, *value, *first};
}

std::optional<Target> captureAnchoredTarget(const AXElement& element, const std::optional<AXElement>& window,
                                            pid_t expectedPID) {
    const auto front = frontmost();
    if (!front || front->processIdentifier != expectedPID || elementPid(element) != expectedPID)
        return std::nullopt;
    const auto focusedWindow =
        elementAttribute(ax().application(expectedPID), QStringLiteral("AXFocusedWindow"));
    const auto elementWindow = elementAttribute(element, QStringLiteral("AXWindow"));
    if (!focusedWindow || !elementWindow || *focusedWindow != *elementWindow)
        return std::nullopt;
    if (window && *window != *elementWindow)
        return std::nullopt;
    if (isSecureElement(element) || !focus(element))
        return std::nullopt;
    return captureFocusedTarget(expectedPID);
}

QString describeFocusedTargetFailure(pid_t expectedPID) {
    const auto front = frontmost();
    if (!front)
        return QStringLiteral("no frontmost app");
    if (front->processIdentifier != expectedPID)
        return QStringLiteral("frontmost app changed");
    const QString bundleID = bundleOf(*front);
    if (!config().allowlist().contains(bundleID))
        return QStringLiteral("app not allowlisted");
    const auto element = focusedElement();
    if (!element)
        return QStringLiteral("no focused element");
    const QString role = QStringLiteral("(role=") + roleForLog(element) + QLatin1Char(')');
    if (isSecureElement(*element))
        return QStringLiteral("secure field ") + role;
    if (isBrowser(bundleID)) {
        const auto url = documentURL(*element);
        if (!url)
            return QStringLiteral("no AXURL within %1 hops ").arg(maxDocumentHops) + role;
        const auto host = hostOf(*url);
        if (!host)
            return QStringLiteral("AXURL has no host ") + role;
        if (!hostAllowed(*host))
            return QStringLiteral("host not allowlisted ") + role;
    }
    if (elementPid(*element) != expectedPID)
        return QStringLiteral("focused element belongs to another process");
    const auto focusedWindow =
        elementAttribute(ax().application(expectedPID), QStringLiteral("AXFocusedWindow"));
    if (!focusedWindow)
        return QStringLiteral("no focused window ") + role;
    const auto fieldWindow = elementAttribute(*element, QStringLiteral("AXWindow"));
    if (!fieldWindow)
        return QStringLiteral("field has no window ") + role;
    if (*focusedWindow != *fieldWindow)
        return QStringLiteral("field is not in the focused window ") + role;
    const auto value = textAttribute(*element, QStringLiteral("AXValue"));
    if (!value)
        return QStringLiteral("no readable AXValue ") + role;
    if (value->trimmed().isEmpty())
        return QStringLiteral("field is empty ") + role;
    return QStringLiteral("focus changed between reads ") + role;
}

bool focus(const AXElement& element) {
    if (focusedElement() == element)
        return true;
    const AXError error = ax().setAttributeValue(element, QStringLiteral("AXFocused"), AXValue(true));
    if (error != AXError::success) {
        Logger::log(QStringLiteral("AXWriteback.focus: host refused focus (%1)").arg(toCode(error)));
        return false;
    }
    const auto deadline = now() + seconds(focusSettleSeconds);
    while (now() < deadline) {
        if (focusedElement() == element)
            return true;
        sleepFor(focusPollSeconds);
    }
    Logger::log(QStringLiteral("AXWriteback.focus: focus did not settle within %1s").arg(focusSettleSeconds));
    return false;
}

Acceptance acceptRewrite(const QString& rewrite, const Target& target) {
    handBackFocus(target);
    if (!isCurrentTarget(target)) {
        refocus(target);
        if (!isCurrentTarget(target))
            return Acceptance::refused;
    }
    if (ax().setAttributeValue(target.element, QStringLiteral("AXValue"), AXValue(rewrite)) ==
        AXError::success)
        return Acceptance::written;
    if (!isCurrentTarget(target))
        return Acceptance::refused;
    return clipboardPasteFallback(rewrite, target.focus) ? Acceptance::pasted : Acceptance::refused;
}

bool clipboardPasteFallback(const QString& text, const std::optional<FocusSnapshot>& snapshot) {
    if (!snapshot)
        return false;
    const auto current = snapshotFocusIdentity();
    if (!current || !focusSnapshotMatches(*snapshot, *current) ||
        !config().allowlist().contains(current->bundleID) || !current->element)
        return false;

    Pasteboard& board = pasteboard();
    // A restore still waiting from an earlier paste saved the user's contents; the clipboard holds
    // only that earlier rewrite now. Once the user copied something else, that is what comes back.
    const bool takeOver = pending && board.holdsOwnText(pending->text);
    const QMap<QString, QByteArray> saved = takeOver ? pending->saved : saveClipboard(board);
    if (!board.clear())
        return false; // a clipboard this process cannot own (a Wayland session): nothing pasted
    if (!board.setString(text)) {
        board.writeBack(saved);
        return false;
    }
    if (!selectWholeDraft(*current->element) || !keys().post(keyCodeV, KeyTable::EventFlags::Command)) {
        // No key reached the app: the user's clipboard comes back at once.
        if (board.holdsOwnText(text))
            board.writeBack(saved);
        return false;
    }
    Logger::log(
        QStringLiteral(
            "AXWriteback: clipboard-paste fallback fired (text length %1; will restore %2 prior types)")
            .arg(Text::graphemeCount(text))
            .arg(saved.size()));

    if (pending)
        pending->timers->cancel(pending->token);
    PendingRestore restore;
    restore.generation = ++restoreGeneration;
    restore.timers = timers();
    restore.board = installed.pasteboard;
    restore.text = text;
    restore.saved = saved;
    restore.token = restore.timers->schedule(restoreDelaySeconds, [generation = restore.generation] {
        if (!pending || pending->generation != generation)
            return; // taken over by a later paste
        const PendingRestore due = std::move(*pending);
        pending.reset();
        restoreIfStillOurs(due.board, due.text, due.saved);
    });
    pending = std::move(restore);
    return true;
}

std::optional<QRectF> anchorRectForFocusedElement() {
    const auto element = focusedElement();
    const auto elementRect = element ? screenRect(*element) : std::nullopt;
    const auto windowRect = focusedWindowRect();
    std::optional<QRectF> rect;
    if (!elementRect)
        rect = windowRect;
    else if (windowRect && elementRect->width() >= 0.8 * windowRect->width() &&
             elementRect->height() >= 0.6 * windowRect->height())
        rect = windowRect;
    else
        rect = elementRect;
    if (!rect)
        return std::nullopt;
    if (const auto main = screens()->primaryScreen()) {
        const QRectF& v = main->visibleFrame;
        const double x = std::max(v.x(), std::min(rect->x(), v.x() + v.width() - 20));
        const double y = std::max(v.y() + 20, rect->y());
        rect->moveTo(x, y);
    }
    return rect;
}

} // namespace AXWriteback
