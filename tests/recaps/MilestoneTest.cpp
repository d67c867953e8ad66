// Milestones: their JSON and short codes, the store, the detector and the first-ten milestone.
#include "Platform/analytics/testing/RecordingAnalyticsClient.h"
#include "Platform/foundation/NotificationCenter.h"
#include "Platform/foundation/UserDefaults.h"
#include "RecapFixtures.h"
#include "core/Analytics.h"
#include "core/Config.h"
#include "recaps/FirstTenMilestone.h"
#include "recaps/MilestoneDetector.h"
#include "recaps/MilestoneStore.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <gtest/gtest.h>

using namespace RecapFixtures;
using StoreFixtures::localTs;

namespace {

Config::Values withAnalyticsKey() {
    Config::Values values = Config::Values::compiledDefaults();
    values.analyticsProjectKey = QStringLiteral("project-key");
    values.analyticsHost = QStringLiteral("https://insights.invalid");
    return values;
}

QJsonObject parse(const char* json) {
    return QJsonDocument::fromJson(json).object();
}

// A lit tile per lens entry, score 4.
QList<TileCanvas::Tile> litTiles(const QList<std::pair<QString, int>>& counts) {
    QList<TileCanvas::Tile> tiles;
    std::int64_t id = 1;
    for (const auto& [dim, count] : counts)
        for (int i = 0; i < count; ++i)
            tiles.append({id++, TileRenderState::scoredLit(dim, 4)});
    return tiles;
}

class MilestoneStoreTest : public RecapStoreTest {
protected:
    MilestoneStoreTest() { analytics.configureIfConsented(); }
    ~MilestoneStoreTest() override { analytics.waitUntilIdle(); }

    QStringList events() {
        analytics.waitUntilIdle();
        return client->capturedEvents();
    }
    QList<PendingMilestone> queue() { return store.pending(); }

    UserDefaults defaults;
    Config config{withAnalyticsKey()};
    std::shared_ptr<RecordingAnalyticsClient> client = std::make_shared<RecordingAnalyticsClient>();
    Analytics analytics{client, config};
    MilestoneStore store{defaults, &db, &analytics, [this] { return now; }};
};

} // namespace

TEST(MilestoneKindTest, ShortCodes) {
    const std::pair<MilestoneKind, QString> rows[] = {
        {MilestoneKind::firstPatternHit("ORDER FROM CHAOS"), "first-order-from-chaos"},
        {MilestoneKind::firstPatternHit("Don't stop. Now/then"), "first-dont-stop-nowthen"},
        {MilestoneKind::firstPatternHit("Café 24 x-ray"), "first-café-24-x-ray"},
        // A decomposed accent is composed first, so it counts as one letter and stays.
        {MilestoneKind::firstPatternHit(QString::fromUtf8("CAFE\xCC\x81")),
         QString::fromUtf8("first-caf\xC3\xA9")},
        {MilestoneKind::personalBest(13, 12), "personal-best"},
        {MilestoneKind::anniversary(30, QDateTime::currentDateTimeUtc()), "anniversary-30days"},
        {MilestoneKind::totalPrompts(100), "total-100prompts"},
    };
    for (const auto& [kind, code] : rows)
        EXPECT_EQ(kind.shortCode(), code);
}

TEST(MilestoneKindTest, JsonGoldenAndRoundTrip) {
    const PendingMilestone total = PendingMilestone::make(MilestoneKind::totalPrompts(100), "2026-03-01");
    EXPECT_EQ(total.id, "total-100prompts-2026-03-01");
    EXPECT_EQ(
        QJsonDocument(total.toJson()).toJson(QJsonDocument::Compact),
        R"({"detectedISODate":"2026-03-01","id":"total-100prompts-2026-03-01","kind":{"totalPrompts":{"threshold":100}}})");

    // 2001-01-01 00:00:30.5 UTC is 30.5 s after the reference date.
    const QDateTime firstUse = QDateTime::fromString("2001-01-01T00:00:30.500Z", Qt::ISODateWithMs);
    const MilestoneKind anniversary = MilestoneKind::anniversary(50, firstUse);
    EXPECT_EQ(QJsonDocument(anniversary.toJson()).toJson(QJsonDocument::Compact),
              R"({"anniversary":{"days":50,"firstUseDate":30.5}})");

    for (const MilestoneKind& kind :
         {MilestoneKind::firstPatternHit("ORDER FROM CHAOS"), MilestoneKind::personalBest(13, 12),
          anniversary, MilestoneKind::totalPrompts(10000)}) {
        const PendingMilestone milestone = PendingMilestone::make(kind, "2026-03-01");
        EXPECT_EQ(PendingMilestone::fromJson(milestone.toJson()), milestone);
    }
    // A stored id is kept as stored, never recomputed.
    EXPECT_EQ(
        PendingMilestone::fromJson(
            parse(
                R"({"kind":{"personalBest":{"count":3,"previousBest":1}},"detectedISODate":"2026-03-01","id":"old-id"})"))
            ->id,
        "old-id");
}

TEST(MilestoneKindTest, DecodeFailures) {
    QString error;
    EXPECT_EQ(MilestoneKind::fromJson(parse(R"({"streak":{"days":3}})"), &error), std::nullopt);
    EXPECT_EQ(error, "Invalid number of keys found, expected one.");
    EXPECT_EQ(MilestoneKind::fromJson(
                  parse(R"({"totalPrompts":{"threshold":100},"personalBest":{"count":1,"previousBest":0}})"),
                  &error),
              std::nullopt);
    EXPECT_EQ(error, "Invalid number of keys found, expected one.");
    // An unknown key beside one case is ignored.
    EXPECT_EQ(MilestoneKind::fromJson(parse(R"({"totalPrompts":{"threshold":100},"streak":{}})")),
              MilestoneKind::totalPrompts(100));
    for (const char* bad : {R"({"totalPrompts":{}})", R"({"totalPrompts":{"threshold":"100"}})",
                            R"({"totalPrompts":{"threshold":1.5}})", R"({"personalBest":{"count":3}})",
                            R"({"anniversary":{"days":30}})", R"({"firstPatternHit":{"patternLabel":7}})",
                            R"({"totalPrompts":100})"})
        EXPECT_EQ(MilestoneKind::fromJson(parse(bad)), std::nullopt) << bad;
    EXPECT_EQ(PendingMilestone::fromJson(parse(R"({"kind":{"totalPrompts":{"threshold":100}},"id":"x"})")),
              std::nullopt);
}

TEST_F(MilestoneStoreTest, EnqueueHandleAndClear) {
    const PendingMilestone first = PendingMilestone::make(MilestoneKind::totalPrompts(100), "2025-03-14");
    const PendingMilestone second = PendingMilestone::make(MilestoneKind::personalBest(3, 0), "2025-03-14");
    EXPECT_TRUE(store.enqueue(first));
    EXPECT_FALSE(store.enqueue(first));
    EXPECT_TRUE(store.enqueue(second));
    EXPECT_EQ(queue(), (QList<PendingMilestone>{first, second}));
    EXPECT_EQ(events().count("milestone_reached"), 2);

    store.markHandled(first.id);
    EXPECT_EQ(queue(), QList<PendingMilestone>{second});
    EXPECT_FALSE(store.enqueue(first)); // handled ids are refused for good
    store.markHandled("never-pending");
    EXPECT_EQ(queue(), QList<PendingMilestone>{second});
    EXPECT_EQ(store.dismissedIds(), (QSet<QString>{first.id, "never-pending"}));
    EXPECT_FALSE(store.enqueue(PendingMilestone::make(MilestoneKind::totalPrompts(100), "2025-03-14")));
    EXPECT_EQ(*defaults.stringForKey("milestone.dismissed"),
              R"(["never-pending","total-100prompts-2025-03-14"])");
    EXPECT_EQ(events().count("milestone_reached"), 2);

    defaults.set("milestone.firstTen.fired", true);
    defaults.set("milestone.lastTotalShown", 100);
    store.setFirstPatternHitsAchieved({"balanced"});
    store.clearAll();
    EXPECT_TRUE(queue().isEmpty());
    EXPECT_TRUE(store.dismissedIds().isEmpty());
    EXPECT_TRUE(store.firstPatternHitsAchieved().isEmpty());
    EXPECT_EQ(defaults.integerForKey("milestone.lastTotalShown"), 0);
    EXPECT_TRUE(defaults.boolForKey("milestone.firstTen.fired"));
}

TEST_F(MilestoneStoreTest, OneBadElementCostsOnlyItself) {
    const PendingMilestone good = PendingMilestone::make(MilestoneKind::totalPrompts(250), "2025-03-14");
    QJsonArray stored{QJsonObject{{"kind", QJsonObject{{"streak", QJsonObject{}}}},
                                  {"detectedISODate", "2025-03-13"},
                                  {"id", "streak-2025-03-13"}},
                      good.toJson()};
    defaults.set("milestone.pending", QJsonDocument(stored).toJson());
    EXPECT_EQ(queue(), QList<PendingMilestone>{good});
    defaults.set("milestone.pending", QByteArray("not json"));
    EXPECT_TRUE(queue().isEmpty());
    defaults.set("milestone.dismissed", QString("[1,2]"));
    EXPECT_TRUE(store.dismissedIds().isEmpty());
}

TEST_F(MilestoneStoreTest, FirstUseDateIsFixedOnceAndNeverWhileClosed) {
    setNow("2025-03-14 10:00");
    prompt("2025-03-02 15:00");
    const QDateTime midnight(QDate(2025, 3, 2), QTime(0, 0), QTimeZone::systemTimeZone());
    EXPECT_EQ(store.firstUseDate(), midnight);
    prompt("2025-02-01 15:00");
    EXPECT_EQ(store.firstUseDate(), midnight);

    store.clearAll();
    db.close();
    EXPECT_EQ(store.firstUseDate(), now);
    EXPECT_FALSE(defaults.contains("milestone.firstUseDate")); // a closed store fixes nothing
    db.open();
    EXPECT_EQ(store.firstUseDate(), QDateTime(QDate(2025, 2, 1), QTime(0, 0), QTimeZone::systemTimeZone()));
}

TEST_F(MilestoneStoreTest, DetectorFreshInstallAndPersonalBests) {
    setNow("2025-03-14 10:00");
    prompt("2025-03-14 09:00");
    EXPECT_EQ(MilestoneDetector::runAllChecks(litTiles({{info, 1}}), store), 1);
    EXPECT_EQ(queue(), QList<PendingMilestone>{
                           PendingMilestone::make(MilestoneKind::personalBest(1, 0), "2025-03-14")});

    struct Row {
        int best;
        int daysAgo;
        int lit;
        bool announced;
    };
    const Row rows[] = {{12, 2, 13, false},
                        {12, 5, 13, true},
                        {10, 1, 11, true},
                        {10, 1, 10, false},
                        {12, -3, 13, false}}; // the last: a best date in the future
    for (const Row& row : rows) {
        store.clearAll();
        defaults.set("milestone.firstUseDate", now.addDays(-2));
        defaults.set("milestone.personalBest.count", row.best);
        store.setPersonalBestDate(now.addDays(-row.daysAgo));
        const int accepted = MilestoneDetector::runAllChecks(litTiles({{breadth, row.lit}}), store);
        EXPECT_EQ(accepted, row.announced ? 1 : 0) << row.best << " " << row.daysAgo << " " << row.lit;
        EXPECT_EQ(defaults.integerForKey("milestone.personalBest.count"), std::max(row.best, row.lit));
        if (row.announced) {
            EXPECT_EQ(queue().first().kind, MilestoneKind::personalBest(row.lit, row.best));
        }
    }

    // Only the day's first best reaches the queue; the stored best still moves on.
    store.clearAll();
    defaults.set("milestone.firstUseDate", now.addDays(-2));
    EXPECT_EQ(MilestoneDetector::runAllChecks(litTiles({{breadth, 2}}), store), 1);
    store.markHandled(queue().first().id);
    EXPECT_EQ(MilestoneDetector::runAllChecks(litTiles({{breadth, 5}}), store), 0);
    EXPECT_EQ(defaults.integerForKey("milestone.personalBest.count"), 5);
    now = now.addDays(1);
    EXPECT_EQ(MilestoneDetector::runAllChecks(litTiles({{breadth, 9}}), store), 1);
}

TEST_F(MilestoneStoreTest, DetectorAnniversariesTotalsAndPatterns) {
    setNow("2025-03-14 10:00");
    defaults.set("milestone.firstUseDate", now.addDays(-20));
    EXPECT_EQ(MilestoneDetector::runAllChecks({}, store), 0);
    now = now.addDays(100); // 120 days: only the 100-day mark
    for (int i = 0; i < 300; ++i)
        db.insertPrompt(localTs("2025-03-10 10:00"), "synced", "[restored]", "[restored]", "none");
    EXPECT_EQ(MilestoneDetector::runAllChecks({}, store), 2);
    const auto milestones = queue();
    ASSERT_EQ(milestones.size(), 2);
    EXPECT_EQ(milestones[0].kind,
              MilestoneKind::anniversary(100, *defaults.dateForKey("milestone.firstUseDate")));
    EXPECT_EQ(milestones[1].kind, MilestoneKind::totalPrompts(250));
    EXPECT_EQ(MilestoneDetector::runAllChecks({}, store), 0);

    // A first-use date in the future (clock set back): no anniversary, no pattern.
    store.clearAll();
    defaults.set("milestone.firstUseDate", now.addDays(40));
    defaults.set("milestone.lastTotalShown", 10000);
    const QList<TileCanvas::Tile> taskDay = litTiles({{task, 20}});
    EXPECT_EQ(MilestoneDetector::runAllChecks(taskDay, store), 1); // the personal best alone
    EXPECT_TRUE(store.firstPatternHitsAchieved().isEmpty());

    // Day 6: nothing recorded; day 9: announced once.
    store.clearAll();
    defaults.set("milestone.lastTotalShown", 10000);
    defaults.set("milestone.personalBest.count", 1000);
    defaults.set("milestone.firstUseDate", now.addDays(-6));
    EXPECT_EQ(MilestoneDetector::runAllChecks(taskDay, store), 0);
    EXPECT_TRUE(store.firstPatternHitsAchieved().isEmpty());
    defaults.set("milestone.firstUseDate", now.addDays(-9));
    const auto code = PatternLabelCatalog::resolve(taskDay);
    ASSERT_TRUE(PatternLabelCatalog::label(code));
    EXPECT_EQ(MilestoneDetector::runAllChecks(taskDay, store), 1);
    EXPECT_EQ(queue().last().kind, MilestoneKind::firstPatternHit(*PatternLabelCatalog::label(code)));
    EXPECT_EQ(store.firstPatternHitsAchieved(), QSet<QString>{MilestoneDetector::patternStorageKey(code)});
    EXPECT_EQ(MilestoneDetector::runAllChecks(taskDay, store), 0);

    // A low-volume day is never celebrated nor recorded.
    store.setFirstPatternHitsAchieved({});
    EXPECT_EQ(MilestoneDetector::runAllChecks(litTiles({{task, 3}}), store), 0);
    EXPECT_TRUE(store.firstPatternHitsAchieved().isEmpty());
}

TEST_F(MilestoneStoreTest, DetectorWithTheStoreClosed) {
    db.close();
    EXPECT_EQ(MilestoneDetector::runAllChecks({}, store), 0);
    EXPECT_FALSE(defaults.contains("milestone.firstUseDate"));
    EXPECT_EQ(MilestoneDetector::runAllChecks(litTiles({{quant, 2}}), store), 1);
}

TEST_F(MilestoneStoreTest, FirstTen) {
    QVariantList posted;
    const auto token = NotificationCenter::shared().addObserver(
        FirstTenMilestone::reachedNotification,
        [&](const Notification& note) { posted << note.userInfo.value("leading"); });
    setNow("2025-03-14 20:00");
    for (int i = 0; i < 9; ++i)
        scoredPrompt(QStringLiteral("2025-03-14 09:%1").arg(i, 2, 10, QLatin1Char('0')),
                     i < 6 ? task : quant);
    restoredTile("2025-03-13", task); // restored history counts for nothing
    FirstTenMilestone::checkAndFireIfReached(&defaults, &db);
    EXPECT_TRUE(posted.isEmpty());
    for (int i = 0; i < 5; ++i)
        scoredPrompt(QStringLiteral("2025-03-14 10:%1").arg(i, 2, 10, QLatin1Char('0')), i < 4 ? info : task);
    const qsizetype logOffset = StoreFixtures::logSize();
    FirstTenMilestone::checkAndFireIfReached(&defaults, &db);
    FirstTenMilestone::checkAndFireIfReached(&defaults, &db);
    EXPECT_EQ(posted, QVariantList{"task_management"});
    EXPECT_TRUE(StoreFixtures::logSince(logOffset).contains(
        "first-ten milestone: firing (total=14, leading=task_management)"));
    NotificationCenter::shared().removeObserver(token);

    using FirstTenMilestone::leadingLens;
    EXPECT_EQ(leadingLens({{task, 6}, {quant, 4}}), task);
    EXPECT_EQ(leadingLens({{info, 5}, {breadth, 5}, {quant, 2}}), std::nullopt);
    EXPECT_EQ(leadingLens({}), std::nullopt);
    EXPECT_EQ(leadingLens({{info, 0}, {task, 0}}), std::nullopt);
}

TEST_F(MilestoneStoreTest, FirstTenSeeding) {
    QVariantList posted;
    const auto token = NotificationCenter::shared().addObserver(
        FirstTenMilestone::reachedNotification,
        [&](const Notification& note) { posted << note.userInfo.value("leading"); });
    for (int i = 0; i < 3; ++i)
        scoredPrompt(QStringLiteral("2025-03-14 09:%1").arg(i, 2, 10, QLatin1Char('0')), info);
    FirstTenMilestone::seedIfExistingInstall(&defaults, &db);
    EXPECT_FALSE(defaults.boolForKey("milestone.firstTen.fired"));
    for (int i = 3; i < 25; ++i)
        scoredPrompt(QStringLiteral("2025-03-14 09:%1").arg(i, 2, 10, QLatin1Char('0')), info);
    FirstTenMilestone::seedIfExistingInstall(&defaults, &db);
    EXPECT_TRUE(defaults.boolForKey("milestone.firstTen.fired"));
    FirstTenMilestone::checkAndFireIfReached(&defaults, &db);
    EXPECT_TRUE(posted.isEmpty());
    NotificationCenter::shared().removeObserver(token);
}
