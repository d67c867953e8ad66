#pragma once

#include "Platform/foundation/Clock.h"
#include "core/Config.h"
#include "recaps/MilestoneStore.h"
#include "ui/menubar/ExpandWindow.h"
#include "ui/menubar/MenuBarState.h"
#include "ui/menubar/OnDemandTodayAnalysis.h"
#include "ui/menubar/PopoverContent.h"
#include "ui/menubar/TrayIcon.h"
#include "ui/sharing/ShareServices.h"
#include "sharing/ShareFormat.h"

#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QRectF>
#include <QString>
#include <QSystemTrayIcon>

#include <functional>
#include <memory>
#include <optional>

class Appearance;
class GlobalHotKeys;
class PopoverHotkey;
class PopoverKeyMonitor;
class PopoverShare;
class QAction;
class QMenu;
class QTimer;
class StatusPopoverWindow;
class TrayHostWatch;
class TrayPanel;
class UserDefaults;

// The application's item in the desktop's tray: its button (made once the desktop has a tray host),
// the popover that opens from it with today's view, the summon hot key, the status image, and the
// on-demand analysis of today. One per start of the capture runtime; the shell keeps it, switched to
// its signed-out mode, when the user signs out. Main thread.
class PopoverController final : public QObject {
    Q_OBJECT
public:
    // Collaborators; an empty one takes the production default named beside it, or does nothing.
    struct Dependencies {
        GlobalHotKeys* hotKeys = nullptr;         // GlobalHotKeys::shared()
        const Config* config = nullptr;           // Config::shared()
        std::shared_ptr<Clock> clock;             // Clock::system(): the live refresh and the gate
        std::shared_ptr<TrayHostWatch> trayHosts; // TrayHostWatch::current()
        std::shared_ptr<TrayPanel> trayPanel;     // TrayPanel::current()
        std::shared_ptr<Appearance> appearance;   // Appearance::shared()
        UserDefaults* defaults = nullptr;         // UserDefaults::standard()
        std::function<std::unique_ptr<TrayIcon>()> makeTrayIcon;      // QtTrayIcon
        std::function<std::unique_ptr<PopoverContent>()> makeContent; // PopoverContentView
        // The expanded day wall for a day; none: an expand request only closes the popover.
        std::function<std::unique_ptr<ExpandWindow>(const QString& isoDate)> makeExpandWindow;
        // Today's share and a milestone's; none: the controller's own (performShareFromPopover,
        // shareMilestoneFromPopover) over `sharing`.
        std::function<void(QWidget* anchor)> shareDaily;
        std::function<void(const PendingMilestone& milestone, QWidget* anchor)> shareMilestone;
        ShareServices sharing;
        std::function<bool()> isProcessTrusted; // Accessibility::current()->isProcessTrusted()
        // Puts the trust handler in the capture engine's one slot (replacing any earlier one).
        std::function<void(std::function<void(bool trusted)> handler)> installTrustHandler;
        std::function<void(const QString& source)> popoverOpened; // Funnel::popoverOpened
        std::function<void()> markCaptureEnabledIfFirst;          // Funnel::markCaptureEnabledIfFirst
        std::function<void()> openMainWindow;                     // the main window on today's recap
        std::function<void()> openSettings; // the main window on settings (without an account: sign-in)
        std::function<void()> activateApplication;
        QMenu* statusMenu = nullptr;            // the tray's context menu (the application menu); not owned
        std::function<QPoint()> cursorPosition; // QCursor::pos()
        std::function<bool()> isWayland;        // DisplaySession::isWayland()
        OnDemandTodayAnalysis::Dependencies analysis;
    };

    // The first item of the menu on StatusNotifierItem hosts, which open the menu on a left click.
    static inline const QString openItemTitle = QStringLiteral("Open Pondrel");
    static constexpr double liveRefreshSeconds = 30;

    explicit PopoverController(Dependencies dependencies, QObject* parent = nullptr);
    ~PopoverController() override;

    // The one way the popover opens; `source` names the caller in analytics ("menu_bar",
    // "summon_hotkey", "glyph_card", "deep_link", "app_menu").
    void showSummoned(const QString& source);
    // A left click on the item (and the menu's "Open Pondrel").
    void togglePopover();
    void closePopover();
    // The status menu's settings: the main window on settings.
    void openPondrelSettingsFromMenu();
    // Redraws the item's image from (recapPending, state) on the panel's colour.
    void refreshMenuBarIcon();
    // Opens, or refreshes and brings forward, the expanded wall; closes the popover first.
    void openExpandWindowImpl();
    // The main window's share of today: the menu where the popover's own opens, except that with
    // no place for the item (no tray) it opens at the pressed button (global), when that is given.
    void shareToday(const std::optional<QRect>& pressedButton);
    // Today's wall and a milestone, shared at the status item (the anchor views are not used).
    void performShareFromPopover(QWidget* anchor, ShareFormat format);
    void shareMilestoneFromPopover(const PendingMilestone& milestone, QWidget* anchor);
    // Where a share menu of the item opens: on X11 always (the item's place, else where it was
    // last clicked, else the pressed button of a window's share, else the corner); on Wayland at
    // the pointer while one of our windows is active, else nowhere.
    std::optional<QRect> shareAnchorRect(const std::optional<QRect>& pressedButton = std::nullopt) const;
    // The capture engine's trust notice.
    void handleTrustChanged(bool trusted);

    // Written by the shell.
    bool recapPending = false;
    void setSignedOutRecoveryMode(bool on) { signedOutRecoveryMode_ = on || signedOutRecoveryMode_; }
    bool signedOutRecoveryMode() const { return signedOutRecoveryMode_; }

    MenuBarState state() const { return state_; }
    MenuBarState shownState() const { return recapPending ? MenuBarState::recapPending : state_; }
    bool isShown() const;
    bool hasButton() const { return trayIcon_ != nullptr; }
    // Where the popover hangs (and what a share menu of the item anchors at), global coordinates.
    QRectF anchorRect() const;

    StatusPopoverWindow* window() const { return window_.get(); }
    PopoverContent* content() const { return content_.get(); }
    TrayIcon* trayIcon() const { return trayIcon_.get(); }
    ExpandWindow* expandWindow() const { return expandWindow_.get(); }
    OnDemandTodayAnalysis& onDemandAnalysis() { return *analysis_; }
    // The live refresh's parts (timer, scoring observer, key monitor), present exactly while shown.
    int liveRefreshParts() const;
    // The image last given to the item, and the label colour it was drawn in.
    const QIcon& currentIcon() const { return icon_; }
    QColor currentLabelColour() const { return labelColour_; }

    // The current date as "yyyy-MM-dd" (Gregorian calendar, the current time zone).
    static QString todayLocalISO(const QDateTime& now = QDateTime::currentDateTime());
    // Whether the last registration of the summon hot key failed.
    static bool hotkeyRegistrationFailed();

private:
    void ensureTrayIcon();
    void watchDocking();
    void onActivated(QSystemTrayIcon::ActivationReason reason);
    void startMosaicLiveRefresh();
    void stopMosaicLiveRefresh();
    QColor panelLabelColour() const;
    void addOpenItem();
    void removeOpenItem();

    Dependencies deps_;
    // Declared before the content, which goes first: the window only shows the content's widget.
    std::unique_ptr<StatusPopoverWindow> window_;
    std::unique_ptr<PopoverContent> content_;
    std::unique_ptr<TrayIcon> trayIcon_;
    std::unique_ptr<PopoverHotkey> hotkey_;
    std::unique_ptr<ExpandWindow> expandWindow_;
    OnDemandTodayAnalysis* analysis_ = nullptr; // child
    MenuBarState state_ = MenuBarState::capturing;
    bool signedOutRecoveryMode_ = false;
    bool statusNotifier_ = false;
    std::optional<QPoint> clickedAt_;
    std::optional<QPoint> lastActivatedAt_;
    PopoverShare* share_ = nullptr; // child
    QRectF lastAnchor_;
    QIcon icon_;
    QColor labelColour_;
    std::optional<Clock::Token> mosaicPollTimer_;
    std::optional<quint64> scoringDidLandObserver_;
    std::unique_ptr<PopoverKeyMonitor> expandKeyMonitor_;
    std::optional<quint64> trayHostObserver_;
    QPointer<QMenu> menu_;
    QPointer<QAction> openItem_;
    QPointer<QAction> openItemSeparator_;
    QTimer* dockWatch_ = nullptr; // child
    QRect lastDockPlace_;
    int dockPolls_ = 0;
};
