// A scored prompt reaching the prompt widget: the readout it holds, the moment it plays and the card
// it queues. Scripted posts, a clock that moves only when told, a test store, recorded analytics,
// recorded overlays and the appearance double.
#include "support/TempRoot.h"
#include "support/UiTestSupport.h"

#include "ui/design/QuorrinBrand.h"
#include "ui/glyph/GlyphIntroState.h"
#include "ui/glyph/GlyphMarkView.h"
#include "ui/glyph/GlyphPanel.h"
#include "ui/glyph/HintRootView.h"
#include "ui/glyph/PromptWidgetController.h"
#include "ui/glyph/ScoreMomentOverlays.h"

#include "analysis/InstantScorer.h"
#include "core/Analytics.h"
#include "core/Config.h"
#include "store/Database.h"
#include "telemetry/Funnel.h"

#include "Platform/accessibility/ScreenGeometry.h"
#include "Platform/analytics/testing/RecordingAnalyticsClient.h"
#include "Platform/foundation/NotificationCenter.h"
#include "Platform/foundation/UserDefaults.h"
#include "Platform/foundation/testing/ManualClock.h"
#include "Platform/input/testing/FakeGlobalInputMonitor.h"
#include "Platform/windowing/testing/FakeWindowing.h"

#include <QCoreApplication>

namespace {

using State = PromptWidgetController::State;
using Scores = QMap<QString, int>;
using Celebration = GlyphMorph::Celebration;

const QDateTime start = QDateTime(QDate(2026, 3, 10), QTime(14, 0), Qt::UTC);

Scores measures(int info, int task, int breadth, int quant) {
    return {{"information_management", info},
            {"task_management", task},
            {"breadth_of_approach", breadth},
            {"quantitative", quant}};
}

class RecordingOverlays final : public ScoreMomentOverlays {
public:
    struct Shower {
        QRectF screen;
        Celebration reason;
        QColor lens;
        bool reduced;
    };
    void lightUp(const Burst& burst, std::function<void()> done) override {
        bursts.push_back(burst);
        dones.push_back(std::move(done));
    }
    void showShower(const ScreenInfo& screen, Celebration reason, const BrandColor& lens,
                    bool reduced) override {
        showers.push_back({screen.frame, reason, lens.light, reduced});
    }
    void stop() override { ++stops; }

    std::vector<Burst> bursts;
    std::vector<std::function<void()>> dones;
    std::vector<Shower> showers;
    int stops = 0;
};

class ScoreMomentTest : public UiTest {
public:
    void SetUp() override {
        UiTest::SetUp();
        previousFunnel = Funnel::setEnvironment({&defaults, &analytics});
        analytics.configureIfConsented();
        make();
    }
    // A new controller over an empty store and preferences, its overlays unplayed.
    void make() {
        controller.reset();
        db = std::make_unique<Database>(root.path() + QStringLiteral("/store-%1.db").arg(++stores));
        db->setClockForTesting([] { return start; });
        db->open();
        defaults.remove(GlyphIntroState::introducedMeasuresKey);
        defaults.remove(GlyphIntroState::firstReadingShownAtKey);
        overlays = std::make_shared<RecordingOverlays>();
        mouse = QPointF(5, 5);
        PromptWidgetController::Environment env;
        env.clock = clock;
        env.defaults = &defaults;
        env.analytics = &analytics;
        env.inputMonitor = &monitor;
        env.screens = screens;
        env.windowing = windowing;
        env.config = &config;
        env.mouseLocation = [this] { return mouse; };
        env.database = db.get();
        env.overlays = overlays;
        controller = std::make_unique<PromptWidgetController>(env);
    }
    void TearDown() override {
        controller.reset();
        Funnel::setEnvironment(previousFunnel);
        uiAppearance().setReduceMotion(false);
        UiTest::TearDown();
    }

    PromptWidgetController& c() { return *controller; }
    FocusedPromptField composer(QRectF frame = QRectF(400, 100, 600, 80)) {
        FocusedPromptField f;
        f.bundleID = QStringLiteral("com.openai.chat");
        f.frame = frame;
        return f;
    }
    // A prompt sent now, scored with `scores` (none: not scored).
    qint64 storedPrompt(const std::optional<Scores>& scores, const QString& top = "information_management") {
        const qint64 id = db->insertPrompt(start.toString(Qt::ISODateWithMs), "com.openai.chat", "a prompt",
                                           "a prompt", "none");
        if (scores)
            EXPECT_TRUE(db->setTopDimension(id, top, std::nullopt, scores));
        return id;
    }
    void post(const QVariantMap& info) {
        NotificationCenter::shared().post(InstantScorer::promptScoredNotification, info);
    }
    void scored(const QString& measure, std::optional<qint64> id, bool verified, bool isWin = false,
                const std::optional<QString>& reason = std::nullopt) {
        QVariantMap info{{"measure", measure}, {"isWin", isWin}, {"verifiedSubmission", verified}};
        if (id)
            info.insert("promptId", QVariant::fromValue<qint64>(*id));
        if (reason)
            info.insert("winReason", *reason);
        post(info);
    }
    QStringList events() {
        analytics.waitUntilIdle();
        QStringList names;
        for (const auto& call : analyticsClient->captures())
            names << call.name;
        return names;
    }
    // The latest such event's.
    QVariantMap propertiesOf(const QString& event) {
        analytics.waitUntilIdle();
        const auto calls = analyticsClient->captures();
        for (auto it = calls.rbegin(); it != calls.rend(); ++it)
            if (it->name == event)
                return it->properties;
        return {};
    }
    void introduce(const QString& measure) { GlyphIntroState::markIntroduced(measure, defaults); }
    void stampFirstReading() { defaults.set(GlyphIntroState::firstReadingShownAtKey, 1.0); }
    void finishBurst() {
        ASSERT_FALSE(overlays->dones.empty());
        overlays->dones.back()();
    }

    TempRoot root;
    std::unique_ptr<Database> db;
    int stores = 0;
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>(start);
    UserDefaults defaults;
    Config config{Config::Values::compiledDefaults()};
    std::shared_ptr<RecordingAnalyticsClient> analyticsClient = std::make_shared<RecordingAnalyticsClient>();
    Analytics analytics{analyticsClient, config};
    Funnel::Environment previousFunnel;
    FakeGlobalInputMonitor monitor;
    std::shared_ptr<FixedScreenGeometry> screens = std::make_shared<FixedScreenGeometry>(
        std::vector<ScreenInfo>{{QRectF(0, 0, 1440, 900), QRectF(0, 0, 1440, 875), 1}});
    std::shared_ptr<FakeWindowing> windowing = std::make_shared<FakeWindowing>();
    std::shared_ptr<RecordingOverlays> overlays;
    QPointF mouse{5, 5};
    std::unique_ptr<PromptWidgetController> controller;
};

TEST_F(ScoreMomentTest, AScoredPromptQueuesItsCardAndPlaysItsMoment) {
    using Card = std::optional<GlyphScoreCards::Card>;
    const QString info = "information_management";
    struct Case {
        const char* name;
        std::optional<Scores> scores; // absent: no prompt id in the post
        bool verified;
        bool onlyPrompt; // otherwise an earlier prompt was scored today too
        bool introduced; // the measure was introduced before
        bool stamped;    // the first reading was shown before
        bool field;      // a composer is followed
        Card queued;
        std::optional<Celebration> shower;
        std::optional<double> strength;
        bool exceptional;
    };
    const Case cases[] = {
        {"a first reading: the intro card in its long form and the first shower", measures(2, 1, 1, 1), true,
         true, false, false, true, GlyphScoreCards::Intro{info, true}, Celebration::first, 0.4, false},
        {"the first reading already shown: an introduced measure queues nothing", measures(2, 1, 1, 1), true,
         true, true, true, true, std::nullopt, std::nullopt, 0.4, false},
        {"three measures above 2: the exceptional card and its shower", measures(4, 3, 3, 1), true, false,
         true, true, true, GlyphScoreCards::Exceptional{measures(4, 3, 3, 1)}, Celebration::exceptional, 0.8,
         true},
        {"exceptional but not verified: the card without a shower", measures(4, 3, 3, 1), false, false, true,
         true, true, GlyphScoreCards::Exceptional{measures(4, 3, 3, 1)}, std::nullopt, 0.8, true},
        {"a new measure: its intro card and the new-lens shower", measures(1, 1, 1, 1), true, false, false,
         true, true, GlyphScoreCards::Intro{info, false}, Celebration::newLens, 0.2, false},
        {"no stored scores: no strength and no exceptional card", Scores{}, true, false, true, true, true,
         std::nullopt, std::nullopt, std::nullopt, false},
        {"no prompt id: no scores and no first reading", std::nullopt, true, true, false, false, true,
         GlyphScoreCards::Intro{info, false}, Celebration::newLens, std::nullopt, false},
        {"no composer: the readout is held, nothing plays", measures(4, 3, 3, 1), true, false, true, true,
         false, std::nullopt, std::nullopt, 0.8, true},
    };
    for (const Case& cs : cases) {
        SCOPED_TRACE(cs.name);
        make();
        if (!cs.onlyPrompt)
            storedPrompt(measures(1, 1, 1, 1));
        std::optional<qint64> id;
        if (cs.scores)
            id = storedPrompt(cs.scores->isEmpty() ? std::nullopt : cs.scores); // empty: not scored
        if (cs.introduced)
            introduce(info);
        if (cs.stamped)
            stampFirstReading();
        if (cs.field)
            c().update(composer());
        scored(info, id, cs.verified);

        ASSERT_TRUE(c().lastScored());
        EXPECT_EQ(c().lastScored()->measure, info);
        const QVariantMap pulsed = propertiesOf("glyph_score_pulsed");
        EXPECT_EQ(pulsed.value("visible").toBool(), cs.field);
        EXPECT_EQ(pulsed.value("exceptional").toBool(), cs.exceptional);
        EXPECT_EQ(pulsed.contains("strength"), cs.strength.has_value());
        if (cs.strength)
            EXPECT_DOUBLE_EQ(pulsed.value("strength").toDouble(), *cs.strength);
        EXPECT_EQ(overlays->showers.size(), cs.shower ? 1u : 0u);
        if (cs.shower && !overlays->showers.empty()) {
            EXPECT_EQ(overlays->showers[0].reason, *cs.shower);
            EXPECT_EQ(overlays->showers[0].lens, QuorrinBrand::measureColor(info).light);
            EXPECT_EQ(overlays->showers[0].screen, QRectF(0, 0, 1440, 900));
        }
        if (!cs.field) {
            EXPECT_TRUE(overlays->bursts.empty());
            EXPECT_EQ(c().state(), State::hidden);
            EXPECT_FALSE(c().scoreCards().pending);
        } else {
            ASSERT_EQ(overlays->bursts.size(), 1u);
            EXPECT_EQ(overlays->bursts[0].strength, cs.strength);
            EXPECT_EQ(overlays->bursts[0].dimension, info);
            EXPECT_EQ(overlays->bursts[0].markPt, 17);
            EXPECT_TRUE(c().scoreCards().isMorphing);
            EXPECT_EQ(c().scoreCards().pending, cs.queued);
            EXPECT_EQ(c().glyphMark()->tint(), QuorrinBrand::measureColor(info));
            EXPECT_EQ(c().state(), State::glyph) << "the card waits for the burst";
            finishBurst();
            EXPECT_FALSE(c().scoreCards().isMorphing);
            EXPECT_EQ(c().scoreCards().shown, cs.queued);
            EXPECT_EQ(c().state(), cs.queued ? State::card : State::glyph);
        }
    }
}

TEST_F(ScoreMomentTest, AMeasureWithoutAScoreTakesTheBestOfTheFour) {
    c().update(composer());
    scored("creativity", storedPrompt(measures(1, 5, 2, 1)), false);
    EXPECT_DOUBLE_EQ(propertiesOf("glyph_score_pulsed").value("strength").toDouble(), 1.0);
    ASSERT_EQ(overlays->bursts.size(), 1u);
    EXPECT_EQ(overlays->bursts[0].strength, 1.0);
}

TEST_F(ScoreMomentTest, AFirstReadingCardIsStampedAndStaysItsTime) {
    const qint64 id = storedPrompt(measures(3, 1, 1, 1));
    c().update(composer());
    scored("information_management", id, true);
    finishBurst();
    ASSERT_EQ(c().state(), State::card);
    EXPECT_EQ(defaults.object(GlyphIntroState::firstReadingShownAtKey).toDouble(),
              double(start.toSecsSinceEpoch()));
    EXPECT_TRUE(GlyphIntroState::introduced("information_management", defaults));
    const QVariantMap shown = propertiesOf("measure_intro_shown");
    EXPECT_EQ(shown.value("measure"), "information_management");
    EXPECT_EQ(shown.value("first_reading"), true);
    clock->advance(21.9);
    EXPECT_EQ(c().state(), State::card);
    clock->advance(0.2);
    EXPECT_EQ(c().state(), State::glyph);
}

TEST_F(ScoreMomentTest, ACollapseWaitsInThreeSecondStepsWhileThePointerRestsOnTheCard) {
    introduce("information_management");
    stampFirstReading();
    const struct {
        const char* name;
        Scores scores;
        double delay;
    } cases[] = {
        {"exceptional", measures(4, 3, 3, 1), 7},
        {"the readout card a click opens", measures(2, 1, 1, 1), 3},
    };
    for (const auto& cs : cases) {
        SCOPED_TRACE(cs.name);
        c().update(composer());
        scored("information_management", storedPrompt(cs.scores), true);
        finishBurst();
        if (c().state() != State::card)
            c().glyphRoot()->onClick();
        ASSERT_EQ(c().state(), State::card);
        clock->advance(cs.delay - 0.05);
        EXPECT_EQ(c().state(), State::card);
        mouse = c().panel().frame().center(); // resting on the card
        clock->advance(0.1);
        EXPECT_EQ(c().state(), State::card);
        clock->advance(3);
        EXPECT_EQ(c().state(), State::card);
        mouse = QPointF(5, 5);
        clock->advance(3);
        EXPECT_EQ(c().state(), State::glyph);
    }
}

TEST_F(ScoreMomentTest, TheReadoutHoldsTwentyFiveSecondsAndAWinBreathes) {
    introduce("task_management");
    stampFirstReading();
    c().update(composer());
    scored("task_management", storedPrompt(measures(1, 4, 1, 1), "task_management"), true, true, "stretch");
    const QVariantMap pulsed = propertiesOf("glyph_score_pulsed");
    EXPECT_EQ(pulsed.value("is_win"), true);
    EXPECT_EQ(pulsed.value("win_reason"), "stretch");
    EXPECT_EQ(pulsed.value("new_lens"), false);
    finishBurst();
    ASSERT_TRUE(c().isBreathing());
    GlyphMarkView* mark = c().glyphMark();
    const QColor measureColor = QuorrinBrand::measureColor("task_management").light;
    EXPECT_EQ(mark->tint().light, measureColor);

    // Down to 0.55 over 1.1 s, eased (slow at both ends), and back.
    const struct {
        double at;
        double opacity;
        double tolerance;
    } samples[] = {
        {0.016, 1, 0.01}, {0.55, 0.775, 0.02}, {1.1, 0.55, 0.01}, {2.2, 1, 0.01}, {3.3, 0.55, 0.01}};
    double now = 0;
    for (const auto& s : samples) {
        clock->advance(s.at - now);
        now = s.at;
        EXPECT_NEAR(mark->opacity(), s.opacity, s.tolerance) << s.at;
    }
    EXPECT_LE(clock->now().msecsTo(clock->dueTimes().front()), 16) << "steps of 16 ms";

    clock->advance(25 - now - 0.1);
    EXPECT_TRUE(c().lastScored());
    clock->advance(0.2);
    EXPECT_FALSE(c().lastScored());
    EXPECT_FALSE(c().isBreathing());
    EXPECT_EQ(mark->opacity(), 1);
    EXPECT_EQ(mark->tint(), QuorrinBrand::primary());
}

// A held win's breathing runs only while its glyph can be seen: whichever way the glyph goes out of
// sight its 16 ms timer stops, and the win breathes again when the glyph comes back.
TEST_F(ScoreMomentTest, AWinBreathesOnlyWhileItsGlyphShows) {
    const auto mouseEvent = [this](GlobalInputMonitor::EventType type, QPointF at) {
        mouse = at;
        GlobalInputMonitor::Event event;
        event.type = type;
        event.location = at;
        monitor.inject(event);
    };
    const auto setUserHidden = [this](bool hidden) {
        defaults.set(PromptWidgetController::userHiddenKey, hidden);
        NotificationCenter::shared().post(PromptWidgetController::preferenceChangedNotification);
    };
    using Type = GlobalInputMonitor::EventType;
    const struct {
        const char* name;
        std::function<void()> hide;
        std::function<void()> show;
    } roads[] = {
        {"the composer went away",
         [&] {
             c().update(std::nullopt);
             clock->advance(PromptWidgetController::hideDelay + 0.01);
         },
         [&] { c().update(composer()); }},
        {"the user hid the glyph", [&] { setUserHidden(true); }, [&] { setUserHidden(false); }},
        {"a drag elsewhere",
         [&] {
             mouseEvent(Type::LeftMouseDown, {200, 500});
             mouseEvent(Type::LeftMouseDragged, {200, 540});
         },
         [&] {
             mouseEvent(Type::LeftMouseUp, {200, 540});
             clock->advance(PromptWidgetController::dragResumeDelay + 0.01);
         }},
    };
    for (const auto& road : roads) {
        SCOPED_TRACE(road.name);
        make();
        introduce("task_management");
        stampFirstReading();
        c().update(composer());
        scored("task_management", storedPrompt(measures(1, 4, 1, 1), "task_management"), true, true,
               "stretch");
        finishBurst();
        ASSERT_TRUE(c().isBreathing());

        road.hide();
        ASSERT_TRUE(c().panel().alphaValue() == 0 || !c().panel().isOrderedIn())
            << "the glyph is out of sight";
        EXPECT_FALSE(c().isBreathing());
        for (const QDateTime& due : clock->dueTimes())
            EXPECT_GT(clock->now().msecsTo(due), 1000) << "a timer still ticks every frame";
        clock->advance(5);
        EXPECT_FALSE(c().isBreathing());

        road.show();
        ASSERT_TRUE(c().panel().isOrderedIn());
        ASSERT_TRUE(c().lastScored());
        EXPECT_TRUE(c().isBreathing());
        GlyphMarkView* mark = c().glyphMark();
        clock->advance(PromptWidgetController::breatheHalfPeriod);
        EXPECT_NEAR(mark->opacity(), PromptWidgetController::breatheLowOpacity, 0.02);
    }
}

TEST_F(ScoreMomentTest, OnlyTheNewestMomentsCompletionOpensACard) {
    c().update(composer());
    scored("quantitative", storedPrompt(measures(1, 1, 1, 4), "quantitative"), true);
    ASSERT_EQ(overlays->bursts.size(), 1u);
    // A second score mid-moment: the first completion arrives late and does nothing.
    scored("information_management", storedPrompt(measures(2, 1, 1, 1)), true);
    ASSERT_EQ(overlays->bursts.size(), 2u);
    overlays->dones[0]();
    EXPECT_TRUE(c().scoreCards().isMorphing);
    EXPECT_EQ(c().state(), State::glyph);

    // A click during the burst ends it and shows the queued card; the completion then does nothing.
    c().glyphRoot()->onClick();
    EXPECT_EQ(c().state(), State::card);
    ASSERT_TRUE(c().scoreCards().shown);
    EXPECT_EQ(std::get<GlyphScoreCards::Intro>(*c().scoreCards().shown).measure, "information_management");
    EXPECT_FALSE(events().contains("glyph_card_opened")) << "the user sees the score card, not the readout";
    overlays->dones[1]();
    EXPECT_EQ(c().state(), State::card);
    EXPECT_FALSE(c().scoreCards().pending);
}

TEST_F(ScoreMomentTest, AViewedReadoutEndsWhenItsCardCloses) {
    introduce("information_management");
    stampFirstReading();
    c().update(composer());
    scored("information_management", storedPrompt(measures(2, 1, 1, 1)), true);
    finishBurst();
    c().glyphRoot()->onClick();
    ASSERT_EQ(c().state(), State::card);
    EXPECT_TRUE(c().readoutViewed());
    EXPECT_EQ(propertiesOf("glyph_card_opened").value("has_score"), true);
    EXPECT_TRUE(events().contains("glyph_readout_shown"));
    c().closeTapped();
    EXPECT_EQ(c().state(), State::glyph);
    EXPECT_FALSE(c().lastScored());
    EXPECT_EQ(c().glyphMark()->tint(), QuorrinBrand::primary());
}

TEST_F(ScoreMomentTest, TheHintCardIsCountedOncePerComposer) {
    c().update(composer());
    for (int i = 0; i < 3; ++i) {
        c().glyphRoot()->onClick();
        ASSERT_EQ(c().state(), State::card);
        c().closeTapped();
    }
    EXPECT_EQ(events().count("rewrite_hint_expanded"), 1);
    EXPECT_EQ(events().count("glyph_card_opened"), 3);
    c().update(composer(QRectF(400, 120, 600, 80))); // the composer grew: a new frame
    c().glyphRoot()->onClick();
    EXPECT_EQ(events().count("rewrite_hint_expanded"), 2);
}

TEST_F(ScoreMomentTest, BadPostsAndAClosedStoreLoseNothing) {
    c().update(composer());
    post({{"isWin", true}});
    post({{"measure", 7}});
    EXPECT_FALSE(c().lastScored()) << "no text measure: ignored";
    EXPECT_FALSE(events().contains("glyph_score_pulsed"));

    const qint64 id = storedPrompt(measures(1, 1, 1, 1));
    db->close();
    post({{"measure", "quantitative"},
          {"isWin", "yes"},
          {"rationale", 3},
          {"winReason", QVariant()},
          {"promptId", QVariant::fromValue<qint64>(id)},
          {"verifiedSubmission", "true"}});
    ASSERT_TRUE(c().lastScored());
    EXPECT_EQ(*c().lastScored(),
              (PromptWidgetController::Readout{"quantitative", std::nullopt, std::nullopt, false}));
    const QVariantMap pulsed = propertiesOf("glyph_score_pulsed");
    EXPECT_FALSE(pulsed.contains("strength"));
    EXPECT_FALSE(pulsed.contains("win_reason"));
    EXPECT_TRUE(overlays->showers.empty()) << "a string is not a verified send";
}

TEST_F(ScoreMomentTest, ReducedMotionIsHandedToBothOverlays) {
    uiAppearance().setReduceMotion(true);
    c().update(composer());
    scored("breadth_of_approach", storedPrompt(measures(1, 1, 1, 1), "breadth_of_approach"), true);
    ASSERT_EQ(overlays->bursts.size(), 1u);
    EXPECT_TRUE(overlays->bursts[0].reduced);
    ASSERT_EQ(overlays->showers.size(), 1u);
    EXPECT_TRUE(overlays->showers[0].reduced);
    // The glyph's centre on screen: the panel's, as the mark sits in its middle.
    EXPECT_EQ(overlays->bursts[0].markCenter, c().panel().frame().center());
}

TEST_F(ScoreMomentTest, GalleryOfTheReadoutTintPerMeasure) {
    stampFirstReading();
    for (const QString& measure :
         {"information_management", "task_management", "breadth_of_approach", "quantitative"}) {
        introduce(measure);
        for (const bool win : {false, true}) {
            c().update(composer());
            scored(measure, storedPrompt(measures(2, 2, 2, 2), measure), false, win);
            finishBurst();
            clock->advance(win ? 1.1 : 0.1); // a win at the bottom of its breath
            ASSERT_EQ(c().state(), State::glyph);
            EXPECT_NEAR(c().glyphMark()->opacity(), win ? 0.55 : 1.0, 0.01);
            saveGallery(c().glyphRoot(), "glyph",
                        QStringLiteral("readout-") + measure + (win ? "-breathing" : "-static"));
        }
    }
}

TEST(ScoreMomentOverlaysTest, WithoutACompositorABurstEndsOnTheNextTurnAndOnlyTheNewestCompletes) {
    const auto overlays = ScoreMomentOverlays::unavailable();
    int first = 0, second = 0;
    overlays->stop(); // idle: nothing to end
    overlays->lightUp({}, [&] { ++first; });
    EXPECT_EQ(first, 0) << "not before the event loop turns";
    overlays->lightUp({}, [&] { ++second; });
    QCoreApplication::processEvents();
    EXPECT_EQ(first, 0);
    EXPECT_EQ(second, 1);
    overlays->lightUp({}, [&] { ++first; });
    overlays->stop();
    QCoreApplication::processEvents();
    EXPECT_EQ(first, 0);
}

} // namespace
