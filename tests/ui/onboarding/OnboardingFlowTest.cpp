#include "Platform/analytics/testing/RecordingAnalyticsClient.h"
#include "Platform/foundation/UserDefaults.h"
#include "core/Analytics.h"
#include "core/AnalyticsConsent.h"
#include "core/Config.h"
#include "ui/onboarding/OnboardingContent.h"
#include "ui/onboarding/OnboardingFlow.h"

#include <gtest/gtest.h>

namespace {

using Screen = OnboardingScreen;
using Mode = OnboardingLoginMode;

Config::Values withAnalyticsKey() {
    Config::Values values = Config::Values::compiledDefaults();
    values.analyticsProjectKey = QStringLiteral("project-key");
    values.analyticsHost = QStringLiteral("https://insights.invalid");
    return values;
}

class OnboardingFlowTest : public ::testing::Test {
protected:
    OnboardingFlowTest() {
        AnalyticsConsent::reset();
        analytics.configureIfConsented();
    }
    ~OnboardingFlowTest() override {
        analytics.waitUntilIdle();
        AnalyticsConsent::reset();
    }

    std::unique_ptr<OnboardingFlow> make() {
        OnboardingFlow::Environment e;
        e.defaults = &defaults;
        e.analytics = &analytics;
        e.signedIn = [this] { return signedIn; };
        e.trusted = [this] { return trusted; };
        return std::make_unique<OnboardingFlow>(e);
    }
    QStringList events() {
        analytics.waitUntilIdle();
        QStringList out;
        for (const auto& call : client->captures()) {
            QString line = call.name;
            for (const QString& key :
                 {QStringLiteral("screen"), QStringLiteral("step_index"), QStringLiteral("mode"),
                  QStringLiteral("lens"), QStringLiteral("lens_explicitly_chosen"),
                  QStringLiteral("analytics_opted_in")})
                if (call.properties.contains(key))
                    line += u' ' + key + u'=' + call.properties.value(key).toString();
            if (line.startsWith(QLatin1String("onboarding")) || line.startsWith(QLatin1String("login")))
                out << line;
        }
        return out;
    }

    UserDefaults defaults;
    std::shared_ptr<RecordingAnalyticsClient> client = std::make_shared<RecordingAnalyticsClient>();
    Config config{withAnalyticsKey()};
    Analytics analytics{client, config};
    bool signedIn = false;
    bool trusted = false;
};

TEST(OnboardingLensTest, RawValuesNamesAndChipOrder) {
    EXPECT_EQ(OnboardingLenses::fromRawValue("quantitative"), OnboardingLens::quant);
    EXPECT_EQ(OnboardingLenses::fromRawValue("Quantitative"), std::nullopt);
    EXPECT_EQ(OnboardingLenses::fromRawValue("creativity"), std::nullopt);
    for (OnboardingLens lens : OnboardingLenses::all) {
        EXPECT_EQ(OnboardingLenses::fromRawValue(OnboardingLenses::rawValue(lens)), lens);
        const auto demo = OnboardingContent::demo(lens);
        EXPECT_EQ(demo.suggestedLens, lens);
        EXPECT_EQ(demo.rewrites.size(), 4u);
        EXPECT_TRUE(demo.hint.contains(QString::fromUtf8("⌘⇧M"))) << demo.hint.toStdString();
    }
    using L = OnboardingLens;
    EXPECT_EQ(OnboardingContent::chipOrder(L::breadth),
              (std::vector<L>{L::breadth, L::information, L::tasks, L::quant}));
    EXPECT_EQ(OnboardingContent::chipOrder(L::information),
              (std::vector<L>{L::information, L::breadth, L::tasks, L::quant}));
}

TEST(OnboardingLensTest, CloseWallUsesTheChosenLensAndTheOthersInOrder) {
    using L = OnboardingLens;
    const auto quant = OnboardingContent::closeWall(L::quant);
    EXPECT_EQ(quant[0][0].lens, L::quant);   // index 0
    EXPECT_EQ(quant[0][1].lens, L::breadth); // index 1
    EXPECT_EQ(quant[0][5].lens, L::information);
    EXPECT_EQ(quant[0][8].lens, L::tasks);
    EXPECT_DOUBLE_EQ(quant[0][0].alpha, 0.95);
    EXPECT_DOUBLE_EQ(quant[0][7].alpha, 0.78); // 7 mod 6 = 1
    EXPECT_DOUBLE_EQ(quant[1][0].alpha, 0.70); // 16 mod 6 = 4
    const auto breadth = OnboardingContent::closeWall(L::breadth);
    EXPECT_EQ(breadth[0][1].lens, L::information);
    EXPECT_EQ(breadth[0][5].lens, L::tasks);
    EXPECT_EQ(breadth[1][3].lens, L::quant);
    EXPECT_EQ(OnboardingContent::closeCopy(L::breadth).patternLabel, "FOREST-OVER-TREES");
}

TEST_F(OnboardingFlowTest, ChromeAndPrimaryButtonPerScreen) {
    struct Row {
        Screen screen;
        bool signedIn;
        OnboardingFlow::LoginState login;
        bool trusted;
        const char* title;
        const char* step;
        bool back, skip, primaryVisible;
        const char* primary;
        bool enabled;
    };
    const OnboardingFlow::LoginState none{};
    const OnboardingFlow::LoginState signUp{true, Mode::signUp, false, true};
    const OnboardingFlow::LoginState signInMode{true, Mode::signIn, false, true};
    const OnboardingFlow::LoginState busy{true, Mode::signUp, true, true};
    const OnboardingFlow::LoginState noConsent{true, Mode::signUp, false, false};
    const Row rows[] = {
        {Screen::aspiration, false, none, false, "Welcome", "Step 1 ", false, true, false, "", false},
        {Screen::demo, false, none, false, "Sharpen a prompt", "Step 2 ", true, true, true, "Continue →",
         true},
        {Screen::login, false, none, false, "Create account", "Step 3 ", true, false, true, "Create account",
         false},
        {Screen::login, false, signUp, false, "Create account", "Step 3 ", true, false, true,
         "Create account", true},
        {Screen::login, false, signInMode, false, "Sign in", "Step 3 ", true, false, true, "Sign in", true},
        {Screen::login, false, busy, false, "Create account", "Step 3 ", true, false, true, "Creating account…",
         false},
        {Screen::login, false, noConsent, false, "Create account", "Step 3 ", true, false, true,
         "Create account", false},
        {Screen::login, true, none, false, "Sign in", "Step 3 ", true, false, true, "Continue →", true},
        {Screen::login, true, signUp, false, "Sign in", "Step 3 ", true, false, true, "Continue →", true},
        {Screen::capture, false, none, false, "Turn on capture", "Step 4 ", true, false, true, "Continue →",
         false},
        {Screen::capture, false, none, true, "Turn on capture", "Step 4 ", true, false, true, "Continue →",
         true},
        {Screen::close, false, none, false, "You're set", "Step 5 ", true, false, true, "Done →", true},
    };
    for (const Row& row : rows) {
        signedIn = row.signedIn;
        trusted = row.trusted;
        auto flow = make();
        flow->enter(row.screen, row.login.mode);
        SCOPED_TRACE(OnboardingFlow::screenName(row.screen).toStdString() +
                     " signedIn=" + std::to_string(row.signedIn) + " primary=" + row.primary);
        EXPECT_EQ(flow->windowTitle(row.login.mode), QString::fromUtf8(row.title));
        EXPECT_EQ(flow->stepHead() + flow->stepTail(), QString::fromUtf8(row.step) + "/ 5");
        EXPECT_EQ(flow->backVisible(), row.back);
        EXPECT_EQ(flow->skipVisible(), row.skip);
        const auto primary = flow->primaryButton(row.login);
        EXPECT_EQ(primary.visible, row.primaryVisible);
        if (row.primaryVisible) {
            EXPECT_EQ(primary.title, QString::fromUtf8(row.primary));
            EXPECT_EQ(primary.enabled, row.enabled);
        }
    }
}

TEST_F(OnboardingFlowTest, ForwardBackAndSkipMoves) {
    auto flow = make();
    EXPECT_EQ(flow->current(), Screen::aspiration);
    EXPECT_EQ(flow->backTarget(), std::nullopt);
    flow->chooseLens(OnboardingLens::quant, OnboardingFlow::LensChoice::explicitly);
    EXPECT_EQ(flow->skip(), Screen::demo); // Skip on the first screen falls back to breadth
    EXPECT_EQ(flow->selectedLens(), OnboardingLens::breadth);
    EXPECT_FALSE(flow->lensExplicitlyChosen());

    flow->enter(Screen::demo, Mode::signUp);
    EXPECT_EQ(flow->advance().next, Screen::login);
    EXPECT_EQ(flow->skip(), Screen::login);
    signedIn = true;
    EXPECT_EQ(flow->advance().next, Screen::capture); // a signed-in user never needs the login screen
    EXPECT_EQ(flow->skip(), Screen::login);           // ...but Skip still shows it
    EXPECT_FALSE(flow->primarySubmitsLogin());

    flow->enter(Screen::capture, Mode::signUp);
    EXPECT_EQ(flow->advance().kind, OnboardingFlow::Forward::stay);
    EXPECT_EQ(flow->skip(), std::nullopt);
    trusted = true;
    EXPECT_EQ(flow->advance().next, Screen::close);
    EXPECT_EQ(flow->backTarget(), Screen::login);

    flow->enter(Screen::close, Mode::signUp);
    EXPECT_EQ(flow->advance().kind, OnboardingFlow::Forward::complete);
    signedIn = false;
    flow->enter(Screen::login, Mode::signUp);
    EXPECT_TRUE(flow->primarySubmitsLogin());
}

TEST_F(OnboardingFlowTest, EachScreenAndLoginModeIsReportedOncePerFlow) {
    auto flow = make();
    flow->enter(Screen::aspiration, Mode::signUp);
    flow->enter(Screen::demo, Mode::signUp);
    flow->enter(Screen::login, Mode::signUp);
    flow->enter(Screen::demo, Mode::signUp);
    flow->enter(Screen::login, Mode::signUp);
    flow->enter(Screen::login, Mode::signIn);
    flow->enter(Screen::login, Mode::signUp);
    EXPECT_EQ(events(), (QStringList{"onboarding_screen_viewed screen=aspiration step_index=1",
                                     "onboarding_screen_viewed screen=demo step_index=2",
                                     "onboarding_screen_viewed screen=login step_index=3",
                                     "login_screen_shown mode=sign_up", "login_screen_shown mode=sign_in"}));
    // A new flow reports afresh.
    auto second = make();
    second->enter(Screen::aspiration, Mode::signUp);
    EXPECT_EQ(events().size(), 6);
}

TEST_F(OnboardingFlowTest, OnboardedSignedOutUserStartsOnLoginWithoutModeEvents) {
    defaults.set("onboarding.completed", true);
    EXPECT_TRUE(OnboardingFlow::shouldShow(defaults, false));
    EXPECT_FALSE(OnboardingFlow::shouldShow(defaults, true));
    auto flow = make();
    ASSERT_EQ(flow->initialScreen(), Screen::login);
    flow->enter(Screen::login, Mode::signUp);
    EXPECT_EQ(flow->windowTitle(Mode::signUp), "Create account");
    EXPECT_EQ(events(), (QStringList{"onboarding_screen_viewed screen=login step_index=3"}));
    signedIn = true;
    EXPECT_EQ(make()->initialScreen(), Screen::aspiration);
}

TEST_F(OnboardingFlowTest, CompletionAppliesTheSwitchAndStoresTheLens) {
    for (const bool optIn : {true, false}) {
        SCOPED_TRACE(optIn);
        AnalyticsConsent::reset();
        defaults.remove("onboarding.completed");
        auto flow = make();
        flow->chooseLens(OnboardingLens::information, OnboardingFlow::LensChoice::explicitly);
        const auto before = events().size();
        flow->complete(optIn);
        EXPECT_EQ(AnalyticsConsent::snapshot().granted, optIn);
        EXPECT_TRUE(defaults.boolForKey("onboarding.completed"));
        EXPECT_EQ(defaults.stringForKey("onboarding.selectedLens"), "information_management");
        const QStringList after = events().mid(before);
        if (optIn)
            EXPECT_EQ(after, (QStringList{"onboarding_completed lens=information_management "
                                          "lens_explicitly_chosen=true analytics_opted_in=true"}));
        else
            EXPECT_TRUE(after.isEmpty()) << after.join(" | ").toStdString();
    }
}

} // namespace
