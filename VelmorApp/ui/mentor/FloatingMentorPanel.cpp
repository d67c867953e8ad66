#include "FloatingMentorPanel.h"

#include "Platform/accessibility/ScreenGeometry.h"
#include "Platform/input/DisplaySession.h"
#include "Platform/windowing/Windowing.h"
#include "Platform/workspace/Workspace.h"
#include "core/Config.h"
#include "core/HotkeyManager.h"
#include "core/Logger.h"
#include "mentor/MentorPanelPlacement.h"
#include "ui/design/CloseOnCommandWWindow.h"
#include "ui/mentor/MentorBlockedView.h"
#include "ui/mentor/MentorFailedView.h"
#include "ui/mentor/MentorLoadingView.h"
#include "ui/mentor/MentorNoTextView.h"
#include "ui/mentor/MentorRewriteView.h"
#include "ui/mentor/MentorWindow.h"

#include <QApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLayout>
#include <QWindow>

#include <unistd.h>

namespace {

bool closesPanel(const QKeyEvent* key) {
    return key->key() == Qt::Key_Escape || CloseOnCommandWWindow::isCloseChord(key);
}

} // namespace

FloatingMentorPanel::FloatingMentorPanel() : FloatingMentorPanel(Dependencies{}) {}

FloatingMentorPanel::FloatingMentorPanel(Dependencies d)
    : clock_(d.clock ? std::move(d.clock) : Clock::system()),
      screens_(d.screens ? std::move(d.screens) : ScreenGeometry::current()),
      workspace_(d.workspace ? std::move(d.workspace) : Workspace::current()),
      windowing_(d.windowing ? std::move(d.windowing) : Windowing::current()),
      inputMonitor_(d.inputMonitor ? d.inputMonitor : &GlobalInputMonitor::shared()),
      config_(d.config ? *d.config : Config::shared()),
      wayland_(d.wayland.value_or(DisplaySession::isWaylandSession())),
      window_(std::make_unique<MentorWindow>(!wayland_)),
      frame_(0, 0, MentorPanelPlacement::width, MentorPanelPlacement::initialHeight) {
    window_->resize(int(frame_.width()), int(frame_.height()));
    connect(qGuiApp, &QGuiApplication::focusWindowChanged, this, &FloatingMentorPanel::focusWindowChanged);
}

FloatingMentorPanel::~FloatingMentorPanel() {
    // Nothing reaches the owner any more: no callback, timer or monitor outlives the panel.
    onAccept = nullptr;
    onLensSwitch = nullptr;
    onDismiss = nullptr;
    removeDismissMonitors();
    if (autoDismiss_)
        clock_->cancel(*autoDismiss_);
    disconnect(qGuiApp, nullptr, this, nullptr);
}

QString FloatingMentorPanel::chordText() const {
    const std::optional<Config::Hotkey> stored = config_.mentorHotkey();
    return HotkeyManager::displayString(stored ? stored->keyCode : HotkeyManager::defaultKeyCode,
                                        stored ? stored->modifierFlags : HotkeyManager::defaultModifiers);
}

QRectF FloatingMentorPanel::visibleArea() const {
    return MentorPanelPlacement::visibleArea(screens_.get());
}

QPointF FloatingMentorPanel::computeOrigin(const std::optional<QRectF>& anchorRect) const {
    return MentorPanelPlacement::computeOrigin(anchorRect, frame_.width(), frame_.height(), visibleArea());
}

void FloatingMentorPanel::show(const State& state, const std::optional<QRectF>& anchorRect) {
    // Asked each time: a compositor may have come or gone since the last show.
    window_->setCompositing(windowing_->compositorActive());
    apply(state);
    const QPointF origin = computeOrigin(anchorRect);
    Logger::log(MentorPanelPlacement::originLogLine(anchorRect, origin));
    frame_.moveTo(origin.x(), origin.y() - frame_.height());
    applyGeometry();
    window_->show();
    window_->raise(); // over whatever stacked itself on top since the last show
    if (wayland_)
        window_->activateWindow(); // the only way Esc and Ctrl+W can reach it there
    installDismissMonitors();
}

void FloatingMentorPanel::update(const State& state) {
    apply(state);
}

void FloatingMentorPanel::updateLoadingMeasure(const QString& measure) {
    auto* loading = qobject_cast<MentorLoadingView*>(current_.data());
    if (!loading)
        return;
    loading->setMeasure(measure);
    fitHeight();
}

void FloatingMentorPanel::hide() {
    removeDismissMonitors();
    const bool handBack = holdsKeyboard() && !closedByOutsideClick_;
    releaseKeyboard();
    window_->hide();
    if (handBack && handBackWindow_ != 0) {
        Logger::log(QStringLiteral("MentorPanel: keyboard handed back to window %1").arg(handBackWindow_));
        workspace_->activate(handBackWindow_);
    }
    handBackWindow_ = 0;
    closedByOutsideClick_ = false;
}

void FloatingMentorPanel::dismiss() {
    hide();
    if (onDismiss)
        onDismiss();
}

bool FloatingMentorPanel::isVisible() const {
    return window_->isVisible();
}

bool FloatingMentorPanel::holdsKeyboard() const {
    if (!tookKeyboard_)
        return false;
    // Another window of ours that took the keyboard since keeps it.
    const QWindow* focused = QGuiApplication::focusWindow();
    return !focused || focused == window_->windowHandle();
}

void FloatingMentorPanel::takeKeyboard() {
    if (wayland_ || !window_->isVisible())
        return;
    QWindow* handle = window_->windowHandle();
    if (!handle)
        return;
    if (!tookKeyboard_) {
        const std::optional<RunningApplication> front = workspace_->frontmostApplication();
        handBackWindow_ = front && front->processIdentifier != getpid()
                              ? workspace_->frontmostWindowNumber(front->processIdentifier)
                              : 0;
        Logger::log(QStringLiteral("MentorPanel: keyboard taken (front window %1)").arg(handBackWindow_));
    }
    tookKeyboard_ = true;
    // On the QWindow itself: QWidget::setWindowFlags would re-create the window and hide it.
    handle->setFlag(Qt::WindowDoesNotAcceptFocus, false);
    window_->activateWindow();
}

void FloatingMentorPanel::releaseKeyboard() {
    if (!tookKeyboard_)
        return;
    tookKeyboard_ = false;
    if (QWindow* handle = window_->windowHandle())
        handle->setFlag(Qt::WindowDoesNotAcceptFocus, !wayland_);
}

void FloatingMentorPanel::apply(const State& state) {
    const quint64 epoch = ++stateEpoch_;
    if (autoDismiss_) {
        clock_->cancel(*autoDismiss_);
        autoDismiss_.reset();
    }
    // The old view may be the one whose action brought us here: it goes once that action returns.
    if (QWidget* old = current_.data()) {
        window_->contentHost()->layout()->removeWidget(old);
        old->hide();
        old->deleteLater();
    }
    QWidget* view = buildView(state);
    window_->contentHost()->layout()->addWidget(view);
    current_ = view;

    const double delay = state.kind == State::Kind::failed   ? failedSeconds
                         : state.kind == State::Kind::noText ? noTextSeconds
                                                             : 0;
    if (delay > 0) {
        QPointer<FloatingMentorPanel> self(this);
        autoDismiss_ = clock_->schedule(delay, [self, epoch] {
            if (self && self->stateEpoch_ == epoch) {
                self->autoDismiss_.reset();
                self->dismiss();
            }
        });
    }
    fitHeight();
}

QWidget* FloatingMentorPanel::buildView(const State& state) {
    QPointer<FloatingMentorPanel> self(this);
    auto dismissAction = [self] {
        if (self)
            self->dismiss();
    };
    QWidget* host = window_->contentHost();
    switch (state.kind) {
    case State::Kind::loading:
        return new MentorLoadingView(state.measure, clock_, host);
    case State::Kind::rewrite: {
        const QString measure = state.measure.value_or(QString());
        auto* view = new MentorRewriteView(
            measure, state.result,
            [self, measure](const QString& text, bool edited) {
                if (self && self->onAccept)
                    self->onAccept(text, measure, edited);
            },
            [self, measure](const QString& chosen) {
                if (self && self->onLensSwitch)
                    self->onLensSwitch(measure, chosen);
            },
            dismissAction, host);
        view->onTextPressed = [self] {
            if (self)
                self->takeKeyboard();
        };
        return view;
    }
    case State::Kind::failed:
        return new MentorFailedView(state.reason, dismissAction, host);
    case State::Kind::blocked:
        return new MentorBlockedView(dismissAction, host);
    case State::Kind::noText:
        break;
    }
    return new MentorNoTextView(chordText(), dismissAction, host);
}

void FloatingMentorPanel::fitHeight() {
    const int width = int(MentorPanelPlacement::width);
    double fitting = MentorPanelPlacement::initialHeight;
    if (QWidget* view = current_.data()) {
        view->ensurePolished();
        fitting = view->hasHeightForWidth() ? view->heightForWidth(width) : view->sizeHint().height();
    }
    const QRectF visible = visibleArea();
    frame_ = MentorPanelPlacement::resizedPreservingTop(
        frame_, MentorPanelPlacement::fittedHeight(fitting, visible), visible);
    applyGeometry();
}

void FloatingMentorPanel::applyGeometry() {
    const QSize size(qRound(frame_.width()), qRound(frame_.height()));
    if (wayland_) {
        window_->resize(size); // the compositor places it
        return;
    }
    const std::optional<QRectF> qt = screens_->qtRectFromScreen(frame_);
    // Without a screen the fallback area's own flip.
    const QRectF rect = qt ? *qt
                           : QRectF(frame_.x(), visibleArea().height() - frame_.y() - frame_.height(),
                                    frame_.width(), frame_.height());
    window_->setGeometry(QRect(QPoint(qRound(rect.x()), qRound(rect.y())), size));
}

void FloatingMentorPanel::installDismissMonitors() {
    removeDismissMonitors();
    monitorsInstalled_ = true;
    closedByOutsideClick_ = false;
    qApp->installEventFilter(this);
    QPointer<FloatingMentorPanel> self(this);
    outsideClickMonitor_ = inputMonitor_->addMonitor(
        GlobalInputMonitor::maskOf(GlobalInputMonitor::EventType::LeftMouseDown) |
            GlobalInputMonitor::maskOf(GlobalInputMonitor::EventType::RightMouseDown),
        [self](const GlobalInputMonitor::Event& event) {
            if (!self || !self->monitorsInstalled_ || self->frame_.contains(event.location))
                return;
            self->closedByOutsideClick_ = true;
            self->dismiss();
        });
    wasActive_ = wayland_ && window_->isActiveWindow();
}

void FloatingMentorPanel::removeDismissMonitors() {
    if (monitorsInstalled_ && qApp)
        qApp->removeEventFilter(this);
    monitorsInstalled_ = false;
    if (outsideClickMonitor_)
        inputMonitor_->removeMonitor(*outsideClickMonitor_);
    outsideClickMonitor_.reset();
    wasActive_ = false;
}

void FloatingMentorPanel::focusWindowChanged(QWindow* focused) {
    // Wayland lets no one watch other apps' clicks: losing the focus is the click outside.
    if (!wayland_ || !monitorsInstalled_)
        return;
    QWindow* ours = window_->windowHandle();
    if (focused && focused == ours) {
        wasActive_ = true;
        return;
    }
    if (!wasActive_)
        return;
    closedByOutsideClick_ = true;
    dismiss();
}

bool FloatingMentorPanel::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if ((type != QEvent::KeyPress && type != QEvent::ShortcutOverride) || !watched->isWidgetType())
        return false;
    // Only the panel's own keys: Esc in another window of ours is that window's business.
    if (static_cast<QWidget*>(watched)->window() != window_.get())
        return false;
    if (!closesPanel(static_cast<QKeyEvent*>(event)))
        return false;
    if (type == QEvent::ShortcutOverride) {
        event->accept(); // no shortcut takes it; the press follows
        return true;
    }
    dismiss();
    return true;
}
