#pragma once

#include "Platform/foundation/Clock.h"
#include "Platform/input/GlobalInputMonitor.h"
#include "mentor/MentorPanel.h"

#include <QObject>
#include <QPointer>
#include <QRectF>
#include <QWidget>

#include <cstdint>
#include <memory>
#include <optional>

class Config;
class MentorWindow;
class QWindow;
class ScreenGeometry;
class Windowing;
class Workspace;

// The mentor's panel on this desktop: a MentorWindow beside the AI app's prompt field showing one
// state view at a time, placed and sized in screen coordinates (points, y up), closed by Esc,
// Ctrl+W, a click outside it and its own timers. It never takes the focus by itself; a press in the
// rewrite text takes the keyboard so the user can type there, and closing gives it back to the AI
// app's window (unless the user clicked somewhere else, which moved the focus already).
// Main thread only. A released panel calls nothing back.
class FloatingMentorPanel final : public QObject, public MentorPanel {
    Q_OBJECT
public:
    static constexpr double failedSeconds = 3.5;
    static constexpr double noTextSeconds = 2.5;

    // An empty member takes the default named beside it.
    struct Dependencies {
        std::shared_ptr<Clock> clock;               // Clock::system(): delays and the step timer
        std::shared_ptr<ScreenGeometry> screens;    // ScreenGeometry::current()
        std::shared_ptr<Workspace> workspace;       // Workspace::current(): the AI app's window
        std::shared_ptr<Windowing> windowing;       // Windowing::current(): the compositor
        GlobalInputMonitor* inputMonitor = nullptr; // GlobalInputMonitor::shared(): outside clicks
        const Config* config = nullptr;             // Config::shared(): the stored chord
        std::optional<bool> wayland;                // DisplaySession::isWaylandSession()
    };

    FloatingMentorPanel();
    explicit FloatingMentorPanel(Dependencies dependencies);
    ~FloatingMentorPanel() override;

    void show(const State& state, const std::optional<QRectF>& anchorRect) override;
    void update(const State& state) override;
    void updateLoadingMeasure(const QString& measure) override;
    void hide() override;
    void dismiss() override;
    bool isVisible() const override;

    // Read-outs.
    MentorWindow* window() const { return window_.get(); }
    QWidget* current() const { return current_; }
    quint64 stateEpoch() const { return stateEpoch_; }
    // The window's frame in screen coordinates (y is its bottom edge).
    QRectF frame() const { return frame_; }
    QRectF visibleArea() const;
    // The top-left point for the window at its current size.
    QPointF computeOrigin(const std::optional<QRectF>& anchorRect) const;
    // A press in the rewrite text took the keyboard and nothing has moved it elsewhere since.
    bool holdsKeyboard() const;
    bool dismissMonitorsInstalled() const { return monitorsInstalled_; }

    // What a press in the rewrite text does: notes the AI app's window and takes the keyboard.
    void takeKeyboard();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void apply(const State& state);
    QWidget* buildView(const State& state);
    void fitHeight();
    void applyGeometry();
    void installDismissMonitors();
    void removeDismissMonitors();
    // Gives the window back its never-take-focus flag.
    void releaseKeyboard();
    void focusWindowChanged(QWindow* focused);
    QString chordText() const;

    std::shared_ptr<Clock> clock_;
    std::shared_ptr<ScreenGeometry> screens_;
    std::shared_ptr<Workspace> workspace_;
    std::shared_ptr<Windowing> windowing_;
    GlobalInputMonitor* inputMonitor_;
    const Config& config_;
    bool wayland_;

    std::unique_ptr<MentorWindow> window_;
    QPointer<QWidget> current_;
    quint64 stateEpoch_ = 0;
    std::optional<Clock::Token> autoDismiss_;
    QRectF frame_;

    bool monitorsInstalled_ = false;
    std::optional<GlobalInputMonitor::Token> outsideClickMonitor_;
    bool closedByOutsideClick_ = false;
    bool tookKeyboard_ = false;
    std::uint32_t handBackWindow_ = 0;
    bool wasActive_ = false; // Wayland: the window had the focus since it was shown
};
