#pragma once

// Doubles around the popover controller: a tray button the test clicks, a content that counts its
// refreshes, an expand window that counts and closes, and a harness that records the funnel, the
// routes and the trust slot, over a manual clock and fake hot keys, tray hosts and panel.

#include "Platform/appearance/testing/FakeAppearance.h"
#include "Platform/foundation/UserDefaults.h"
#include "Platform/foundation/testing/ManualClock.h"
#include "Platform/hotkeys/testing/FakeGlobalHotKeys.h"
#include "Platform/tray/testing/FakeTrayHostWatch.h"
#include "Platform/tray/testing/FakeTrayPanel.h"
#include "core/Config.h"
#include "core/Logger.h"
#include "ui/menubar/ExpandWindow.h"
#include "ui/menubar/PopoverContent.h"
#include "ui/menubar/PopoverController.h"
#include "ui/menubar/StatusPopoverWindow.h"
#include "ui/menubar/TrayIcon.h"

#include <QFile>
#include <QMenu>
#include <QStringList>
#include <QWidget>

#include <memory>

inline QString menubarLogText() {
    QFile file(Logger::fileURL());
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

class FakeTrayIcon final : public TrayIcon {
public:
    void setIcon(const QIcon& icon) override {
        this->icon = icon;
        ++iconSets;
    }
    void setContextMenu(QMenu* menu) override { this->menu = menu; }
    void show() override { shown = true; }
    QRect geometry() const override { return place; }
    void click(QSystemTrayIcon::ActivationReason reason = QSystemTrayIcon::Trigger) {
        emit activated(reason);
    }

    QIcon icon;
    int iconSets = 0;
    QMenu* menu = nullptr;
    bool shown = false;
    QRect place;
};

class FakeContent final : public QWidget, public PopoverContent {
public:
    FakeContent() { setFixedSize(360, 600); }
    QWidget* widget() override { return this; }
    void render() override { ++renders; }
    void refreshTiles() override { ++tileRefreshes; }
    void setAccessibilityBannerVisible(bool visible) override { banner = visible; }

    int renders = 0;
    int tileRefreshes = 0;
    bool banner = false;
};

class FakeExpandWindow final : public ExpandWindow {
public:
    explicit FakeExpandWindow(QStringList& events) : events_(events) {}
    void refresh() override { events_.append("expand refresh"); }
    void present() override { events_.append("expand present"); }
    void close() {
        if (onClose)
            onClose();
    }

private:
    QStringList& events_;
};

struct PopoverHarness {
    PopoverHarness() {
        hosts->setXEmbedHost(true);
        menu.addAction(QStringLiteral("Settings\u2026"));
        menu.addAction(QStringLiteral("Quit Pondrel"));
    }

    PopoverController::Dependencies dependencies() {
        PopoverController::Dependencies d;
        d.hotKeys = &keys;
        d.config = &config;
        d.clock = clock;
        d.trayHosts = hosts;
        d.trayPanel = panel;
        d.appearance = appearance;
        d.defaults = &defaults;
        d.makeTrayIcon = [this] {
            auto made = std::make_unique<FakeTrayIcon>();
            made->place = iconPlace;
            icon = made.get();
            return made;
        };
        d.makeContent = [this] {
            auto made = std::make_unique<FakeContent>();
            content = made.get();
            return made;
        };
        d.makeExpandWindow = [this](const QString& day) -> std::unique_ptr<ExpandWindow> {
            events.append("expand made " + day);
            auto made = std::make_unique<FakeExpandWindow>(events);
            expand = made.get();
            return made;
        };
        d.shareDaily = [this](QWidget*) { events.append("share daily"); };
        d.isProcessTrusted = [this] { return trusted; };
        d.installTrustHandler = [this](std::function<void(bool)> handler) {
            trustHandler = std::move(handler);
        };
        d.popoverOpened = [this](const QString& source) { events.append("popover_opened " + source); };
        d.markCaptureEnabledIfFirst = [this] { events.append("capture_enabled"); };
        d.openMainWindow = [this] { events.append("show dailyRecap"); };
        d.openSettings = [this] { events.append("show settings"); };
        d.activateApplication = [this] { events.append("activate"); };
        d.statusMenu = &menu;
        d.cursorPosition = [this] { return cursor; };
        d.isWayland = [] { return false; };
        d.analysis.hasCompletedAnalysis = [](const QString&) { return true; };
        d.analysis.countUnassistedPromptsToday = [] { return 0; };
        d.analysis.analyze = [](const QString&) {};
        return d;
    }

    std::unique_ptr<PopoverController> make() { return std::make_unique<PopoverController>(dependencies()); }

    // Only the funnel's and the routes' entries, in order.
    QStringList take() { return std::exchange(events, {}); }

    FakeGlobalHotKeys keys;
    Config config{Config::Values::compiledDefaults()};
    std::shared_ptr<ManualClock> clock =
        std::make_shared<ManualClock>(QDateTime(QDate(2026, 3, 4), QTime(10, 0)));
    std::shared_ptr<FakeTrayHostWatch> hosts = std::make_shared<FakeTrayHostWatch>();
    std::shared_ptr<FakeTrayPanel> panel = std::make_shared<FakeTrayPanel>();
    std::shared_ptr<FakeAppearance> appearance = std::make_shared<FakeAppearance>();
    UserDefaults defaults;
    QMenu menu;
    QStringList events;
    bool trusted = true;
    std::function<void(bool)> trustHandler;
    QRect iconPlace{1000, 0, 24, 24};
    QPoint cursor{700, 500};
    FakeTrayIcon* icon = nullptr;
    FakeContent* content = nullptr;
    FakeExpandWindow* expand = nullptr;
};
