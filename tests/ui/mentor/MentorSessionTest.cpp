// The coordinator driving the floating panel itself, against the fake scoring service: the panel's
// state epoch (its timed closes) and the coordinator's session epoch (late answers) work together.
#include "Platform/accessibility/ScreenGeometry.h"
#include "Platform/foundation/UserDefaults.h"
#include "Platform/foundation/testing/ManualClock.h"
#include "Platform/hotkeys/testing/FakeGlobalHotKeys.h"
#include "Platform/input/testing/FakeGlobalInputMonitor.h"
#include "Platform/windowing/testing/FakeWindowing.h"
#include "Platform/workspace/testing/ScriptedWorkspace.h"
#include "mentor/MentorCoordinator.h"
#include "capture/RewriteTracker.h"
#include "support/Eventually.h"
#include "support/ScoringServiceFixture.h"
#include "support/UiTestSupport.h"
#include "ui/mentor/FloatingMentorPanel.h"
#include "ui/mentor/MentorFailedView.h"
#include "ui/mentor/MentorLoadingView.h"
#include "ui/mentor/MentorRewriteView.h"

#include <QLabel>
#include <QThreadPool>
#include <QTimeZone>

#include <future>

namespace {

constexpr pid_t appPid = 4242;

// The focused field holds a draft; every accepted text is written.
class DraftWriteback final : public MentorWriteback {
public:
    std::optional<QRectF> anchorRectForFocusedElement() override { return QRectF(600, 500, 400, 40); }
    std::optional<Target> captureFocusedTarget(pid_t pid) override {
        return Target{pid, {}, {}, QStringLiteral("Help me plan the launch of our new app"), {}};
    }
    std::optional<Target> captureAnchoredTarget(const AXElement&, const std::optional<AXElement>&,
                                                pid_t) override {
        return std::nullopt;
    }
    QString describeFocusedTargetFailure(pid_t) override { return {}; }
    Acceptance acceptRewrite(const QString&, const Target&) override { return Acceptance::written; }
};

class MentorSessionTest : public ScoringServiceFixture {
protected:
    MentorSessionTest() {
        resetUiSettings();
        workspace->setFrontmost(RunningApplication{appPid, QStringLiteral("com.openai.chat"), "ChatGPT", ""});
        service.script("POST", scorePath, [](const Request&) {
            return FakePondrelService::data(
                QJsonObject{{"content", QJsonObject{{"weakestDimension", "quantitative"}}}});
        });
        FloatingMentorPanel::Dependencies p;
        p.clock = clock;
        p.screens = std::make_shared<FixedScreenGeometry>(
            std::vector<ScreenInfo>{{QRectF(0, 0, 1440, 900), QRectF(0, 0, 1440, 900), 1}});
        p.workspace = workspace;
        p.windowing = std::make_shared<FakeWindowing>();
        p.inputMonitor = &monitor;
        p.config = &config;
        p.wayland = false;
        auto floating = std::make_unique<FloatingMentorPanel>(std::move(p));
        panel = floating.get();
        MentorCoordinator::Dependencies d;
        d.panel = std::move(floating);
        d.writeback = std::make_shared<DraftWriteback>();
        d.workspace = workspace;
        d.hotKeys = &hotKeys;
        d.config = &config;
        d.client = &client;
        d.store = &store;
        d.tracker = &tracker;
        d.analytics = &analytics;
        d.defaults = &defaults;
        d.pool = &pool;
        d.announce = [](const QString&, AppAccessibility::Priority) {};
        coordinator = std::make_unique<MentorCoordinator>(std::move(d));
    }
    ~MentorSessionTest() override {
        coordinator.reset();
        pool.waitForDone();
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        resetUiSettings();
    }

    template <typename View> bool shows() {
        return eventually([&] { return qobject_cast<View*>(panel->current()) != nullptr; });
    }
    int abandoned() {
        analytics.waitUntilIdle();
        int count = 0;
        for (const auto& call : analyticsClient->captures())
            count += call.name == QLatin1String("mentor_panel_abandoned");
        return count;
    }

    std::shared_ptr<ManualClock> clock =
        std::make_shared<ManualClock>(QDateTime(QDate(2026, 6, 18), QTime(9, 0), QTimeZone::utc()));
    std::shared_ptr<ScriptedWorkspace> workspace = std::make_shared<ScriptedWorkspace>();
    FakeGlobalInputMonitor monitor;
    FakeGlobalHotKeys hotKeys;
    RewriteTracker tracker;
    UserDefaults defaults;
    QThreadPool pool;
    FloatingMentorPanel* panel = nullptr;
    std::unique_ptr<MentorCoordinator> coordinator;
};

TEST_F(MentorSessionTest, AFailureClosesItselfAndALateAnswerChangesNothing) {
    // A failed rewrite shows its reason, then closes itself 3.5 s later and ends the session.
    service.script("POST", rewritePath, FakePondrelService::message(503, QStringLiteral("busy")));
    coordinator->onHotkeyPressed(QStringLiteral("hotkey"));
    EXPECT_TRUE(panel->isVisible());
    ASSERT_TRUE(shows<MentorFailedView>());
    EXPECT_EQ(qobject_cast<MentorFailedView*>(panel->current())->messageLabel()->text(),
              "The rewrite engine hit a problem on our side. Try again in a moment.");
    clock->advance(3.49);
    EXPECT_TRUE(panel->isVisible());
    clock->advance(0.01);
    EXPECT_FALSE(panel->isVisible());
    EXPECT_EQ(abandoned(), 1);

    // Closed by a click outside while the rewrite is on its way: the answer shows nowhere.
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    service.script("POST", rewritePath, [released](const Request& request) {
        released.wait_for(std::chrono::seconds(10));
        const QString measure = request.json().object().value("measure").toString();
        return FakePondrelService::data(QJsonObject{
            {"result", QJsonObject{{"rewritten", "Rewrite through " + measure}, {"whyThisLens", "why"}}}});
    });
    coordinator->onHotkeyPressed(QStringLiteral("hotkey"));
    ASSERT_TRUE(shows<MentorLoadingView>());
    EXPECT_TRUE(eventually([&] { return service.callCount("POST", rewritePath) == 2; }));
    EXPECT_EQ(qobject_cast<MentorLoadingView*>(panel->current())->lensLabel()->text(),
              "Quantitative reasoning");
    GlobalInputMonitor::Event outside;
    outside.type = GlobalInputMonitor::EventType::LeftMouseDown;
    outside.location = QPointF(10, 10);
    monitor.inject(outside);
    EXPECT_FALSE(panel->isVisible());
    EXPECT_EQ(abandoned(), 2);
    release.set_value();
    pool.waitForDone();
    QCoreApplication::processEvents();
    EXPECT_FALSE(panel->isVisible());
    EXPECT_EQ(qobject_cast<MentorRewriteView*>(panel->current()), nullptr);

    // The chord while the panel shows closes it.
    coordinator->onHotkeyPressed(QStringLiteral("hotkey"));
    ASSERT_TRUE(shows<MentorRewriteView>());
    coordinator->onHotkeyPressed(QStringLiteral("hotkey"));
    EXPECT_FALSE(panel->isVisible());
    EXPECT_EQ(abandoned(), 3);
}

} // namespace
