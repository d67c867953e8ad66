// The demo's live rewrite against a fake scoring service on loopback, signed in.
#include "OnboardingTestSupport.h"

#include "Platform/http/HttpTransport.h"
#include "mentor/MentorScorer.h"
#include "services/AuthManager.h"
#include "services/PondrelLlmClient.h"
#include "shell/BlockingTask.h"
#include "support/FakePondrelService.h"
#include "support/TempRoot.h"
#include "telemetry/AnalysisHealthTelemetry.h"
#include "telemetry/AppHealthTelemetry.h"
#include "ui/design/BrandLabel.h"
#include "ui/design/WorkerTask.h"
#include "ui/onboarding/AspirationOptionButton.h"
#include "ui/onboarding/AspirationScreen.h"
#include "ui/onboarding/DemoChipButton.h"
#include "ui/onboarding/DemoScreen.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QElapsedTimer>
#include <QPlainTextEdit>
#include <QTest>
#include <QTimer>

namespace {

const QString scorePath = FakePondrelService::api("/llm/score");
const QString rewritePath = FakePondrelService::api("/llm/rewrite");

class OnboardingRewriteTest : public OnboardingTest {
protected:
    OnboardingRewriteTest() {
        scriptWeakest(QStringLiteral("quantitative"));
        scriptRewrite(200);
        serviceConfig = std::make_unique<Config>(service.configValues());
        manager = std::make_unique<AuthManager>([this] {
            AuthManager::Dependencies d;
            d.config = serviceConfig.get();
            d.analytics = &analytics;
            d.health = &appHealth;
            return d;
        }());
        llm = std::make_unique<PondrelLlmClient>(
            HttpTransport::shared(), *manager, [this] { return serviceConfig->desktopAuthBaseURL(); },
            health);
        BlockingTask::run(
            [this] { manager->signInNative(service.account().email, service.account().password); });
        rewriteService.weakestDimension = [this](const QString& text) {
            return MentorScorer::weakestDimension(text, *llm);
        };
        rewriteService.rewrite = [this](const QString& day, const QString& text, const QString& measure,
                                        CoachingVoice voice) {
            return llm->rewrite(day, text, measure, voice);
        };
        service.clearCalls();
    }
    ~OnboardingRewriteTest() override {
        window.reset();
        // A run left behind by a closed window still uses the client and the service below.
        EXPECT_TRUE(waitForDetachedWorkers(std::chrono::seconds(30)));
        manager->waitForBackgroundWork();
    }

    void scriptWeakest(const QString& measure) {
        service.script("POST", scorePath, [measure](const FakePondrelService::Request&) {
            return FakePondrelService::data(
                QJsonObject{{"content", QJsonObject{{"weakestDimension", measure}}}});
        });
    }
    void scriptRewrite(int status, std::chrono::milliseconds delay = {}) {
        service.script("POST", rewritePath, [status, delay](const FakePondrelService::Request& request) {
            if (status != 200)
                return FakePondrelService::message(status, "busy");
            const QString measure = request.json().object().value("measure").toString();
            return FakePondrelService::delayed(
                FakePondrelService::data(
                    QJsonObject{{"result", QJsonObject{{"rewritten", "Sharper through " + measure},
                                                       {"whyThisLens", "why"}}}}),
                delay);
        });
    }

    // The demo for the breadth lens with `typed` in place of the sample, then the chord.
    DemoScreen* typeAndChord(const QString& typed) {
        OnboardingWindow& w = window ? *window : make();
        w.aspirationScreen()->notSureButton()->click();
        DemoScreen* demo = w.demoScreen();
        demo->promptBox()->selectAll();
        QTest::keyClicks(demo->promptBox(), typed);
        demo->handleChordFired();
        return demo;
    }
    void waitForRewrite() {
        ASSERT_TRUE(QTest::qWaitFor([this] { return !window->demoRewrite().inFlight(); }, 10'000));
        QCoreApplication::processEvents();
    }

    TempRoot root;
    FakePondrelService service;
    std::unique_ptr<Config> serviceConfig;
    AppHealthTelemetry appHealth;
    std::unique_ptr<AuthManager> manager;
    AnalysisHealthTelemetry health{[] {
                                       return AnalyticsConsent::Snapshot{true, 1};
                                   },
                                   [] { return QDateTime::currentDateTimeUtc(); }};
    std::unique_ptr<PondrelLlmClient> llm;
};

TEST_F(OnboardingRewriteTest, TheSampleNeverReachesTheService) {
    OnboardingWindow& w = make();
    w.aspirationScreen()->notSureButton()->click();
    DemoScreen* demo = w.demoScreen();
    demo->handleChordFired();
    for (auto* chip : demo->chips())
        chip->click();
    EXPECT_TRUE(demo->rewriteCard()->isVisibleTo(demo));
    EXPECT_FALSE(w.demoRewrite().inFlight());
    EXPECT_TRUE(service.allCalls().empty());
}

TEST_F(OnboardingRewriteTest, AWeakestMeasureAmongTheLensesSelectsItsChip) {
    DemoScreen* demo = typeAndChord("Estimate how many users we lose per week");
    EXPECT_EQ(demo->statusLine()->text(), QString::fromUtf8("Reading your prompt…"));
    waitForRewrite();
    demo = window->demoScreen();
    EXPECT_EQ(demo->lensLabel()->text(), QString::fromUtf8("LENS · STRATEGIC QUANTITATIVE REASONING"));
    EXPECT_TRUE(demo->chips()[3]->isSelected());
    EXPECT_EQ(demo->suggestionLine()->text(), QString::fromUtf8("Suggested: Quant — based on your prompt."));
    EXPECT_EQ(demo->rewriteLabel()->text(), "Sharper through quantitative");
    EXPECT_EQ(demo->statusLine()->text(), "Same prompt, sharpened with the right lens.");
    EXPECT_EQ(service.calls("POST", scorePath).size(), 1u);
    EXPECT_EQ(service.calls("POST", rewritePath).size(), 1u);
}

TEST_F(OnboardingRewriteTest, AShortPromptOrAnUnknownMeasureFallsBackToTheSuggestedLens) {
    struct Row {
        const char* typed;
        const char* weakest;
        size_t scoreCalls;
    } rows[] = {{"fix it!", "quantitative", 0}, {"Write a poem about my cat", "creativity", 1}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.typed);
        window.reset();
        service.clearCalls();
        scriptWeakest(row.weakest);
        typeAndChord(row.typed);
        waitForRewrite();
        EXPECT_EQ(service.calls("POST", scorePath).size(), row.scoreCalls);
        const auto rewrites = service.calls("POST", rewritePath);
        ASSERT_EQ(rewrites.size(), 1u);
        EXPECT_EQ(rewrites[0].json().object().value("measure").toString(), "breadth_of_approach");
        EXPECT_EQ(rewrites[0].json().object().value("voice").toString(), "socratic");
        DemoScreen* demo = window->demoScreen();
        EXPECT_EQ(demo->rewriteLabel()->text(), "Sharper through breadth_of_approach");
        EXPECT_TRUE(demo->chips()[0]->isSelected());
    }
}

TEST_F(OnboardingRewriteTest, AFailedRewriteKeepsTheCardAndTheNextChordTriesAgain) {
    scriptRewrite(503);
    DemoScreen* demo = typeAndChord("Estimate how many users we lose per week");
    waitForRewrite();
    demo = window->demoScreen();
    EXPECT_EQ(demo->statusLine()->text(),
              QString::fromUtf8("Couldn't reach the rewrite engine — sign in and try again."));
    EXPECT_TRUE(demo->rewriteCard()->isVisibleTo(demo));
    EXPECT_EQ(demo->rewriteLabel()->text(),
              OnboardingContent::demo(OnboardingLens::breadth).rewrites.at(OnboardingLens::breadth));
    scriptRewrite(200);
    demo->handleChordFired();
    waitForRewrite();
    EXPECT_EQ(window->demoScreen()->rewriteLabel()->text(), "Sharper through quantitative");
}

TEST_F(OnboardingRewriteTest, OnlyTheRedactedPromptLeavesAndTheBoxKeepsWhatWasTyped) {
    const QString typed = QStringLiteral("Email jane.doe@example.com the quarterly numbers summary");
    DemoScreen* demo = typeAndChord(typed);
    waitForRewrite();
    EXPECT_EQ(window->demoScreen()->promptBox()->toPlainText(), typed);
    const auto all = service.allCalls();
    ASSERT_GE(all.size(), 2u);
    for (const auto& call : all) {
        if (call.path != scorePath && call.path != rewritePath)
            continue;
        EXPECT_FALSE(call.body.contains("jane.doe@example.com")) << call.path.toStdString();
        EXPECT_TRUE(call.body.contains("quarterly numbers")) << call.path.toStdString();
    }
    (void)demo;
}

TEST_F(OnboardingRewriteTest, ALateAnswerReachesTheRebuiltDemo) {
    scriptRewrite(200, std::chrono::milliseconds(600));
    typeAndChord("Estimate how many users we lose per week");
    window->primaryButton()->click(); // leave for the login screen while the rewrite runs
    ASSERT_TRUE(window->demoRewrite().inFlight());
    window->backButton()->click(); // a new demo with the sample again
    DemoScreen* rebuilt = window->demoScreen();
    rebuilt->promptBox()->selectAll();
    QTest::keyClicks(rebuilt->promptBox(), "Another prompt of my own to sharpen");
    rebuilt->handleChordFired(); // ignored: the earlier run is still going
    waitForRewrite();
    EXPECT_EQ(rebuilt->rewriteLabel()->text(), "Sharper through quantitative");
    EXPECT_EQ(service.calls("POST", rewritePath).size(), 1u);
}

// Closed or finished while the service has not answered yet: the window goes at once (the event loop
// turns again within 100 ms, though the answer takes 5 s), and the late answer changes nothing, not
// even a window opened after it.
TEST_F(OnboardingRewriteTest, AWindowThatGoesMidRewriteNeverWaitsForTheService) {
    const struct {
        const char* name;
        std::function<void(OnboardingWindow&)> end;
    } roads[] = {
        {"closed", [](OnboardingWindow& w) { w.close(); }},
        {"finished",
         [](OnboardingWindow& w) {
             w.render(OnboardingScreen::close);
             w.primaryButton()->click(); // "Done →"
         }},
    };
    for (const auto& road : roads) {
        SCOPED_TRACE(road.name);
        window.reset();
        finishes = 0;
        service.clearCalls();
        scriptRewrite(200, std::chrono::seconds(5));
        typeAndChord("Estimate how many users we lose per week");
        ASSERT_TRUE(QTest::qWaitFor([&] { return service.calls("POST", rewritePath).size() == 1; }, 10'000));
        ASSERT_TRUE(window->demoRewrite().inFlight());

        QElapsedTimer elapsed;
        elapsed.start();
        road.end(*window);
        ASSERT_EQ(finishes, 1);
        window.reset(); // its owner lets it go, as the shell does on finish
        bool turned = false;
        QTimer::singleShot(0, [&] { turned = true; });
        ASSERT_TRUE(QTest::qWaitFor([&] { return turned; }, 1000));
        // Waiting would take the service's 5 s; a loaded machine may take a few hundred ms to get here.
        EXPECT_LT(elapsed.elapsed(), 1000);

        // A new window meanwhile, on its own demo: the old run's answer is not its.
        defaults.remove("onboarding.completed");
        scriptRewrite(200);
        DemoScreen* demo = typeAndChord("fix it!"); // too short to read: straight to the rewrite
        ASSERT_TRUE(QTest::qWaitFor([&] { return !window->demoRewrite().inFlight(); }, 10'000));
        // The old run's answer arrives now and is dropped.
        ASSERT_TRUE(waitForDetachedWorkers(std::chrono::seconds(10)));
        QCoreApplication::processEvents();
        EXPECT_EQ(window->demoScreen(), demo);
        EXPECT_EQ(demo->rewriteLabel()->text(), "Sharper through breadth_of_approach");
        EXPECT_EQ(service.calls("POST", rewritePath).size(), 2u);
    }
}

} // namespace
