#pragma once

// A floating mentor panel on the offscreen platform with every outside service a double: a manual
// clock, a fixed 1440 × 900 screen, a scripted workspace (the AI app in front with window 77), a
// fake compositor and a fake input monitor.
#include "support/UiTestSupport.h"

#include "Platform/accessibility/ScreenGeometry.h"
#include "Platform/foundation/testing/ManualClock.h"
#include "Platform/input/testing/FakeGlobalInputMonitor.h"
#include "Platform/windowing/testing/FakeWindowing.h"
#include "Platform/workspace/testing/ScriptedWorkspace.h"
#include "core/Config.h"
#include "ui/mentor/FloatingMentorPanel.h"
#include "ui/mentor/MentorWindow.h"

#include <QCoreApplication>
#include <QTimeZone>

#include <memory>

class MentorPanelTest : public UiTest {
protected:
    using State = MentorPanel::State;
    static constexpr pid_t appPid = 4242;
    static constexpr std::uint32_t appWindow = 77;

    MentorPanelTest() {
        workspace->setFrontmost(RunningApplication{appPid, QStringLiteral("com.openai.chat"), "ChatGPT", ""});
        workspace->setWindowNumber(appPid, appWindow);
    }
    ~MentorPanelTest() override {
        panel.reset();
        QCoreApplication::sendPostedEvents(nullptr,
                                           QEvent::DeferredDelete); // views released with deleteLater
    }

    static std::shared_ptr<FixedScreenGeometry> screen(const QRectF& visible) {
        return std::make_shared<FixedScreenGeometry>(
            std::vector<ScreenInfo>{{QRectF(0, 0, visible.right(), visible.bottom()), visible, 1}});
    }

    FloatingMentorPanel& make(bool wayland = false) {
        FloatingMentorPanel::Dependencies d;
        d.clock = clock;
        d.screens = screens;
        d.workspace = workspace;
        d.windowing = windowing;
        d.inputMonitor = &monitor;
        d.config = &config;
        d.wayland = wayland;
        panel = std::make_unique<FloatingMentorPanel>(std::move(d));
        panel->onDismiss = [this] { ++dismissals; };
        panel->onAccept = [this](const QString& text, const QString& measure, bool edited) {
            accepted.push_back({text, measure, edited});
        };
        panel->onLensSwitch = [this](const QString& from, const QString& to) {
            switches << from + QStringLiteral("→") + to;
        };
        return *panel;
    }

    static State
    rewrite(const QString& measure = QStringLiteral("task_management"),
            const QString& text = QStringLiteral("Plan the launch in three steps for the team")) {
        return State::rewrite(measure, {text, QStringLiteral("It names the steps.")});
    }

    // A click seen by the input monitor at a point in screen coordinates.
    void click(QPointF at,
               GlobalInputMonitor::EventType type = GlobalInputMonitor::EventType::LeftMouseDown) {
        GlobalInputMonitor::Event event;
        event.type = type;
        event.location = at;
        monitor.inject(event);
    }

    struct Accepted {
        QString text;
        QString measure;
        bool edited;
    };

    std::shared_ptr<ManualClock> clock =
        std::make_shared<ManualClock>(QDateTime(QDate(2026, 6, 18), QTime(9, 0), QTimeZone::utc()));
    std::shared_ptr<FixedScreenGeometry> screens = screen(QRectF(0, 0, 1440, 900));
    std::shared_ptr<ScriptedWorkspace> workspace = std::make_shared<ScriptedWorkspace>();
    std::shared_ptr<FakeWindowing> windowing = std::make_shared<FakeWindowing>();
    FakeGlobalInputMonitor monitor;
    Config config{Config::Values::compiledDefaults()};
    std::unique_ptr<FloatingMentorPanel> panel;
    int dismissals = 0;
    std::vector<Accepted> accepted;
    QStringList switches;
};
