// tray_probe: the status item and its popover on the real X server and session bus, with the real
// hot keys, tray watch and panel, the application menu as the item's menu and the mentor's hot key
// beside the popover's; for the desktop tests, which drive it from outside. Prints "ready <available
// geometry of the primary screen>" once set up, then, as they happen:
//   icon <x y w h>            the tray has docked the item there
//   shown <x y w h>           the popover's first paint after it showed, at that place
//   grabs <held|missing>      whether it got the keyboard and the pointer within a second
//   closed                    it hid
//   key <text>                a key press that reached the popover
//   event popover_opened <source> | route <activate|settings|dailyRecap|quit> | expand | mentor
//   menu shown | menu closed  the application menu opened or closed
// Commands on stdin, one a line: summon <source> | state | where | refresh | signedout | quit.
// "where" answers "where <x y w h>" or "where none": the item's place now.
// "state" answers "state shown=<0|1> button=<0|1> label=<#aarrggbb> shownState=<raw>".
#include "Platform/appearance/testing/FakeAppearance.h"
#include "Platform/hotkeys/GlobalHotKeys.h"
#include "core/Config.h"
#include "core/HotkeyManager.h"
#include "shell/AppMenu.h"
#include "ui/design/AppAppearance.h"
#include "ui/menubar/ExpandWindow.h"
#include "ui/menubar/PopoverController.h"
#include "ui/menubar/StatusPopoverWindow.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QMenu>
#include <QScreen>
#include <QSocketNotifier>
#include <QTimer>

#include <cstdio>
#include <unistd.h>

namespace {

void say(const QString& line) {
    std::printf("%s\n", qPrintable(line));
    std::fflush(stdout);
}

QString rect(const QRect& r) {
    return QStringLiteral("%1 %2 %3 %4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

class PrintingExpandWindow final : public ExpandWindow {
public:
    void refresh() override { say(QStringLiteral("expand refresh")); }
    void present() override { say(QStringLiteral("expand")); }
};

// Reports the popover's paints after a show and the keys that reach it.
class PopoverWatch final : public QObject {
public:
    explicit PopoverWatch(StatusPopoverWindow* window) : window_(window) {
        window->installEventFilter(this);
        window->content()->installEventFilter(this);
        // Once the grabs are held, or when the window gave up on them.
        connect(&grabs_, &QTimer::timeout, this, [this] {
            if (!window_->isVisible()) {
                grabs_.stop();
            } else if (window_->grabsHeld()) {
                grabs_.stop();
                say(QStringLiteral("grabs held"));
            } else if (grabsSince_.elapsed() > StatusPopoverWindow::grabRetryBudgetMs + 100) {
                grabs_.stop();
                say(QStringLiteral("grabs missing"));
            }
        });
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        switch (event->type()) {
        case QEvent::Show:
            if (watched == window_)
                painted_ = false;
            break;
        case QEvent::Paint:
            if (!painted_) {
                painted_ = true;
                // After this paint has been drawn and flushed.
                QTimer::singleShot(0, window_, [this] {
                    say(QStringLiteral("shown ") + rect(window_->geometry()));
                    grabsSince_.start();
                    grabs_.start(10);
                });
            }
            break;
        case QEvent::Hide:
            if (watched == window_)
                say(QStringLiteral("closed"));
            break;
        case QEvent::KeyPress:
            if (!static_cast<QKeyEvent*>(event)->text().isEmpty())
                say(QStringLiteral("key ") + static_cast<QKeyEvent*>(event)->text());
            break;
        default:
            break;
        }
        return false;
    }

private:
    StatusPopoverWindow* window_;
    bool painted_ = false;
    QTimer grabs_;
    QElapsedTimer grabsSince_;
};

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    app.setQuitOnLastWindowClosed(false);
    auto appearance = std::make_shared<FakeAppearance>();
    appearance->setDark(qEnvironmentVariableIsSet("TRAY_PROBE_DARK"));
    Appearance::setShared(appearance);
    AppAppearance::startObserving();

    ShellRoutes routes;
    routes.activateApplication = [] { say(QStringLiteral("route activate")); };
    routes.showMainWindow = [](ShellRoutes::Section section) {
        say(section == ShellRoutes::Section::settings ? QStringLiteral("route settings")
                                                      : QStringLiteral("route %1").arg(int(section)));
    };
    AppMenu menu(AppMenu::Actions{routes, [] {}, [] { say(QStringLiteral("route quit")); }, [] {}});
    menu.installAppMainMenu();
    QObject::connect(menu.menu(), &QMenu::aboutToShow, [] { say(QStringLiteral("menu shown")); });
    QObject::connect(menu.menu(), &QMenu::aboutToHide, [] { say(QStringLiteral("menu closed")); });

    PopoverController::Dependencies d;
    d.appearance = appearance;
    d.statusMenu = menu.menu();
    d.isProcessTrusted = [] { return true; };
    d.popoverOpened = [](const QString& source) { say(QStringLiteral("event popover_opened ") + source); };
    d.markCaptureEnabledIfFirst = [] {};
    d.activateApplication = routes.activateApplication;
    d.openSettings = [] { say(QStringLiteral("route settings")); };
    d.openMainWindow = [] { say(QStringLiteral("route dailyRecap")); };
    d.makeExpandWindow = [](const QString&) { return std::make_unique<PrintingExpandWindow>(); };
    d.analysis.hasCompletedAnalysis = [](const QString&) { return true; };
    d.analysis.countUnassistedPromptsToday = [] { return 0; };
    d.analysis.analyze = [](const QString&) {};
    PopoverController controller(std::move(d));
    PopoverWatch watch(controller.window());

    // The mentor's hot key beside the popover's, on the same process-wide hot keys.
    HotkeyManager mentor;
    mentor.onHotkey = [] { say(QStringLiteral("mentor")); };
    mentor.install();

    QTimer dock;
    QRect docked;
    QObject::connect(&dock, &QTimer::timeout, [&] {
        const QRect place = controller.trayIcon() ? controller.trayIcon()->geometry() : QRect();
        if (!place.isEmpty() && place != docked) {
            docked = place;
            say(QStringLiteral("icon ") + rect(place));
        }
    });
    dock.start(50);

    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QByteArray pending;
    QObject::connect(&input, &QSocketNotifier::activated, [&] {
        char buffer[256];
        const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (n <= 0) {
            app.quit();
            return;
        }
        pending.append(buffer, n);
        for (qsizetype end = pending.indexOf('\n'); end >= 0; end = pending.indexOf('\n')) {
            const QString line = QString::fromUtf8(pending.left(end)).trimmed();
            pending.remove(0, end + 1);
            const QString command = line.section(QLatin1Char(' '), 0, 0);
            if (command == QLatin1String("summon")) {
                controller.showSummoned(line.section(QLatin1Char(' '), 1));
            } else if (command == QLatin1String("refresh")) {
                controller.refreshMenuBarIcon();
                say(QStringLiteral("refreshed"));
            } else if (command == QLatin1String("signedout")) {
                controller.setSignedOutRecoveryMode(true);
                say(QStringLiteral("signed out"));
            } else if (command == QLatin1String("where")) {
                const QRect place = controller.trayIcon() ? controller.trayIcon()->geometry() : QRect();
                say(QStringLiteral("where ") + (place.isEmpty() ? QStringLiteral("none") : rect(place)));
            } else if (command == QLatin1String("state")) {
                say(QStringLiteral("state shown=%1 button=%2 label=%3 shownState=%4")
                        .arg(int(controller.isShown()))
                        .arg(int(controller.hasButton()))
                        .arg(controller.currentLabelColour().name(QColor::HexArgb))
                        .arg(int(controller.shownState())));
            } else if (command == QLatin1String("quit")) {
                app.quit();
            }
        }
    });

    QTimer::singleShot(100, [] {
        say(QStringLiteral("ready ") + rect(QGuiApplication::primaryScreen()->availableGeometry()));
    });
    return app.exec();
}
