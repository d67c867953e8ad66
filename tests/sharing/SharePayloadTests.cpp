#include "ShareFixture.h"

#include "services/CohortClient.h"
#include "sharing/BaselineComputer.h"
#include "shell/BlockingTask.h"

#include <cmath>
#include <limits>

namespace {

using namespace ShareTiles;
using Code = PatternLabelCatalog::PatternCode;
using Kind = Code::Kind;
using Client = ShareLandingClient;

class SharePayloadTest : public ShareFixture {};

TEST_F(SharePayloadTest, ADayCarriesItsLitAndRewriteTilesAndItsPercentileLine) {
    auto client = makeClient();
    // Scores outside 1...5 are clamped: 0 weighs 0.4 and 7 weighs 1.0.
    Client::DailyShareInputs inputs =
        day({lit("information_management", 0), lit("task_management", 7), pending(),
             lit("breadth_of_approach", 3), rewrite("quantitative"), neutral(), lit("task_management", 2)});
    inputs.percentile = Client::PercentileContext{81, "task_management", "Tasks", "Sharper than 81% of days"};
    inputs.ogImagePngBase64 = "iVBORw0KGgo=";
    EXPECT_EQ(client->buildDailyPayload(inputs), parse(R"({
        "id": "0123456789abcd-20250314", "type": "s", "version": "1.0", "anonymous": true,
        "date": "2025-03-14", "dateLabel": "Friday, March 14", "promptCount": 6,
        "patternCode": "task_dominant", "patternLabel": "ORDER FROM CHAOS",
        "ledWithLens": "task_management", "ledWithLabel": "Tasks",
        "tiles": [{"lens": "information_management", "opacity": 0.4}, {"lens": "task_management", "opacity": 1.0},
                  {"lens": "breadth_of_approach", "opacity": 0.78}, {"kind": "rewrite"},
                  {"lens": "task_management", "opacity": 0.6}],
        "percentile": {"value": 81, "lens": "task_management", "lensLabel": "Tasks",
                       "comparisonText": "Sharper than 81% of days"},
        "ogImagePngBase64": "iVBORw0KGgo="})"));

    struct Case {
        const char* name;
        std::optional<Client::PercentileContext> percentile;
        std::optional<QJsonObject> expected; // none: no "percentile" key
    };
    const std::vector<Case> cases{
        {"no figure: no value, a null comparison",
         Client::PercentileContext{std::nullopt, "information_management", "Information", std::nullopt},
         parse(R"({"lens": "information_management", "lensLabel": "Information", "comparisonText": null})")},
        {"a figure without a comparison",
         Client::PercentileContext{3, "quantitative", "Quantitative", std::nullopt},
         parse(
             R"({"lens": "quantitative", "lensLabel": "Quantitative", "comparisonText": null, "value": 3})")},
        {"no percentile line", std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        inputs.percentile = c.percentile;
        inputs.ogImagePngBase64.reset();
        const std::optional<QJsonObject> payload = client->buildDailyPayload(inputs);
        ASSERT_TRUE(payload);
        EXPECT_FALSE(payload->contains("ogImagePngBase64"));
        EXPECT_EQ(payload->contains("percentile"), c.expected.has_value());
        if (c.expected) {
            EXPECT_EQ(payload->value("percentile").toObject(), *c.expected);
        }
    }

    // A pattern without a label gets the building line.
    inputs.pattern = Code::of(Kind::stillResolving);
    EXPECT_EQ(client->buildDailyPayload(inputs)->value("patternLabel"), "BUILDING YOUR PATTERN");
    EXPECT_EQ(client->buildDailyPayload(inputs)->value("patternCode"), "still_resolving");
}

TEST_F(SharePayloadTest, TheBaselinesPercentileTravelsInTheDailyPayload) {
    service.script(
        "GET", "/cohort/percentile",
        FakePondrelService::data(QJsonObject{{"cohortSize", 300}, {"percentile", 12}, {"dim", "breadth"}}));
    service.script("POST", "/cohort/submit", FakePondrelService::data(QJsonObject{}));
    Config cohortConfig(service.configValues());
    CohortClient cohort(CohortClient::Dependencies{&cohortConfig, HttpTransport::shared()});
    const QList<TileCanvas::Tile> tiles{lit("breadth_of_approach", 5), lit("breadth_of_approach", 4),
                                        lit("quantitative", 5)};
    const BaselineComputer::ResolvedShareContext context = BlockingTask::run([&] {
        return BaselineComputer::resolveShareContext(tiles, "2025-03-14", {nullptr, &cohort});
    });
    cohort.waitForBackgroundWork();

    Client::DailyShareInputs inputs = day(tiles);
    inputs.percentile = context.percentile;
    const std::optional<QJsonObject> payload = makeClient()->buildDailyPayload(inputs);
    ASSERT_TRUE(payload);
    EXPECT_EQ(
        payload->value("percentile").toObject(),
        parse(
            R"({"value": 12, "lens": "breadth_of_approach", "lensLabel": "Breadth", "comparisonText": null})"));
}

TEST_F(SharePayloadTest, AWeekCarriesItsSharesCellsShiftAndHighlights) {
    auto client = makeClient();
    Client::WeeklyShareInputs inputs = week();
    inputs.weekKey = "2025-W11"; // taken as given, hyphen and all
    inputs.pattern = Code::of(Kind::stillResolving);
    inputs.weekShares.clear();
    inputs.shift = {"increase", std::nullopt, 7};
    EXPECT_EQ(client->buildWeeklyPayload(inputs), parse(R"({
        "id": "0123456789abcd-2025-W11", "type": "w", "version": "1.0", "anonymous": true,
        "weekStart": "2025-03-10", "weekEnd": "2025-03-16", "rangeLabel": "Mar 10 – 16", "totalPrompts": 42,
        "patternCode": "still_resolving", "patternLabel": "BUILDING YOUR WEEK",
        "ledWithLens": "breadth_of_approach", "ledWithLabel": "Breadth", "weekShares": {},
        "dailyCells": [{"isoDate": "2025-03-10", "scoredTileCount": 12, "shares": {"task_management": 1.0}},
                       {"isoDate": "2025-03-11", "scoredTileCount": 0}],
        "shift": {"kind": "increase", "dim": null, "deltaPP": 7},
        "highlights": {}})"));

    struct Case {
        const char* name;
        WeeklyRecap::ShiftLite shift;
        QJsonObject expected;
    };
    const std::vector<Case> cases{
        {"a full increase",
         {"increase", "quantitative", 12},
         parse(R"({"kind":"increase","dim":"quantitative","deltaPP":12})")},
        {"an increase without points",
         {"increase", "task_management", std::nullopt},
         parse(R"({"kind":"increase","dim":"task_management","deltaPP":null})")},
        {"steady", {"steady", std::nullopt, std::nullopt}, parse(R"({"kind":"steady"})")},
        {"first week keeps only its kind",
         {"firstWeek", "task_management", 5},
         parse(R"({"kind":"firstWeek"})")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        inputs.shift = c.shift;
        EXPECT_EQ(client->buildWeeklyPayload(inputs)->value("shift").toObject(), c.expected);
    }

    inputs = week();
    inputs.highlights.mostPromptsDay = WeeklyHighlights::MostPrompts{"2025-03-12", 9};
    inputs.highlights.mostVariedDay = "2025-03-13";
    inputs.highlights.peakDimensionDay = WeeklyHighlights::PeakDimension{"2025-03-14", "quantitative", 0.625};
    inputs.ogImagePngBase64 = "R0lGOD";
    const std::optional<QJsonObject> payload = client->buildWeeklyPayload(inputs);
    ASSERT_TRUE(payload);
    EXPECT_EQ(payload->value("highlights").toObject(), parse(R"({
        "mostPromptsDay": {"isoDate": "2025-03-12", "count": 9}, "mostVariedDay": "2025-03-13",
        "peakDimensionDay": {"isoDate": "2025-03-14", "dim": "quantitative", "share": 0.625}})"));
    EXPECT_EQ(payload->value("ledWithLens"), "task_management");
    EXPECT_EQ(payload->value("ledWithLabel"), "Tasks");
    EXPECT_EQ(payload->value("patternLabel"), "ACROSS THE BOARD");
    EXPECT_EQ(payload->value("weekShares").toObject(), parse(R"({"breadth_of_approach": 0.25,
        "information_management": 0.25, "task_management": 0.3, "quantitative": 0.2})"));
    EXPECT_EQ(payload->value("ogImagePngBase64"), "R0lGOD");
}

TEST_F(SharePayloadTest, AMilestoneCountsTheTilesItSends) {
    auto client = makeClient();
    Client::MilestoneShareInputs inputs = milestone(
        {rewrite("task_management", -1), pending(), rewrite("", -2), neutral(), rewrite("quantitative", -3)});
    EXPECT_EQ(client->buildMilestonePayload(inputs), parse(R"({
        "id": "0123456789abcd-tp100-20250314", "type": "m", "version": "1.0", "anonymous": true,
        "date": "2025-03-14", "dateLabel": "March 14", "promptCount": 3, "patternLabel": "MILESTONE",
        "ledWithLens": "breadth_of_approach", "ledWithLabel": "Breadth",
        "milestoneKicker": "MILESTONE", "milestoneVerdict": "100 prompts", "milestoneSubtitle": "A hundred prompts in.",
        "tiles": [{"kind": "rewrite"}, {"kind": "rewrite"}, {"kind": "rewrite"}]})"));

    inputs.tiles = {lit("quantitative", 5), rewrite("breadth_of_approach"), lit("information_management", 1)};
    inputs.ogImagePngBase64 = "AAAA";
    const std::optional<QJsonObject> payload = client->buildMilestonePayload(inputs);
    ASSERT_TRUE(payload);
    EXPECT_EQ(payload->value("ledWithLens"), "quantitative");
    EXPECT_EQ(payload->value("ledWithLabel"), "Quantitative");
    EXPECT_EQ(payload->value("promptCount"), 3);
    EXPECT_EQ(payload->value("ogImagePngBase64"), "AAAA");
}

TEST_F(SharePayloadTest, TheDisplayNameIsSentOnlyWhenTheUserShowsIt) {
    auto client = makeClient();
    const auto payloads = [&] {
        return std::vector<std::optional<QJsonObject>>{
            client->buildDailyPayload(day({lit("quantitative", 3)})), client->buildWeeklyPayload(week()),
            client->buildMilestonePayload(milestone({}))};
    };
    Config::shared().setShareDisplayName("Ada Lovelace");
    for (const std::optional<QJsonObject>& payload : payloads()) {
        ASSERT_TRUE(payload);
        EXPECT_EQ(payload->value("anonymous"), false) << payload->value("type").toString().toStdString();
        EXPECT_EQ(payload->value("displayName"), "Ada Lovelace");
    }
    Config::shared().setShareDisplayName(std::nullopt);
    for (const std::optional<QJsonObject>& payload : payloads()) {
        ASSERT_TRUE(payload);
        EXPECT_EQ(payload->value("anonymous"), true) << payload->value("type").toString().toStdString();
        EXPECT_FALSE(payload->contains("displayName"));
    }
}

TEST(ShareLandingClient, PatternCodeStrings) {
    const std::vector<std::pair<Code, const char*>> table{
        {Code::singleExtreme("quantitative"), "single_extreme:quantitative"},
        {Code::unhandledCodomFallback("task_management"), "unhandled_codom_fallback:task_management"},
        {Code::of(Kind::breadthDominant), "breadth_dominant"},
        {Code::of(Kind::infoDominant), "info_dominant"},
        {Code::of(Kind::taskDominant), "task_dominant"},
        {Code::of(Kind::quantDominant), "quant_dominant"},
        {Code::of(Kind::breadthInfoCodom), "breadth_info_codom"},
        {Code::of(Kind::taskQuantCodom), "task_quant_codom"},
        {Code::of(Kind::breadthQuantCodom), "breadth_quant_codom"},
        {Code::of(Kind::infoTaskCodom), "info_task_codom"},
        {Code::of(Kind::balanced), "balanced"},
        {Code::of(Kind::lowVolume), "low_volume"},
        {Code::of(Kind::stillResolving), "still_resolving"},
        {Code::of(Kind::quietDay), "quiet_day"},
    };
    for (const auto& [code, expected] : table)
        EXPECT_EQ(Client::patternCodeString(code), expected);
}

TEST(ShareLandingClient, TiesGoToTheShareOrderThenToByteOrder) {
    struct Case {
        const char* name;
        QList<TileCanvas::Tile> tiles;
        std::optional<Client::LensChoice> expected;
    };
    const std::vector<Case> cases{
        {"quantitative first, breadth equal",
         {lit("quantitative", 5), lit("breadth_of_approach", 5)},
         Client::LensChoice{"breadth_of_approach", "Breadth"}},
        {"task before information in the tiles",
         {lit("task_management", 2), lit("information_management", 2)},
         Client::LensChoice{"information_management", "Information"}},
        {"a known measure before an unknown key",
         {lit("speed", 4), lit("quantitative", 4)},
         Client::LensChoice{"quantitative", "Quantitative"}},
        {"unknown keys by bytes",
         {lit("zeta", 3), lit("Zeta", 3), lit("alpha", 3)},
         Client::LensChoice{"Zeta", "Zeta"}},
        {"equal sums",
         {lit("quantitative", 2), lit("breadth_of_approach", 2), lit("quantitative", 2),
          lit("breadth_of_approach", 2)},
         Client::LensChoice{"breadth_of_approach", "Breadth"}},
        {"two weak tiles beat one strong",
         {lit("breadth_of_approach", 5), lit("quantitative", 2), lit("quantitative", 2)},
         Client::LensChoice{"quantitative", "Quantitative"}},
        {"rewrites never lead",
         {rewrite("task_management"), rewrite("task_management"), lit("quantitative", 1)},
         Client::LensChoice{"quantitative", "Quantitative"}},
        {"nothing lit", {pending(), neutral(), rewrite("task_management")}, std::nullopt},
        {"no tiles", {}, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Client::dominantLens(c.tiles), c.expected);
    }
}

TEST_F(SharePayloadTest, EqualWeekSharesGoToTheShareOrder) {
    auto client = makeClient();
    Client::WeeklyShareInputs inputs = week();
    inputs.weekShares = {{"quantitative", 0.4}, {"task_management", 0.4}, {"information_management", 0.2}};
    EXPECT_EQ(client->buildWeeklyPayload(inputs)->value("ledWithLens"), "task_management");
    inputs.weekShares = {{"zz", 0.5}, {"quantitative", 0.5}};
    EXPECT_EQ(client->buildWeeklyPayload(inputs)->value("ledWithLens"), "quantitative");
    inputs.weekShares = {{"zz", 0.6}, {"quantitative", 0.4}};
    EXPECT_EQ(client->buildWeeklyPayload(inputs)->value("ledWithLabel"), "zz")
        << "an unknown key keeps its name";
}

TEST(ShareLandingClient, TheBannedKeyScanLooksFiveLevelsDown) {
    // `levels` objects wrapped around {"promptText": ...}: that object sits at depth `levels`.
    const auto nested = [](int levels, const QString& key) {
        QJsonValue value = QJsonObject{{key, "secret"}};
        for (int i = 0; i < levels; ++i)
            value = QJsonObject{{"k", value}};
        return value;
    };
    for (const QString& key : Client::bannedKeys()) {
        SCOPED_TRACE(key.toStdString());
        EXPECT_TRUE(Client::containsBannedKey(nested(0, key)));
        EXPECT_TRUE(Client::containsBannedKey(nested(5, key)));
        EXPECT_FALSE(Client::containsBannedKey(nested(6, key)));
    }
    EXPECT_EQ(Client::bannedKeys().size(), 9);
    struct Case {
        const char* name;
        QJsonValue value;
        bool expected;
    };
    const std::vector<Case> cases{
        {"keys compare case-sensitively", nested(0, "PromptText"), false},
        {"a banned word as a value", QJsonObject{{"lens", "promptText"}, {"tiles", QJsonArray{"raw_prompt"}}},
         false},
        {"an array adds a level: object at depth 5",
         QJsonObject{
             {"a", QJsonArray{QJsonObject{{"b", QJsonArray{QJsonObject{{"c", nested(0, "userInput")}}}}}}}},
         true},
        {"an array adds a level: object at depth 6",
         QJsonObject{{"a", QJsonArray{QJsonArray{
                               QJsonObject{{"b", QJsonArray{QJsonObject{{"c", nested(0, "userInput")}}}}}}}}},
         false},
        {"a later sibling", QJsonObject{{"a", 1}, {"b", QJsonArray{1, 2, QJsonObject{{"responses", 3}}}}},
         true},
        {"a bare array", QJsonArray{QJsonObject{{"rawPrompt", 1}}}, true},
        {"a string", QJsonValue("promptText"), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Client::containsBannedKey(c.value), c.expected);
    }
    EXPECT_FALSE(Client::containsBannedKey(nested(0, "promptText"), 6))
        << "a start below the limit sees nothing";
}

TEST_F(SharePayloadTest, APayloadThatMustNotGoIsNeverSent) {
    auto client = makeClient();
    struct Case {
        const char* name;
        std::function<void()> share;
        QStringList lines;
    };
    Client::WeeklyShareInputs bannedCell = week();
    bannedCell.dailyCells[0].shares->insert("responses", 0.1);
    Client::WeeklyShareInputs bannedShare = week();
    bannedShare.weekShares.insert("promptText", 0.0);
    Client::WeeklyShareInputs notANumber = week();
    notANumber.weekShares["quantitative"] = std::nan("");
    Client::WeeklyShareInputs infiniteCell = week();
    infiniteCell.dailyCells[0].shares->insert("quantitative", std::numeric_limits<double>::infinity());
    const QString weeklyBanned =
        "share-landing: ASSERT FAILED \u2014 banned key in weekly payload; refusing to POST";
    const std::vector<Case> cases{
        {"a day of pending and neutral tiles",
         [&] {
             client->createDailyShare(day({pending(), neutral()}));
         },
         {"share-landing: no dominant lens \u2014 share not personalizable",
          "share-landing: payload build failed"}},
        {"a day of rewrites only",
         [&] { client->createDailyShare(day({rewrite("task_management")})); },
         {"share-landing: no dominant lens \u2014 share not personalizable",
          "share-landing: payload build failed"}},
        {"a banned key among a day cell's shares",
         [&] { client->createWeeklyShare(bannedCell); },
         {weeklyBanned, "share-landing: weekly payload build failed"}},
        {"a banned key among the week's shares",
         [&] { client->createWeeklyShare(bannedShare); },
         {weeklyBanned, "share-landing: weekly payload build failed"}},
        {"a NaN share",
         [&] { client->createWeeklyShare(notANumber); },
         {"share-landing: JSON serialization failed for weekly"}},
        {"an infinite cell share",
         [&] { client->createWeeklyShare(infiniteCell); },
         {"share-landing: JSON serialization failed for weekly"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const qsizetype before = shareLines().size();
        c.share();
        client->waitForBackgroundWork();
        EXPECT_EQ(shareLines().mid(before), c.lines);
    }
    EXPECT_TRUE(service.allCalls().empty());
}

} // namespace
