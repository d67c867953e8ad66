// The daily and weekly recap data sources on fixture stores in New York.
#include "Platform/tagging/LexiconNameTagger.h"
#include "core/HotkeyManager.h"
#include "Platform/foundation/UserDefaults.h"
#include "RecapFixtures.h"
#include "recaps/RecapDataSource.h"

#include <gtest/gtest.h>

using namespace RecapFixtures;
using RecapInsights::LensRole;
using StoreFixtures::localTs;

namespace {

using Mix = QMap<QString, double>;

const QString exampleText =
    QStringLiteral("Estimate the order of magnitude of monthly active users before we choose a database");

class RecapDataSourceTest : public RecapStoreTest {
protected:
    // The example reads pass the privacy gate, which withholds every text on this thread until the
    // name data is loaded: the tests have it loaded first.
    RecapDataSourceTest() {
        static const std::shared_ptr<const NameLexicon> names = NameLexicon::loadBuiltIn();
        NameTagger::setShared(std::make_shared<LexiconNameTagger>(names));
    }
    ~RecapDataSourceTest() override { NameTagger::setShared(nullptr); }

    RecapInsights::Daily daily(const QString& day) { return RecapDataSource::daily(day, db, now); }
    RecapInsights::Weekly weekly(const QString& day) { return RecapDataSource::weekly(day, db); }
    void analysis(const QString& day, std::int64_t callbackPrompt) {
        db.upsertDailyAnalysis(day, "v0.2", "{}", std::nullopt, std::nullopt, std::nullopt, 1,
                               PromptCallback{callbackPrompt, "text", task, "why"}, std::nullopt);
    }
    // A prompt the did-well example read can quote.
    void quotableExample(const QString& local, const QString& dim) {
        const std::int64_t id = prompt(local, exampleText);
        db.setTopDimension(id, dim, QString("grounded in a number"), Scores{{dim, 5}});
    }
    static QStringList roles(const QList<RecapInsights::LensSummary>& lenses) {
        QStringList out;
        for (const auto& lens : lenses)
            out << lens.dimension + ":" + RecapInsights::toString(lens.role);
        return out;
    }
    static const RecapInsights::LensSummary& lens(const QList<RecapInsights::LensSummary>& lenses,
                                                  const QString& dim) {
        for (const auto& l : lenses)
            if (l.dimension == dim)
                return l;
        throw std::runtime_error("no such lens");
    }
};

} // namespace

TEST_F(RecapDataSourceTest, EmptyDay) {
    setNow("2025-03-14 11:00");
    const auto recap = daily("2025-03-14");
    EXPECT_TRUE(recap.wallTiles.isEmpty());
    EXPECT_EQ(roles(recap.lenses), (QStringList{breadth + ":strongest", info + ":present", task + ":present",
                                                quant + ":growingEdge"}));
    for (const auto& l : recap.lenses) {
        EXPECT_EQ(l.sharePercent, 0);
        EXPECT_EQ(l.deltaPP, std::nullopt);
    }
    EXPECT_EQ(recap.headline.dominantDimension, breadth);
    EXPECT_EQ(recap.headline.dominantSharePercent, 0);
    EXPECT_EQ(recap.headline.dominantLensSummary, "led with breadth");
    EXPECT_EQ(recap.headline.kicker,
              recap.headline.code.kind == PatternLabelCatalog::PatternCode::Kind::stillResolving
                  ? "STILL RESOLVING"
                  : "TODAY'S THINKING");
    EXPECT_EQ(recap.headerTitle, "Your thinking today");
    EXPECT_EQ(recap.headerMeta, "Friday, Mar 14 \u00B7 0 prompts");
    EXPECT_TRUE(recap.headline.observation.startsWith("Today is still in motion."));
    EXPECT_TRUE(recap.partialDay);
    EXPECT_FALSE(recap.standout || recap.standoutPromptId);
    EXPECT_EQ(recap.carryForward.accentDimension, breadth);
    EXPECT_EQ(recap.isoDate, "2025-03-14");

    setNow("2025-03-14 12:00");
    const auto afternoon = daily("2025-03-14");
    EXPECT_FALSE(afternoon.partialDay);
    EXPECT_TRUE(afternoon.headline.observation.startsWith("Today is still warming up."));
    EXPECT_FALSE(daily("not-a-day").partialDay);
    EXPECT_EQ(daily("not-a-day").headerMeta, ",  \u00B7 0 prompts");
}

TEST_F(RecapDataSourceTest, PartialDayOnlyForTodayBeforeNoon) {
    struct Row {
        const char* now;
        const char* day;
        bool partial;
    };
    for (const Row& row :
         {Row{"2025-03-14 11:59", "2025-03-14", true}, Row{"2025-03-14 12:00", "2025-03-14", false},
          Row{"2025-03-14 00:01", "2025-03-13", false}, Row{"2025-03-14 09:00", "2025-03-15", false}}) {
        setNow(row.now);
        EXPECT_EQ(daily(row.day).partialDay, row.partial) << row.now << " " << row.day;
    }
}

TEST_F(RecapDataSourceTest, TilesCountsStandoutAndDetails) {
    setNow("2025-03-14 20:00");
    const std::int64_t neutral = prompt("2025-03-14 08:00");
    db.setTopDimension(neutral, task, QString("flat"),
                       Scores{{breadth, 0}, {info, 0}, {task, 0}, {quant, 0}});
    const std::int64_t pendingId = prompt("2025-03-14 08:30");
    const std::int64_t lit = scoredPrompt("2025-03-14 09:00", quant, 5, std::nullopt);
    scoredPrompts("2025-03-14", info, 3, 4, 30);
    const std::int64_t restored = restoredTile("2025-03-14", task);
    analysis("2025-03-14", pendingId);

    const auto recap = daily("2025-03-14");
    ASSERT_EQ(recap.wallTiles.size(), 7);
    EXPECT_EQ(recap.wallTiles.first().promptId, restored); // stored at the day's start
    EXPECT_EQ(recap.headerMeta, "Friday, Mar 14 \u00B7 7 prompts");
    const auto counts = RecapDataSource::countLeadDimensions(recap.wallTiles);
    EXPECT_EQ(counts, (QMap<QString, qint64>{{breadth, 0}, {info, 3}, {task, 1}, {quant, 1}}));
    EXPECT_EQ(roles(recap.lenses).first(), info + ":strongest");
    EXPECT_EQ(lens(recap.lenses, info).sharePercent, 60);
    EXPECT_EQ(lens(recap.lenses, info).observation,
              "Information led today \u2014 3 prompts moved through this lens.");

    // The call-back names a pending prompt: the id stays, the callout does not, its detail is the best.
    EXPECT_EQ(recap.standoutPromptId, pendingId);
    EXPECT_FALSE(recap.standout);
    ASSERT_TRUE(recap.detailLookup(pendingId));
    EXPECT_TRUE(recap.detailLookup(pendingId)->isBestOfDay);
    EXPECT_TRUE(recap.detailLookup(pendingId)->scores.isEmpty());
    EXPECT_EQ(recap.detailLookup(pendingId)->rationale, std::nullopt);
    EXPECT_FALSE(recap.detailLookup(restored)); // restored tiles have no detail
    const auto detail = recap.detailLookup(lit);
    ASSERT_TRUE(detail);
    EXPECT_FALSE(detail->isBestOfDay);
    EXPECT_EQ(detail->dayName, "Friday");
    EXPECT_EQ(detail->date, "Mar 14");
    EXPECT_EQ(detail->time, "09:00");
    EXPECT_EQ(detail->rationale, "Strongest lens: Strategic quantitative reasoning.");
    EXPECT_EQ(detail->scores.value(quant), 5);
    EXPECT_FALSE(detail->rewrite);
    EXPECT_FALSE(recap.detailLookup(424242));

    // A lit standout gets its callout.
    analysis("2025-03-14", lit);
    const auto withStandout = daily("2025-03-14");
    ASSERT_TRUE(withStandout.standout);
    EXPECT_EQ(withStandout.standout->promptId, lit);
    EXPECT_EQ(withStandout.standout->dominantDimension, quant);
    EXPECT_EQ(withStandout.standout->title, "One prompt earned the halo today");
    EXPECT_EQ(withStandout.standout->subtitle,
              "A quantitative move that grounded a vague claim in a number.");
}

TEST_F(RecapDataSourceTest, DetailTimeIsLocal) {
    const std::int64_t id = db.insertPrompt("2025-03-04T09:05:12.345Z", "com.openai.chat", "q", "q", "none");
    struct Row {
        const char* zone;
        const char* day;
        const char* time;
    };
    for (const Row& row :
         {Row{"America/New_York", "2025-03-04", "04:05"}, Row{"Asia/Tokyo", "2025-03-04", "18:05"}}) {
        StoreFixtures::ScopedTimeZone zone(row.zone);
        const auto detail = daily(row.day).detailLookup(id);
        ASSERT_TRUE(detail) << row.zone;
        EXPECT_EQ(detail->time, row.time) << row.zone;
    }
}

TEST_F(RecapDataSourceTest, LensSummaryRules) {
    using RecapDataSource::roundedPercent;
    EXPECT_EQ(roundedPercent(1.0 / 300.0), 1);
    EXPECT_EQ(roundedPercent(1.0 / 40.0), 3);
    EXPECT_EQ(roundedPercent(0), 0);
    EXPECT_EQ(roundedPercent(-0.2), 0);

    auto lenses = RecapDataSource::buildLensSummaries({{breadth, 2}, {info, 5}, {task, 5}, {quant, 0}}, 12,
                                                      std::nullopt, true, db);
    EXPECT_EQ(roles(lenses), (QStringList{info + ":strongest", task + ":present", breadth + ":present",
                                          quant + ":growingEdge"}));
    EXPECT_EQ(lenses[0].nextMove, RecapDataSource::lensNextMove(info, LensRole::strongest, true));
    EXPECT_EQ(lenses[1].nextMove, std::nullopt);
    EXPECT_EQ(lenses[3].nextMove, RecapDataSource::lensNextMove(quant, LensRole::growingEdge, true));
    lenses = RecapDataSource::buildLensSummaries({{breadth, 1}, {quant, 0}}, 300, std::nullopt, true, db);
    EXPECT_EQ(lens(lenses, breadth).sharePercent, 1);
    lenses = RecapDataSource::buildLensSummaries({{breadth, 1}}, 40, Mix{{breadth, 0.5}}, false, db);
    EXPECT_EQ(lens(lenses, breadth).sharePercent, 3);
    EXPECT_EQ(lens(lenses, breadth).deltaPP, 3 - 50);
    EXPECT_EQ(lens(lenses, quant).deltaPP, 0);

    // The quietest lens asks for an example only from a share of 5.
    setNow("2025-03-14 20:00");
    quotableExample("2025-03-14 09:00", quant);
    quotableExample("2025-03-14 09:01", breadth);
    lenses = RecapDataSource::buildLensSummaries({{breadth, 96}, {info, 50}, {task, 50}, {quant, 4}}, 100,
                                                 std::nullopt, true, db);
    EXPECT_EQ(lens(lenses, quant).role, LensRole::growingEdge);
    EXPECT_EQ(lens(lenses, quant).example, std::nullopt);
    EXPECT_EQ(lens(lenses, breadth).examplePrompt, exampleText);
    EXPECT_EQ(lens(lenses, breadth).example, "grounded in a number");
    lenses = RecapDataSource::buildLensSummaries({{breadth, 95}, {info, 50}, {task, 50}, {quant, 5}}, 100,
                                                 std::nullopt, true, db);
    EXPECT_EQ(lens(lenses, quant).example, "grounded in a number");
    EXPECT_EQ(lens(lenses, quant).examplePrompt, exampleText);
    EXPECT_EQ(lens(lenses, info).example, std::nullopt); // nothing quotable for it
}

TEST_F(RecapDataSourceTest, DominantLensTiesFollowTheCanonicalOrder) {
    using RecapDataSource::dominantDimension;
    EXPECT_EQ(dominantDimension({}), std::nullopt);
    EXPECT_EQ(dominantDimension(Mix{{quant, 0.4}, {task, 0.4}, {info, 0.2}}), task);
    EXPECT_EQ(dominantDimension(Mix{{quant, 0.5}, {breadth, 0.5}}), breadth);
    EXPECT_EQ(dominantDimension(Mix{{quant, 0.6}, {breadth, 0.4}}), quant);
}

TEST_F(RecapDataSourceTest, WeekDates) {
    using RecapDataSource::sevenISODates;
    EXPECT_EQ(sevenISODates("2025-03-09"),
              (QStringList{"2025-03-03", "2025-03-04", "2025-03-05", "2025-03-06", "2025-03-07", "2025-03-08",
                           "2025-03-09"}));
    EXPECT_EQ(sevenISODates("2025-11-04"),
              (QStringList{"2025-10-29", "2025-10-30", "2025-10-31", "2025-11-01", "2025-11-02", "2025-11-03",
                           "2025-11-04"}));
    EXPECT_TRUE(sevenISODates("soon").isEmpty());
    EXPECT_EQ(RecapDataSource::dateOffset("2025-03-03", -1), "2025-03-02");
    EXPECT_EQ(RecapDataSource::dateOffset("2024-02-28", 1), "2024-02-29");
    EXPECT_EQ(RecapDataSource::dateOffset("soon", -1), "soon");
}

TEST_F(RecapDataSourceTest, WeekWithThreeActiveDays) {
    setNow("2025-03-12 10:00");
    scoredPrompts("2025-03-03", breadth, 2);
    scoredPrompts("2025-03-05", info, 3);
    prompt("2025-03-08 09:00");                // pending only
    scoredPrompt("2025-03-08 10:00", task, 2); // weak: best score 2
    analysis("2025-03-03", 1);

    const auto week = weekly("2025-03-09");
    EXPECT_EQ(week.headerTitle, "A week of your thinking");
    EXPECT_EQ(week.headerRangeLabel, "Mar 3 \u2014 9");
    EXPECT_EQ(week.headerMeta, "7 prompts \u00B7 3 of 7 days");
    ASSERT_EQ(week.dayBlocks.size(), 7);
    EXPECT_EQ(week.dayBlocks[0].weekdayShort, "MON");
    EXPECT_EQ(week.dayBlocks[0].dateShort, "3");
    EXPECT_EQ(week.dayBlocks[6].weekdayShort, "SUN");
    QList<bool> offDays;
    for (const auto& block : week.dayBlocks)
        offDays << block.isOffDay;
    EXPECT_EQ(offDays, (QList<bool>{false, true, false, true, true, false, true}));
    EXPECT_EQ(week.dayBlocks[5].promptCount, 2);
    EXPECT_TRUE(std::holds_alternative<TileRenderState::Pending>(week.dayBlocks[5].tiles[0].state.value));
    EXPECT_EQ(week.weekEndingISO, "2025-03-09");
    EXPECT_EQ(week.shift, WeeklyShiftAnnotation::firstWeek());
    for (const auto& l : week.lenses)
        EXPECT_EQ(l.deltaPP, std::nullopt) << l.dimension.toStdString();
    EXPECT_EQ(week.rewriteOpportunityLine,
              "1 of this week's lightest prompts went out without a Ctrl+Shift+M rewrite.");
    // The line names the chord the user stored, not the default.
    UserDefaults::standard().set("mentorHotkey.keyCode", 40); // K
    UserDefaults::standard().set("mentorHotkey.modifierFlags",
                                 int(HotkeyManager::carbonControl | HotkeyManager::carbonOption));
    const auto rebound = weekly("2025-03-09");
    UserDefaults::standard().remove("mentorHotkey.keyCode");
    UserDefaults::standard().remove("mentorHotkey.modifierFlags");
    EXPECT_EQ(
        rebound.rewriteOpportunityLine,
        "1 of this week's lightest prompts went out without a " +
            HotkeyManager::displayString(40, HotkeyManager::carbonControl | HotkeyManager::carbonOption) +
            " rewrite.");
    EXPECT_NE(rebound.rewriteOpportunityLine, week.rewriteOpportunityLine);
    EXPECT_TRUE(week.headline.observation.startsWith("A lighter week."));
    EXPECT_EQ(week.headline.kicker,
              week.headline.code.kind == PatternLabelCatalog::PatternCode::Kind::stillResolving
                  ? "STILL RESOLVING"
                  : "THIS WEEK'S THINKING");
    EXPECT_EQ(week.highlights.mostPromptsDay, (WeeklyHighlights::MostPrompts{"2025-03-05", 3}));
    EXPECT_TRUE(week.detailLookup(1)->isBestOfDay);
    EXPECT_FALSE(week.detailLookup(3)->isBestOfDay);
    EXPECT_EQ(week.detailLookup(3)->dayName, "Wednesday");

    const auto bad = weekly("next week");
    EXPECT_TRUE(bad.dayBlocks.isEmpty());
    EXPECT_EQ(bad.headerRangeLabel, "");
    EXPECT_EQ(bad.weekEndingISO, "next week");
    EXPECT_EQ(bad.shift, WeeklyShiftAnnotation::firstWeek());
    EXPECT_EQ(bad.rewriteOpportunityLine, std::nullopt);
}

TEST_F(RecapDataSourceTest, WeekAgainstThePriorWeek) {
    setNow("2025-03-12 10:00");
    // Both weeks: 5 breadth prompts scored 5 and 5 information prompts scored 1.
    for (const char* day : {"2025-02-25", "2025-03-04"}) {
        scoredPrompts(day, breadth, 5, 5);
        scoredPrompts(day, info, 5, 1, 10);
    }
    auto week = weekly("2025-03-09");
    EXPECT_EQ(week.shift, WeeklyShiftAnnotation::steady());
    for (const auto& l : week.lenses)
        EXPECT_EQ(l.deltaPP, 0) << l.dimension.toStdString(); // an unchanged week shows no change

    // No lit tile this week, some in the prior one.
    week = weekly("2025-03-30");
    EXPECT_EQ(week.shift, WeeklyShiftAnnotation::firstWeek());
    week = weekly("2025-03-02");
    EXPECT_EQ(week.shift, WeeklyShiftAnnotation::firstWeek());
    scoredPrompts("2025-03-11", task, 1);
    week = weekly("2025-03-16");
    EXPECT_EQ(week.shift, WeeklyShiftAnnotation::increase(task, 100));
    EXPECT_EQ(lens(week.lenses, task).deltaPP, 100);
    EXPECT_EQ(lens(week.lenses, breadth).deltaPP, -50);
    week = weekly("2025-03-23");
    EXPECT_EQ(lens(week.lenses, task).deltaPP, 0 - 100);
    EXPECT_EQ(week.shift, WeeklyShiftAnnotation::firstWeek());
}

TEST_F(RecapDataSourceTest, ClosedStoreGivesEmptyRecaps) {
    setNow("2025-03-14 20:00");
    scoredPrompts("2025-03-14", task, 3);
    db.close();
    const auto day = daily("2025-03-14");
    EXPECT_TRUE(day.wallTiles.isEmpty());
    EXPECT_EQ(day.headerMeta, "Friday, Mar 14 \u00B7 0 prompts");
    EXPECT_FALSE(day.detailLookup(1));
    const auto week = weekly("2025-03-16");
    ASSERT_EQ(week.dayBlocks.size(), 7);
    for (const auto& block : week.dayBlocks)
        EXPECT_TRUE(block.isOffDay);
    EXPECT_EQ(week.shift, WeeklyShiftAnnotation::firstWeek());
    EXPECT_EQ(week.headerMeta, "0 prompts \u00B7 0 of 7 days");
}
