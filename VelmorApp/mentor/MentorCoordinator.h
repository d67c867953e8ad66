#pragma once

#include "Platform/accessibility/AXElement.h"
#include "Platform/languagemodel/CancellationToken.h"
#include "core/HotkeyManager.h"
#include "core/AppAccessibility.h"
#include "mentor/MentorPanel.h"
#include "mentor/MentorWriteback.h"
#include "services/RewritePrompts.h"

#include <QElapsedTimer>
#include <QMap>
#include <QPointer>
#include <QObject>
#include <QRectF>
#include <QString>
#include <QVariantMap>

#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <sys/types.h>

class Analytics;
class Config;
class Database;
class GlobalHotKeys;
class PondrelLlmClient;
class QThreadPool;
class RewriteTracker;
class UserDefaults;
class Workspace;

// Drives the rewrite mentor from the hot key (or the glyph's improve action) until its panel closes:
// reads the draft in the focused prompt field of the frontmost allowed AI app, asks the scoring
// service for the draft's weakest measure and a rewrite through it, shows the panel, and on
// acceptance writes the rewrite into that very field, tracks it, stores it and reports it. Only the
// redacted draft is ever sent or stored, and no prompt text is logged.
//
// One coordinator exists while the capture runtime runs. Main thread only; the service requests run
// on the worker pool and come back to the main thread, where an answer is applied only while the
// session that asked for it is still open.
class MentorCoordinator : public QObject {
    Q_OBJECT

public:
    // Capture's current composer: its element and window, and the process and app it belongs to.
    struct PromptFieldHandle {
        AXElement element;
        std::optional<AXElement> window;
        pid_t pid = 0;
        QString bundleID;
    };
    using PromptFieldHandleProvider = std::function<std::optional<PromptFieldHandle>()>;

    // An empty member takes the default named beside it.
    struct Dependencies {
        std::unique_ptr<MentorPanel> panel;         // required: the floating panel, owned
        std::shared_ptr<MentorWriteback> writeback; // MentorWriteback::system()
        std::shared_ptr<Workspace> workspace;       // Workspace::current()
        GlobalHotKeys* hotKeys = nullptr;           // the hot-key manager's default
        const Config* config = nullptr;             // Config::shared()
        const PondrelLlmClient* client = nullptr;   // PondrelLlmClient::shared()
        Database* store = nullptr;                  // Database::shared()
        RewriteTracker* tracker = nullptr;          // RewriteTracker::shared()
        Analytics* analytics = nullptr;             // Analytics::shared()
        UserDefaults* defaults = nullptr;           // UserDefaults::standard(): the next-draft nudge
        QThreadPool* pool = nullptr;                // QThreadPool::globalInstance()
        std::function<double()> now;                // the wall clock, seconds since 1970
        std::function<void(const QString&, AppAccessibility::Priority)>
            announce; // AppAccessibility::announce
    };

    static constexpr const char* defaultLens = "breadth_of_approach";

    // Wires the hot key, the panel and the hot-key recorder's two notices; registers no hot key.
    explicit MentorCoordinator(Dependencies dependencies, QObject* parent = nullptr);
    ~MentorCoordinator() override;
    MentorCoordinator(const MentorCoordinator&) = delete;
    MentorCoordinator& operator=(const MentorCoordinator&) = delete;

    HotkeyManager& hotkey() { return hotkey_; }
    MentorPanel& panel() { return *panel_; }

    // Set by the shell after creation: reads capture's composer handle under capture's lock. Used
    // only when no field is focused and the handle belongs to the frontmost app.
    PromptFieldHandleProvider promptFieldHandle;

    // "hotkey" or "glyph": starts the mentor on the focused draft, or closes the panel when shown.
    void onHotkeyPressed(const QString& trigger);
    // The panel's accept: the final text (trimmed, perhaps edited), the shown measure, whether edited.
    void onAccepted(const QString& text, const QString& measure, bool edited);
    void onLensSwitched(const QString& from, const QString& to);
    // Every close of the panel ends here.
    void onDismissed();
    // Releases the hot key, cancels the requests and closes the panel; safe to call again.
    void stop();

    // The sentence shown for a draft under 8 characters, naming the stored shortcut.
    QString tooShortText() const;

    // The panel's text and the analytics code of a failed rewrite request.
    static QString failureReason(const std::exception_ptr& error);
    static QString failureCode(const std::exception_ptr& error);

private:
    // A request's handle: cancelling it makes its answer end silently.
    using TaskHandle = std::optional<CancellationToken>;

    void beginSession(const QString& state, const QString& trigger);
    void startAutoLensRewrite();
    void requestRewrite(const QString& measure, const QString& lensSource);
    // One rewrite request as its answer needs it back on the main thread.
    struct RewriteRequest {
        quint64 epoch = 0;
        QString measure;
        QString lensSource;
        QElapsedTimer start;
        CancellationToken token;
    };
    void applyWeakestMeasure(quint64 epoch, const std::optional<QString>& measure);
    void applyRewriteOutcome(const RewriteRequest& request,
                             const std::optional<RewritePrompts::RewriteResult>& answer,
                             const std::exception_ptr& error);
    void showNoText(pid_t pid, bool noFrontmost, const std::optional<QRectF>& anchor);
    void cancelRequests();
    void track(const QString& event, const QVariantMap& properties);

    const Config& config_;
    HotkeyManager hotkey_;
    const std::unique_ptr<MentorPanel> panel_;
    const std::shared_ptr<MentorWriteback> writeback_;
    const std::shared_ptr<Workspace> workspace_;
    const PondrelLlmClient* client_;
    Database* store_;
    RewriteTracker* tracker_;
    Analytics* analytics_;
    UserDefaults& defaults_;
    QThreadPool* pool_;
    std::function<double()> now_;
    std::function<void(const QString&, AppAccessibility::Priority)> announce_;

    TaskHandle activeRewriteTask_;
    TaskHandle activeRecommendationTask_;
    QString capturedText_;
    std::optional<MentorWriteback::Target> capturedTarget_;
    QString redactedCapturedText_;
    std::optional<QRectF> capturedAnchor_;
    QMap<QString, RewritePrompts::RewriteResult> sessionResults_;
    quint64 sessionEpoch_ = 0;
    std::optional<QString> panelState_;
    bool hadResult_ = false;
    bool acceptedThisSession_ = false;

    quint64 recordingBeganToken_ = 0;
    quint64 configDidChangeToken_ = 0;
};
