// Every product drawn from small fixed inputs and compared with its golden picture; each picture also
// goes to build/ui-gallery/share/ for people to look at.
#include "ShareTestSupport.h"

using namespace WallShareRenderer;
using Kind = PatternLabelCatalog::PatternCode::Kind;

namespace {

struct Golden {
    const char* product;
    const char* name;
    std::function<QImage()> paint;
};

const QDateTime anniversaryStart(QDate(2026, 3, 10), QTime(12, 0), Qt::UTC);

WallComposition mixedDay() {
    // Every tile state, under a pattern without a label.
    WallComposition day = dayOf(0, Kind::stillResolving);
    day.dateText = QStringLiteral("Wednesday · June 3 · 9 prompts");
    const QList<TileCanvas::Tile> lit = ShareRenderTestRunner::makeDailyTiles(5);
    day.tiles = lit;
    day.tiles.append({-6, TileRenderState{TileRenderState::Rewrite{QStringLiteral("task_management")}}});
    day.tiles.append({7, TileRenderState{TileRenderState::ScoredNeutral{}}});
    day.tiles.append({8, TileRenderState{TileRenderState::Pending{}}});
    day.tiles.append({9, TileRenderState{TileRenderState::Pending{}}});
    return day;
}

std::vector<Golden> goldens() {
    const WallComposition runnerDay = ShareRenderTestRunner::makeDailyComposition();
    const WeeklyRecap runnerWeek = ShareRenderTestRunner::makeWeeklyRecapFixture();
    const QList<ShareRenderTestRunner::MilestoneFixture> milestones =
        ShareRenderTestRunner::makeMilestoneFixtures(anniversaryStart.addSecs(8'640'000));
    WallComposition empty = dayOf(0, Kind::lowVolume);
    empty.dateText = QStringLiteral("Sunday · June 7 · 0 prompts");
    empty.subtitleOverride = QString(); // reserves the subtitle's line
    WallComposition unnamed = runnerDay;
    unnamed.displayName = QString();
    WallComposition long120 = dayOf(120, Kind::balanced);
    long120.subtitleOverride = QStringLiteral("Top 12% for breadth this week");
    WeeklyRecap badDates = runnerWeek;
    badDates.weekStartISO = QStringLiteral("someday");
    for (WeeklyDayCell& cell : badDates.dailyCells)
        cell.isoDate = QStringLiteral("??");
    badDates.weeklyPattern = PatternLabelCatalog::PatternCode::of(Kind::stillResolving);
    badDates.shift = WeeklyShiftAnnotation::increase(QStringLiteral("breadth_of_approach"), 12);
    const PendingMilestone firstPattern = milestones[2].milestone;

    return {
        {"daily-static", "runner", [=] { return paintStaticImage(runnerDay, 1080, 1350); }},
        {"daily-og", "runner", [=] { return paintDailyOGCard(runnerDay); }},
        {"weekly-static", "runner", [=] { return paintWeeklyRecap(runnerWeek); }},
        {"weekly-og", "runner", [=] { return paintWeeklyOGCard(runnerWeek); }},
        {"milestone-og", "total",
         [=] { return paintMilestoneOGCard(milestones[0].milestone, milestones[0].wallTiles); }},
        {"milestone-og", "anniversary",
         [=] { return paintMilestoneOGCard(milestones[1].milestone, milestones[1].wallTiles); }},
        {"milestone-og", "firstpattern",
         [=] { return paintMilestoneOGCard(milestones[2].milestone, milestones[2].wallTiles); }},
        {"milestone-static", "firstpattern",
         [=] {
             return paintMilestone(firstPattern, QStringLiteral("June 18, 2026"), milestones[2].wallTiles);
         }},
        {"daily-static", "empty", [=] { return paintStaticImage(empty, 1080, 1350); }},
        {"daily-static", "stillresolving", [] { return paintStaticImage(mixedDay(), 1080, 1350); }},
        {"daily-og", "stillresolving", [] { return paintDailyOGCard(mixedDay()); }},
        {"daily-static", "no-name", [=] { return paintStaticImage(unnamed, 1080, 1350); }},
        {"daily-static", "120-tiles", [=] { return paintStaticImage(long120, 1080, 1350); }},
        {"gif", "runner-frame-12", [=] { return paintGIFFrame(runnerDay, 12); }},
        {"weekly-static", "bad-dates", [=] { return paintWeeklyRecap(badDates); }},
    };
}

} // namespace

class ShareGoldens : public ShareTest {};

TEST_F(ShareGoldens, EveryProductMatchesItsPicture) {
    for (const Golden& golden : goldens()) {
        const QString name =
            QString::fromLatin1(golden.product) + QLatin1Char('-') + QLatin1String(golden.name);
        const QImage image = saveSharePicture(golden.paint, QString::fromLatin1(golden.product),
                                              QString::fromLatin1(golden.name));
        EXPECT_TRUE(matchesGolden(image, name));
    }
}

TEST_F(ShareGoldens, AnonymousSharingNamesNobody) {
    Config::shared().setShareDisplayName(std::nullopt);
    const WeeklyRecap week = ShareRenderTestRunner::makeWeeklyRecapFixture();
    const QImage card = saveSharePicture([&] { return paintWeeklyOGCard(week); }, QStringLiteral("weekly-og"),
                                         QStringLiteral("anonymous"));
    EXPECT_TRUE(matchesGolden(card, QStringLiteral("weekly-og-anonymous")));
}
