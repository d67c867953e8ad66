#include "PopoverController.h"

#include "Platform/accessibility/Accessibility.h"
#include "Platform/appearance/Appearance.h"
#include "Platform/foundation/NotificationCenter.h"
#include "Platform/foundation/UserDefaults.h"
#include "Platform/hotkeys/GlobalHotKeys.h"
#include "Platform/input/DisplaySession.h"
#include "Platform/tray/TrayHostWatch.h"
#include "Platform/tray/TrayPanel.h"
#include "analysis/InstantScorer.h"
#include "core/Logger.h"
#include "core/PopoverHotkey.h"
#include "telemetry/Funnel.h"
#include "ui/menubar/MenuBarGlyphRenderer.h"
#include "ui/menubar/PopoverContentView.h"
#include "ui/menubar/PopoverKeyMonitor.h"
#include "ui/menubar/PopoverPlacement.h"
#include "ui/menubar/PopoverShare.h"
#include "ui/menubar/QtTrayIcon.h"
#include "ui/menubar/StatusPopoverWindow.h"

#include <QAction>
#include <QCursor>
#include <QGuiApplication>
#include <QMenu>
#include <QScreen>
#include <QTimer>

namespace {

const QString captureDeferredKey = QStringLiteral("onboarding.captureDeferred");
// Until an XEmbed tray has docked the item its place is unknown, and so is the panel's colour there.
constexpr int dockPollMs = 100;
constexpr int dockPollLimit = 50;

QString yesNo(bool value) {
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

QRect primaryAvailable() {
    QScreen* primary = QGuiApplication::primaryScreen();
    return primary ? primary->availableGeometry() : QRect();
}

} // namespace

PopoverController::PopoverController(Dependencies dependencies, QObject* parent)
    : QObject(parent), deps_(std::move(dependencies)) {
    if (!deps_.hotKeys)
        deps_.hotKeys = &GlobalHotKeys::shared();
    if (!deps_.config)
        deps_.config = &Config::shared();
    if (!deps_.clock)
        deps_.clock = Clock::system();
    if (!deps_.trayHosts)
        deps_.trayHosts = TrayHostWatch::current();
    if (!deps_.trayPanel)
        deps_.trayPanel = TrayPanel::current();
    if (!deps_.appearance)
        deps_.appearance = Appearance::shared();
    if (!deps_.defaults)
        deps_.defaults = &UserDefaults::standard();
    if (!deps_.makeTrayIcon)
        deps_.makeTrayIcon = [] { return std::make_unique<QtTrayIcon>(); };
    if (!deps_.makeContent)
        deps_.makeContent = [] { return std::make_unique<PopoverContentView>(); };
    if (!deps_.isProcessTrusted)
        deps_.isProcessTrusted = [] { return Accessibility::current()->isProcessTrusted(false); };
    if (!deps_.popoverOpened)
        deps_.popoverOpened = [](const QString& source) { Funnel::popoverOpened(source); };
    if (!deps_.markCaptureEnabledIfFirst)
        deps_.markCaptureEnabledIfFirst = [] { Funnel::markCaptureEnabledIfFirst(); };
    if (!deps_.cursorPosition)
        deps_.cursorPosition = [] { return QCursor::pos(); };
    if (!deps_.isWayland)
        deps_.isWayland = [] { return DisplaySession::isWayland(); };
    if (!deps_.analysis.clock)
        deps_.analysis.clock = deps_.clock;
    menu_ = deps_.statusMenu;

    // 1. The popover and its content.
    content_ = deps_.makeContent();
    window_ = std::make_unique<StatusPopoverWindow>(content_->widget());
    connect(window_.get(), &StatusPopoverWindow::closed, this, &PopoverController::stopMosaicLiveRefresh);
    analysis_ = new OnDemandTodayAnalysis(deps_.analysis, this);

    // 4. The content's callbacks.
    const QPointer<PopoverController> self(this);
    content_->onOpenWindow = [self] {
        if (!self)
            return;
        self->closePopover();
        if (self->deps_.openMainWindow)
            self->deps_.openMainWindow();
    };
    content_->onResize = [self](const QSize& size) {
        if (self && size.isValid())
            self->window_->setFixedSize(size);
    };
    content_->onExpandRequested = [self] {
        if (self)
            self->openExpandWindowImpl();
    };
    content_->onShareRequested = [self](QWidget* anchor) {
        if (!self)
            return;
        Logger::log(QStringLiteral("popover-share: direct daily invoked"));
        self->performShareFromPopover(anchor, ShareFormat::png);
    };
    content_->onMilestoneShareRequested = [self](const PendingMilestone& milestone, QWidget* anchor) {
        if (self)
            self->shareMilestoneFromPopover(milestone, anchor);
    };
    PopoverShare::Dependencies sharing;
    sharing.sharing = deps_.sharing;
    sharing.anchor = [self](const std::optional<QRect>& pressedButton) -> std::optional<ShareAnchor> {
        if (!self)
            return std::nullopt;
        const std::optional<QRect> rect = self->shareAnchorRect(pressedButton);
        if (!rect)
            return std::nullopt;
        return ShareAnchor{*rect};
    };
    sharing.activateApplication = [self] {
        if (self && self->deps_.activateApplication)
            self->deps_.activateApplication();
    };
    sharing.closePopover = [self] {
        if (self)
            self->closePopover();
    };
    sharing.refreshAchievements = [self] {
        if (self)
            self->content_->refreshAchievements();
    };
    share_ = new PopoverShare(std::move(sharing), this);

    // 5. Trust changes, and 6. the trust now.
    if (deps_.installTrustHandler)
        deps_.installTrustHandler([self](bool trusted) {
            if (self)
                self->handleTrustChanged(trusted);
        });
    const bool trusted = deps_.isProcessTrusted();
    content_->setAccessibilityBannerVisible(!trusted);
    state_ = trusted ? MenuBarState::capturing : MenuBarState::error;

    // 2 and 7. The button, once the desktop has a tray host; its image follows the appearance.
    trayHostObserver_ = deps_.trayHosts->addObserver([self](bool present) {
        if (!self || !present)
            return;
        // A tray that comes back docks the one item again, maybe elsewhere.
        if (self->trayIcon_)
            self->watchDocking();
        else
            self->ensureTrayIcon();
    });
    if (deps_.trayHosts->hostPresent())
        ensureTrayIcon();
    if (deps_.appearance)
        connect(deps_.appearance.get(), &Appearance::appearanceChanged, this,
                &PopoverController::refreshMenuBarIcon);
    if (menu_)
        connect(menu_, &QMenu::aboutToShow, this, &PopoverController::closePopover);

    // 8. The summon hot key.
    hotkey_ = std::make_unique<PopoverHotkey>(*deps_.hotKeys, *deps_.config, [self] {
        if (self)
            self->showSummoned(QStringLiteral("summon_hotkey"));
    });
    hotkey_->registerHotkey();
}

PopoverController::~PopoverController() {
    // The window's hide would call back into a controller that is going.
    window_->disconnect(this);
    window_->hide();
    // The hot key, the scoring observer, the key monitor and the timer, in that order.
    hotkey_.reset();
    if (scoringDidLandObserver_)
        NotificationCenter::shared().removeObserver(*std::exchange(scoringDidLandObserver_, std::nullopt));
    expandKeyMonitor_.reset();
    if (mosaicPollTimer_)
        deps_.clock->cancel(*std::exchange(mosaicPollTimer_, std::nullopt));
    if (trayHostObserver_)
        deps_.trayHosts->removeObserver(*trayHostObserver_);
    removeOpenItem();
    trayIcon_.reset();
    // The content's widget before the window that shows it.
    content_.reset();
}

QString PopoverController::todayLocalISO(const QDateTime& now) {
    return now.toLocalTime().date().toString(QStringLiteral("yyyy-MM-dd"));
}

bool PopoverController::hotkeyRegistrationFailed() {
    return PopoverHotkey::registrationFailed();
}

bool PopoverController::isShown() const {
    return window_->isVisible();
}

int PopoverController::liveRefreshParts() const {
    return int(mosaicPollTimer_.has_value()) + int(scoringDidLandObserver_.has_value()) +
           int(expandKeyMonitor_ != nullptr);
}

QRectF PopoverController::anchorRect() const {
    const QRect geometry = trayIcon_ ? trayIcon_->geometry() : QRect();
    return PopoverPlacement::anchor(geometry, clickedAt_, primaryAvailable());
}

// ---- The button -------------------------------------------------------------------------------------

void PopoverController::ensureTrayIcon() {
    if (trayIcon_)
        return;
    // Qt takes a StatusNotifierItem host whenever one is registered at its first tray call.
    statusNotifier_ = deps_.trayHosts->statusNotifierHostPresent();
    trayIcon_ = deps_.makeTrayIcon();
    if (!trayIcon_)
        return;
    Logger::log(QStringLiteral("status item: tray host found (") +
                (statusNotifier_ ? QStringLiteral("StatusNotifierItem") : QStringLiteral("XEmbed")) + u')');
    if (statusNotifier_)
        addOpenItem();
    if (menu_)
        trayIcon_->setContextMenu(menu_);
    connect(trayIcon_.get(), &TrayIcon::activated, this, &PopoverController::onActivated);
    refreshMenuBarIcon();
    trayIcon_->show();
    watchDocking();
}

void PopoverController::watchDocking() {
    if (!trayIcon_ || statusNotifier_)
        return;
    // Qt reports a place of its own before the tray has docked the item: redrawn each time the place
    // changes for a while, on the colour of the panel round it.
    dockPolls_ = 0;
    lastDockPlace_ = trayIcon_->geometry();
    if (!dockWatch_) {
        dockWatch_ = new QTimer(this);
        dockWatch_->setInterval(dockPollMs);
        connect(dockWatch_, &QTimer::timeout, this, [this] {
            const QRect place = trayIcon_ ? trayIcon_->geometry() : QRect();
            if (place != lastDockPlace_) {
                lastDockPlace_ = place;
                refreshMenuBarIcon();
            }
            if (++dockPolls_ >= dockPollLimit)
                dockWatch_->stop();
        });
    }
    dockWatch_->start();
}

void PopoverController::addOpenItem() {
    if (!menu_ || openItem_)
        return;
    QAction* first = menu_->actions().value(0, nullptr);
    openItem_ = new QAction(openItemTitle, menu_);
    connect(openItem_, &QAction::triggered, this, [this] { togglePopover(); });
    openItemSeparator_ = new QAction(menu_);
    openItemSeparator_->setSeparator(true);
    menu_->insertAction(first, openItem_);
    menu_->insertAction(first, openItemSeparator_);
}

void PopoverController::removeOpenItem() {
    delete openItem_.data();
    delete openItemSeparator_.data();
}

void PopoverController::onActivated(QSystemTrayIcon::ActivationReason reason) {
    // Context: the tray (XEmbed) or the host pops the menu itself; other clicks do nothing.
    if (reason != QSystemTrayIcon::Trigger)
        return;
    // A host that does not say where the item is: the popover hangs from where it was clicked.
    if (trayIcon_ && trayIcon_->geometry().isEmpty() && !deps_.isWayland()) {
        clickedAt_ = deps_.cursorPosition();
        lastActivatedAt_ = clickedAt_;
    }
    togglePopover();
    clickedAt_.reset();
}

void PopoverController::togglePopover() {
    Logger::log(QStringLiteral("togglePopover fired (isShown=") + yesNo(isShown()) + u')');
    if (signedOutRecoveryMode_) {
        closePopover();
        openPondrelSettingsFromMenu();
        return;
    }
    if (isShown())
        closePopover();
    else
        showSummoned(QStringLiteral("menu_bar"));
}

void PopoverController::openPondrelSettingsFromMenu() {
    Logger::log(QStringLiteral("status menu: Pondrel Settings selected"));
    closePopover();
    if (deps_.activateApplication)
        deps_.activateApplication();
    if (deps_.openSettings)
        deps_.openSettings();
}

void PopoverController::closePopover() {
    if (isShown())
        window_->close();
}

// ---- The summon -------------------------------------------------------------------------------------

void PopoverController::showSummoned(const QString& source) {
    Logger::log(QStringLiteral("showSummoned: enter (") + source + u')');
    // Without a button the popover still opens, at the corner.
    if (!hasButton())
        Logger::log(QStringLiteral("showSummoned: NO button"));
    deps_.popoverOpened(source);
    content_->render();
    Logger::log(QStringLiteral("showSummoned: activating app"));
    if (deps_.activateApplication)
        deps_.activateApplication();
    Logger::log(QStringLiteral("showSummoned: calling popover.show"));
    lastAnchor_ = anchorRect();
    if (deps_.isWayland()) {
        window_->showAt(std::nullopt); // the compositor places popups
    } else {
        const QRect place =
            PopoverPlacement::placement(lastAnchor_, window_->size(), PopoverPlacement::currentScreens());
        window_->showAt(place.topLeft());
    }
    Logger::log(QStringLiteral("showSummoned: popover.show returned"));
    state_ = deps_.isProcessTrusted() ? MenuBarState::capturing : MenuBarState::error;
    refreshMenuBarIcon();
    startMosaicLiveRefresh();
    analysis_->maybeRun(todayLocalISO(deps_.clock->now()));
}

void PopoverController::startMosaicLiveRefresh() {
    stopMosaicLiveRefresh();
    const QPointer<PopoverController> self(this);
    mosaicPollTimer_ = deps_.clock->scheduleRepeating(liveRefreshSeconds, liveRefreshSeconds, [self] {
        if (self)
            self->content_->refreshTiles();
    });
    scoringDidLandObserver_ = NotificationCenter::shared().addObserver(
        InstantScorer::scoringDidLandNotification, [self](const Notification&) {
            if (self)
                self->content_->refreshTiles();
        });
    // Each runs after the key has been handled: both replace or remove the monitor itself.
    expandKeyMonitor_ = std::make_unique<PopoverKeyMonitor>(
        hotkey_->chord(),
        [self] {
            if (self)
                QMetaObject::invokeMethod(
                    self.data(), [self] { self->showSummoned(QStringLiteral("summon_hotkey")); },
                    Qt::QueuedConnection);
        },
        [self] {
            if (self)
                QMetaObject::invokeMethod(
                    self.data(), [self] { self->openExpandWindowImpl(); }, Qt::QueuedConnection);
        });
}

void PopoverController::stopMosaicLiveRefresh() {
    if (mosaicPollTimer_)
        deps_.clock->cancel(*std::exchange(mosaicPollTimer_, std::nullopt));
    if (scoringDidLandObserver_)
        NotificationCenter::shared().removeObserver(*std::exchange(scoringDidLandObserver_, std::nullopt));
    expandKeyMonitor_.reset();
}

// ---- The expanded wall, sharing, trust --------------------------------------------------------------

void PopoverController::openExpandWindowImpl() {
    closePopover();
    if (expandWindow_) {
        expandWindow_->refresh();
        expandWindow_->present();
        return;
    }
    if (!deps_.makeExpandWindow)
        return;
    expandWindow_ = deps_.makeExpandWindow(todayLocalISO(deps_.clock->now()));
    if (!expandWindow_)
        return;
    const QPointer<PopoverController> self(this);
    ExpandWindow* made = expandWindow_.get();
    expandWindow_->onClose = [self, made] {
        if (!self || self->expandWindow_.get() != made)
            return;
        // Forgotten now, released once its own close has returned.
        std::shared_ptr<ExpandWindow> closing(std::move(self->expandWindow_));
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [closing] {}, Qt::QueuedConnection);
    };
    expandWindow_->present();
    Logger::log(QStringLiteral("expand window opened"));
}

void PopoverController::shareToday(const std::optional<QRect>& pressedButton) {
    if (deps_.shareDaily)
        deps_.shareDaily(nullptr);
    else
        share_->performShareFromPopover(ShareFormat::png, pressedButton);
}

void PopoverController::performShareFromPopover(QWidget* anchor, ShareFormat format) {
    if (deps_.shareDaily)
        deps_.shareDaily(anchor);
    else
        share_->performShareFromPopover(format);
}

void PopoverController::shareMilestoneFromPopover(const PendingMilestone& milestone, QWidget* anchor) {
    if (deps_.shareMilestone)
        deps_.shareMilestone(milestone, anchor);
    else
        share_->shareMilestoneFromPopover(milestone);
}

std::optional<QRect> PopoverController::shareAnchorRect(const std::optional<QRect>& pressedButton) const {
    PopoverPlacement::ShareAnchorInputs in;
    in.wayland = deps_.isWayland();
    in.ourWindowFocused = QGuiApplication::focusWindow() != nullptr;
    in.pointer = deps_.cursorPosition();
    in.itemGeometry = trayIcon_ ? trayIcon_->geometry() : QRect();
    in.clickedAt = lastActivatedAt_;
    in.pressedButton = pressedButton;
    in.primaryAvailable = primaryAvailable();
    return PopoverPlacement::shareAnchor(in);
}

void PopoverController::handleTrustChanged(bool trusted) {
    state_ = trusted ? MenuBarState::capturing : MenuBarState::error;
    refreshMenuBarIcon();
    content_->setAccessibilityBannerVisible(!trusted);
    if (trusted) {
        deps_.defaults->remove(captureDeferredKey);
        deps_.markCaptureEnabledIfFirst();
    }
}

// ---- The image --------------------------------------------------------------------------------------

QColor PopoverController::panelLabelColour() const {
    MenuBarGlyphRenderer::Panel panel;
    panel.statusNotifier = statusNotifier_;
    if (!statusNotifier_) {
        panel.trayForeground = deps_.trayPanel->trayForeground();
        const QRect geometry = trayIcon_ ? trayIcon_->geometry() : QRect();
        if (!panel.trayForeground && !geometry.isEmpty()) {
            QScreen* screen = QGuiApplication::screenAt(geometry.center());
            const qreal ratio = screen ? screen->devicePixelRatio() : 1.0;
            const QRect device(QPoint(qRound(geometry.x() * ratio), qRound(geometry.y() * ratio)),
                               QSize(qRound(geometry.width() * ratio), qRound(geometry.height() * ratio)));
            panel.ringLuminance = deps_.trayPanel->ringLuminance(device);
        }
    }
    panel.topBarAlwaysDark = deps_.trayPanel->topBarAlwaysDark();
    panel.appearanceDark = deps_.appearance && deps_.appearance->isDark();
    return MenuBarGlyphRenderer::labelColour(panel);
}

void PopoverController::refreshMenuBarIcon() {
    if (!trayIcon_)
        return;
    labelColour_ = panelLabelColour();
    icon_ = MenuBarGlyphRenderer::icon(shownState(), labelColour_);
    trayIcon_->setIcon(icon_);
}
