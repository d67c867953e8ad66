#include "OnboardingTestSupport.h"

#include "ui/design/BrandButton.h"
#include "ui/design/BrandControls.h"
#include "ui/design/BrandLabel.h"
#include "ui/onboarding/AspirationOptionButton.h"
#include "ui/onboarding/AspirationScreen.h"
#include "ui/onboarding/CaptureScreen.h"
#include "ui/onboarding/CloseScreen.h"
#include "ui/onboarding/DemoChipButton.h"
#include "ui/onboarding/DemoScreen.h"

#include <QPlainTextEdit>
#include <QTest>

namespace {

using Screen = OnboardingScreen;

TEST_F(OnboardingTest, AFirstRunWalksAllFiveScreensAndCompletes) {
    OnboardingWindow& w = make();
    EXPECT_EQ(w.size(), QSize(640, 740));
    ASSERT_EQ(w.flow().current(), Screen::aspiration);
    EXPECT_EQ(w.windowTitle(), "Welcome");
    EXPECT_EQ(w.stepLabel()->text(), "Step 1 / 5");
    EXPECT_FALSE(w.primaryButton()->isVisibleTo(&w));

    w.aspirationScreen()->options()[3]->click(); // "Reason with the numbers"
    ASSERT_EQ(w.flow().current(), Screen::demo);
    EXPECT_EQ(w.flow().selectedLens(), OnboardingLens::quant);
    EXPECT_EQ(w.demoScreen()->promptBox()->toPlainText(), "Make this database query faster.");
    EXPECT_TRUE(w.isDemoKeyMonitorInstalled());

    w.primaryButton()->click();
    ASSERT_EQ(w.flow().current(), Screen::login);
    EXPECT_FALSE(w.isDemoKeyMonitorInstalled());
    EXPECT_EQ(w.windowTitle(), "Create account");
    EXPECT_EQ(w.primaryButton()->text(), "Create account");
    ASSERT_NE(login, nullptr);
    login->switchMode(OnboardingLoginMode::signIn);
    EXPECT_EQ(w.windowTitle(), "Sign in");
    EXPECT_EQ(w.primaryButton()->text(), "Sign in");
    login->setInFlight(true);
    EXPECT_FALSE(w.primaryButton()->isEnabled());
    login->setInFlight(false);
    login->onSubmit = [this] {
        signedIn = true;
        login->frame.finishAfterAuth();
    };
    w.primaryButton()->click();
    EXPECT_EQ(login->submissions, 1);
    ASSERT_EQ(w.flow().current(), Screen::capture);
    EXPECT_FALSE(w.primaryButton()->isEnabled());
    w.primaryButton()->click(); // refused while untrusted
    EXPECT_EQ(w.flow().current(), Screen::capture);
    accessibility->setTrusted(true);
    w.captureScreen()->pollTick();
    ASSERT_TRUE(w.primaryButton()->isEnabled());

    w.primaryButton()->click();
    ASSERT_EQ(w.flow().current(), Screen::close);
    EXPECT_EQ(w.primaryButton()->text(), QString::fromUtf8("Done →"));
    w.primaryButton()->click();
    EXPECT_EQ(finishes, 1);
    EXPECT_FALSE(w.isVisible());
    EXPECT_TRUE(defaults.boolForKey("onboarding.completed"));
    EXPECT_EQ(defaults.stringForKey("onboarding.selectedLens"), "quantitative");
    EXPECT_EQ(events(), (QStringList{"onboarding_screen_viewed screen=aspiration step_index=1",
                                     "onboarding_screen_viewed screen=demo step_index=2",
                                     "onboarding_screen_viewed screen=login step_index=3",
                                     "login_screen_shown mode=sign_up", "login_screen_shown mode=sign_in",
                                     "onboarding_screen_viewed screen=capture step_index=4",
                                     "onboarding_screen_viewed screen=close step_index=5",
                                     "onboarding_completed analytics_opted_in=true lens=quantitative "
                                     "lens_explicitly_chosen=true"}));
}

TEST_F(OnboardingTest, ClosingOnAnyScreenHidesRecordsNothingAndFinishesOnce) {
    for (const Screen screen :
         {Screen::aspiration, Screen::demo, Screen::login, Screen::capture, Screen::close}) {
        SCOPED_TRACE(static_cast<int>(screen));
        finishes = 0;
        OnboardingWindow& w = make();
        w.show();
        w.render(screen);
        if (screen == Screen::close)
            w.closeScreen()->consentSwitch()->setOn(false);
        const bool polling = screen == Screen::capture;
        EXPECT_EQ(w.captureScreen() && w.captureScreen()->isPolling(), polling);
        EXPECT_FALSE(w.close()); // the window hides instead of closing
        EXPECT_FALSE(w.isVisible());
        EXPECT_FALSE(w.isDemoKeyMonitorInstalled());
        if (w.captureScreen())
            EXPECT_FALSE(w.captureScreen()->isPolling());
        w.close();
        EXPECT_EQ(finishes, 1);
        EXPECT_FALSE(defaults.contains("onboarding.completed"));
        EXPECT_TRUE(AnalyticsConsent::snapshot().granted);
    }
    EXPECT_FALSE(eventNames().contains("onboarding_completed"));
}

TEST_F(OnboardingTest, DoneWithTheSwitchOffOptsOutAndSendsNoCompletion) {
    OnboardingWindow& w = make();
    w.render(Screen::close);
    w.closeScreen()->consentSwitch()->setOn(false);
    w.primaryButton()->click();
    EXPECT_FALSE(AnalyticsConsent::snapshot().granted);
    EXPECT_TRUE(defaults.boolForKey("onboarding.completed"));
    EXPECT_FALSE(eventNames().contains("onboarding_completed"));
    EXPECT_EQ(finishes, 1);
}

TEST_F(OnboardingTest, SignInWindowOfAnOnboardedUserEndsWithoutCompletion) {
    defaults.set("onboarding.completed", true);
    OnboardingWindow& w = make();
    ASSERT_EQ(w.flow().current(), Screen::login);
    EXPECT_EQ(w.stepLabel()->text(), "Step 3 / 5");
    EXPECT_EQ(w.windowTitle(), "Create account");
    w.show();
    signedIn = true;
    login->frame.finishAfterAuth();
    EXPECT_EQ(finishes, 1);
    EXPECT_FALSE(w.isVisible());
    EXPECT_EQ(eventNames(), QStringList{"onboarding_screen_viewed"});
}

TEST_F(OnboardingTest, WithoutALoginScreenScreenThreeIsEmptyAndCannotAdvanceSignedOut) {
    OnboardingWindow& w = make(false);
    w.render(Screen::login);
    EXPECT_EQ(w.currentView()->findChildren<QWidget*>().size(), 0);
    EXPECT_FALSE(w.primaryButton()->isEnabled());
    w.primaryButton()->click();
    EXPECT_EQ(w.flow().current(), Screen::login);
    signedIn = true;
    w.render(Screen::login);
    EXPECT_TRUE(w.primaryButton()->isEnabled());
    w.primaryButton()->click();
    EXPECT_EQ(w.flow().current(), Screen::capture);
}

TEST_F(OnboardingTest, SkipAndBackFollowTheScreenOrder) {
    OnboardingWindow& w = make();
    w.aspirationScreen()->options()[1]->click();
    w.backButton()->click();
    ASSERT_EQ(w.flow().current(), Screen::aspiration);
    EXPECT_FALSE(w.backButton()->isVisibleTo(&w));
    w.skipButton()->click(); // breadth, not explicit
    EXPECT_EQ(w.flow().selectedLens(), OnboardingLens::breadth);
    EXPECT_FALSE(w.flow().lensExplicitlyChosen());
    EXPECT_EQ(w.demoScreen()->chips()[0]->labelText(), "Breadth");
    signedIn = true;
    w.skipButton()->click(); // demo → login, even signed in
    ASSERT_EQ(w.flow().current(), Screen::login);
    EXPECT_FALSE(w.skipButton()->isVisibleTo(&w));
    EXPECT_EQ(w.primaryButton()->text(), QString::fromUtf8("Continue →"));
    w.backButton()->click();
    w.primaryButton()->click(); // signed in: demo → capture
    EXPECT_EQ(w.flow().current(), Screen::capture);
}

TEST_F(OnboardingTest, DemoChordFiresOnlyWithCtrlAndShift) {
    struct Row {
        Qt::KeyboardModifiers mods;
        bool fires;
    } rows[] = {{Qt::ControlModifier | Qt::ShiftModifier, true},
                {Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier, true},
                {Qt::ControlModifier, false},
                {Qt::ShiftModifier, false}};
    for (const Row& row : rows) {
        SCOPED_TRACE(int(row.mods));
        OnboardingWindow& w = make();
        w.aspirationScreen()->notSureButton()->click();
        w.show();
        DemoScreen* demo = w.demoScreen();
        QPlainTextEdit* box = demo->promptBox();
        box->setFocus();
        box->moveCursor(QTextCursor::End);
        const QString before = box->toPlainText();
        QTest::keyClick(box, Qt::Key_M, row.mods);
        if (row.fires) {
            EXPECT_EQ(box->toPlainText(), before); // the box never sees the press
            EXPECT_TRUE(demo->rewriteCard()->isVisibleTo(demo));
            EXPECT_EQ(demo->pickedLens(), OnboardingLens::breadth);
            EXPECT_TRUE(demo->chips()[0]->isSelected());
        } else {
            EXPECT_FALSE(demo->rewriteCard()->isVisibleTo(demo));
        }
    }
}

TEST_F(OnboardingTest, DemoChipsCompareTheSampleAndAcceptFillsTheBox) {
    OnboardingWindow& w = make();
    w.aspirationScreen()->options()[1]->click(); // information
    DemoScreen* demo = w.demoScreen();
    QStringList labels;
    for (auto* chip : demo->chips())
        labels << chip->labelText();
    EXPECT_EQ(labels, (QStringList{"Information", "Breadth", "Tasks", "Quant"}));
    EXPECT_EQ(demo->chips()[0]->accessibleName(), QString::fromUtf8("Information — suggested"));
    demo->chips()[3]->click();
    EXPECT_EQ(demo->lensLabel()->text(), QString::fromUtf8("LENS · STRATEGIC QUANTITATIVE REASONING"));
    EXPECT_EQ(demo->statusLine()->text(), "Same prompt, sharpened a different way.");
    const QString quant =
        OnboardingContent::demo(OnboardingLens::information).rewrites.at(OnboardingLens::quant);
    EXPECT_EQ(demo->rewriteLabel()->text(), quant);
    demo->chips()[0]->click();
    EXPECT_EQ(demo->statusLine()->text(), "That's the suggestion. Pick another to compare.");
    demo->acceptButton()->click();
    EXPECT_EQ(demo->promptBox()->toPlainText(), demo->rewriteLabel()->text());
    EXPECT_TRUE(demo->isPromptPersonalized());
    // An edit made in code leaves the suggestion line alone.
    EXPECT_TRUE(demo->suggestionLine()->text().startsWith("Suggested: Information"));
    EXPECT_TRUE(demo->statusLine()->text().contains("Ctrl+Shift+M does this inline"));
}

TEST_F(OnboardingTest, DemoEditsDecideWhetherThePromptIsTheUsers) {
    OnboardingWindow& w = make();
    w.aspirationScreen()->notSureButton()->click();
    DemoScreen* demo = w.demoScreen();
    QPlainTextEdit* box = demo->promptBox();
    box->setFocus();
    box->moveCursor(QTextCursor::End);
    QTest::keyClicks(box, "  ");
    EXPECT_FALSE(demo->isPromptPersonalized());
    EXPECT_TRUE(demo->suggestionLine()->text().startsWith("Suggested: Breadth"));
    QTest::keyClicks(box, "x");
    EXPECT_TRUE(demo->isPromptPersonalized());
    EXPECT_EQ(demo->suggestionLine()->text(),
              "Press Ctrl+Shift+M and Pondrel will sharpen your prompt with the right lens.");
    demo->chips()[2]->click(); // chips only log now
    EXPECT_FALSE(demo->rewriteCard()->isVisibleTo(demo));
    box->clear();
    EXPECT_TRUE(demo->isPromptPersonalized());
    demo->handleChordFired(); // nothing to rewrite
    EXPECT_FALSE(w.demoRewrite().inFlight());
}

TEST_F(OnboardingTest, CloseScreenHintFollowsTheTrayAndTheSession) {
    struct Row {
        bool tray, wayland, arrow;
        const char* text;
    } rows[] = {
        {true, false, true,
         "Pondrel lives in your system tray — click its icon anytime to glance at your wall."},
        {true, true, true,
         "Pondrel lives in your system tray — click its icon anytime to glance at your wall."},
        {false, false, false,
         "Pondrel runs in the background — press Ctrl+Alt+M anytime to glance at your wall. Its icon shows "
         "once "
         "your desktop has a system tray (on GNOME, the AppIndicator extension)."},
        {false, true, false,
         "Pondrel runs in the background — open Pondrel again from your applications. Its icon shows once "
         "your "
         "desktop has a system tray (on GNOME, the AppIndicator extension)."},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.text));
        trayHosts->setStatusNotifierHost(row.tray);
        wayland = row.wayland;
        OnboardingWindow& w = make();
        w.render(Screen::close);
        EXPECT_EQ(w.closeScreen()->handoffLabel()->text(), QString::fromUtf8(row.text));
        EXPECT_EQ(w.closeScreen()->handoffArrow() != nullptr, row.arrow);
    }
}

TEST_F(OnboardingTest, CaptureScreenFollowsTrustThroughItsThreeLooks) {
    OnboardingWindow& w = make();
    w.render(Screen::capture);
    CaptureScreen* capture = w.captureScreen();
    ASSERT_TRUE(capture->isPolling());
    EXPECT_EQ(capture->enableButton()->text(), "Turn on accessibility");
    EXPECT_TRUE(capture->statusLine()->text().startsWith("Pondrel reads the prompts"));
    EXPECT_FALSE(w.primaryButton()->isEnabled());

    capture->enableButton()->click(); // first press asks the desktop
    EXPECT_TRUE(accessibility->promptedForTrust());
    EXPECT_TRUE(defaults.boolForKey("onboarding.axPromptShown"));
    EXPECT_EQ(capture->enableButton()->text(), "Open accessibility settings");
    EXPECT_TRUE(capture->statusLine()->text().startsWith("Almost there."));
    EXPECT_TRUE(workspace->openedURLs().empty());

    // Back and forth keeps the prompted state: the next press opens the settings.
    w.backButton()->click();
    w.render(Screen::capture);
    capture = w.captureScreen();
    EXPECT_EQ(capture->enableButton()->text(), "Open accessibility settings");
    capture->enableButton()->click();
    ASSERT_EQ(workspace->openedURLs().size(), 1u);
    EXPECT_EQ(workspace->openedURLs()[0], QUrl(Workspace::accessibilitySettingsURL));

    accessibility->setTrusted(true);
    capture->pollTick();
    EXPECT_FALSE(capture->enableButton()->isVisibleTo(capture));
    EXPECT_TRUE(capture->badge()->isVisibleTo(capture));
    EXPECT_EQ(capture->statusLine()->text(),
              "Accessibility is on. Apps already open may need a restart before Pondrel sees their prompts.");
    EXPECT_TRUE(w.primaryButton()->isEnabled());
    EXPECT_TRUE(defaults.boolForKey("onboarding.captureActivationLogged"));

    accessibility->setTrusted(false); // withdrawn
    capture->pollTick();
    EXPECT_TRUE(capture->enableButton()->isVisibleTo(capture));
    EXPECT_FALSE(w.primaryButton()->isEnabled());
}

TEST_F(OnboardingTest, CaptureAlreadyTrustedAndDeferred) {
    accessibility->setTrusted(true);
    OnboardingWindow& w = make();
    w.render(Screen::capture);
    EXPECT_TRUE(w.primaryButton()->isEnabled());
    EXPECT_EQ(w.captureScreen()->statusLine()->text(), "");
    w.captureScreen()->pollTick(); // no change: nothing logged
    EXPECT_FALSE(defaults.contains("onboarding.captureActivationLogged"));

    accessibility->setTrusted(false);
    w.render(Screen::capture);
    w.captureScreen()->deferButton()->click();
    EXPECT_EQ(w.flow().current(), Screen::close);
    EXPECT_TRUE(defaults.boolForKey("onboarding.captureDeferred"));
    EXPECT_TRUE(eventNames().contains("capture_deferred"));
    EXPECT_FALSE(accessibility->promptedForTrust());
}

} // namespace
