#include "AnalysisFixture.h"
#include "Platform/foundation/Text.h"
#include "services/PondrelLlmError.h"
#include "support/QtPrinting.h"

#include <gtest/gtest.h>

namespace {

using Analyzer::PromptScores;

QList<Database::PromptRow> rowsOf(const QStringList& texts) {
    QList<Database::PromptRow> rows;
    for (int i = 0; i < texts.size(); ++i)
        rows.append({100 + i, "2025-03-14T12:00:00.000Z", "com.openai.chat", texts[i]});
    return rows;
}

QString clean(int i) {
    return QStringLiteral("walk me through option %1 and what it would cost us").arg(i);
}

QMap<QString, int> scores(int info, int task, int breadth, int quant) {
    return {{"information_management", info},
            {"task_management", task},
            {"breadth_of_approach", breadth},
            {"quantitative", quant}};
}

QList<int> positions(const QList<Rubric::DayRollupCandidate>& candidates) {
    QList<int> out;
    for (const Rubric::DayRollupCandidate& c : candidates)
        out << c.index;
    return out;
}

class DayRollup : public AnalysisFixture {};

TEST_F(DayRollup, TheWorkedDayGivesItsCandidatesAndAggregate) {
    const QList<Database::PromptRow> rows =
        rowsOf({clean(0), clean(1), QString(30, QLatin1Char('x')), clean(3), clean(4),
                clean(5) + " mail me at ana@example.com"});
    const PromptScores promptScores{{0, scores(4, 2, 0, 0)},
                                    {1, scores(4, 5, 1, 0)},
                                    {2, scores(2, 3, 3, 0)},
                                    {3, scores(1, 1, 3, 2)},
                                    {5, scores(3, 4, 0, 1)}};
    const QList<Rubric::DayRollupCandidate> candidates =
        Analyzer::selectDayRollupCandidates(rows, {}, promptScores, "task_management", {});
    EXPECT_EQ(positions(candidates), (QList<int>{0, 1, 3, 4}));
    EXPECT_EQ(candidates.at(2), (Rubric::DayRollupCandidate{3, clean(3)}));
    EXPECT_EQ(Analyzer::aggregateScores(promptScores), scores(3, 3, 2, 2));
}

TEST_F(DayRollup, OneReadOfTheDaysScoresAnswersAsTheReadsOfEachPrompt) {
    const std::int64_t full = dayPrompt("2025-03-14 09:00", "raw", "a");
    const std::int64_t bare = dayPrompt("2025-03-14 09:01", "raw", "b");
    const std::int64_t unscored = dayPrompt("2025-03-14 09:02", "raw", "c");
    store.setTopDimension(full, "quantitative", QStringLiteral("why"), scores(1, 2, 3, 4));
    store.setTopDimension(bare, "task_management", std::nullopt, std::nullopt);
    const QMap<std::int64_t, Database::ScoreRecord> records = store.scoreRecords({full, bare, unscored, 999});
    EXPECT_EQ(records.keys(), (QList<std::int64_t>{full, bare}));
    for (std::int64_t id : {full, bare}) {
        EXPECT_EQ(records.value(id).info, store.topDimensionInfo(id));
        EXPECT_EQ(records.value(id).scores, store.promptScores(id));
    }
    EXPECT_EQ(records.value(bare).scores, scores(0, 4, 0, 0));
    store.close();
    EXPECT_TRUE(store.scoreRecords({full}).isEmpty());
}

TEST_F(DayRollup, CandidatesAreChosenByRuleAndCountedInGraphemeClusters) {
    // 39 and 40 clusters, each cluster two or more UTF-16 units: an accented letter, an emoji with skin tone.
    QString accents39;
    for (int i = 0; i < 38; ++i)
        accents39 += QStringLiteral("e\u0301");
    accents39 += QStringLiteral("\U0001F44D\U0001F3FD");
    const QString accents40 = accents39 + QStringLiteral("a\u0308");
    ASSERT_EQ(Text::graphemeCount(accents39), 39);
    ASSERT_GT(accents39.size(), 40);

    struct Case {
        const char* name;
        QStringList texts;
        PromptScores scores;
        QString practice;
        QList<int> chosen;
    };
    QStringList twenty;
    PromptScores cycling;
    for (int i = 0; i < 20; ++i) {
        twenty << clean(i);
        cycling.insert(i, scores(0, i % 5 + 1, 0, 0));
    }
    const std::vector<Case> cases{
        {"39 clusters never qualifies, 40 does", {accents39, accents40}, {}, "task_management", {1}},
        {"twenty qualifying give twelve: the best task prompt, then the weakest on task",
         twenty,
         cycling,
         "task_management",
         {0, 1, 2, 4, 5, 6, 7, 10, 11, 12, 15, 16}},
        {"a prompt leading two measures goes to the first; the second takes its next best",
         {clean(0), clean(1), clean(2)},
         {{0, scores(5, 5, 0, 0)}, {1, scores(1, 4, 0, 0)}, {2, scores(0, 3, 0, 0)}},
         "quantitative",
         {0, 1, 2}},
        {"equal scores: the lower position first",
         {clean(0), clean(1), clean(2)},
         {{0, scores(2, 0, 0, 0)}, {1, scores(3, 0, 0, 0)}, {2, scores(3, 0, 0, 0)}},
         "information_management",
         {0, 1, 2}},
        {"opaque and personal texts never qualify",
         {clean(0) + " sha256 of the file", clean(1) + " call 415-555-0100 today", clean(2)},
         {},
         "task_management",
         {2}},
        {"nothing qualifies", {"too short", "also short"}, {}, "task_management", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(
            positions(Analyzer::selectDayRollupCandidates(rowsOf(c.texts), {}, c.scores, c.practice, {})),
            c.chosen);
    }
}

TEST_F(DayRollup, AnswersAreCheckedMemberByMember) {
    const QList<Database::PromptRow> three = rowsOf({clean(0), clean(1), clean(2)});
    using Response = Analyzer::RollupResponse;
    struct Case {
        const char* name;
        QString text;
        Response expected;
    };
    Response fenced;
    fenced.focusDimension = "quantitative";
    Response trimmed;
    trimmed.callbackPromptIndex = 7; // out of range, kept: the call-back checks it
    trimmed.callbackRationale = "Named the goal.";
    trimmed.rewriteRewritten = "Better.";
    trimmed.notesInternal = "  as sent  ";
    Response growth;
    growth.growthExamples.insert("task_management", {2, "Ask for the steps.", "Steps first."});
    const std::vector<Case> cases{
        {"fence with a language tag", "```json\n{\"focus_dimension\":\"quantitative\"}\n```", fenced},
        {"fence without a tag, blank around", "\n  ```\n{\"focus_dimension\":\"quantitative\"}```  \n",
         fenced},
        {"empty object", "{}", Response{}},
        {"measure keys are exact", R"({"focus_dimension":"Quantitative","strength_dimension":"speed"})",
         Response{}},
        {"blank texts are none, others trimmed; notes as sent",
         R"({"callback_prompt_index":7,"callback_rationale":"  Named the goal.\n","rewrite_rewritten":" Better. ",
             "rewrite_explanation":"   ","notes_internal":"  as sent  "})",
         trimmed},
        {"an index with a fraction, or as text, is none",
         R"({"callback_prompt_index":2.5,"rewrite_prompt_index":"1"})", Response{}},
        {"growth examples: only whole, in-range, filled entries",
         R"({"growth_examples":{"task_management":{"prompt_index":2,"rewritten":" Ask for the steps. ","explanation":"Steps first."},
             "quantitative":{"prompt_index":3,"rewritten":"x","explanation":"y"},
             "breadth_of_approach":{"prompt_index":-1,"rewritten":"x","explanation":"y"},
             "information_management":{"prompt_index":1,"rewritten":"x","explanation":" "},
             "Task_management":{"prompt_index":0,"rewritten":"x","explanation":"y"},
             "speed":"fast"}})",
         growth},
        {"members of the wrong type", R"({"focus_dimension":3,"growth_examples":[1],"notes_internal":false})",
         Response{}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Analyzer::parseRollupResponse(c.text, three), c.expected);
    }

    for (const QString& notAnObject : {QStringLiteral("[1,2]"), QStringLiteral("  {\"cut\": "), QString()}) {
        SCOPED_TRACE(notAnObject.toStdString());
        try {
            Analyzer::parseRollupResponse(notAnObject, three);
            ADD_FAILURE() << "no error";
        } catch (const AnalyzerError& error) {
            EXPECT_EQ(error.kind(), AnalyzerError::Kind::badJSON);
            EXPECT_EQ(error.text(), notAnObject) << "the text as received";
        }
    }
    EXPECT_TRUE(logText().contains("analyzer: parseJSONObject failed \u2014 7 chars, endsCleanly=false"));
}

TEST_F(DayRollup, ASplitPassFailsOnEachOfItsFaultsAndTheDayFallsBack) {
    struct Case {
        const char* name;
        bool candidates; // whether the day's texts may be candidates
        std::function<void(const QList<std::int64_t>&)> arrange;
        QString error;
    };
    const std::vector<Case> cases{
        {"no qualifying candidate", false, [&](const QList<std::int64_t>&) {},
         AnalyzerError::badJSON("split: no qualifying candidate prompts for rollup").description()},
        {"nothing could be scored", true,
         [&](const QList<std::int64_t>&) {
             batchReply = [](const Request&) { return content(QJsonObject{{"prompts", QJsonArray{}}}); };
         },
         AnalyzerError::upstream(
             std::make_exception_ptr(AnalyzerError::badJSON("score batch had no usable prompt scores")))
             .description()},
        {"the answer has no content", true,
         [&](const QList<std::int64_t>& ids) {
             for (std::int64_t id : ids)
                 store.setTopDimension(id, "quantitative", std::nullopt, std::nullopt);
             rollupReply = [](const Request&) { return FakePondrelService::data(QJsonObject{}); };
         },
         PondrelLlmError::decode("missing rollup content").description()},
    };
    int day = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ++day;
        const QString date = QStringLiteral("2025-04-%1").arg(day, 2, 10, QLatin1Char('0'));
        QList<std::int64_t> ids;
        for (int i = 0; i < 3; ++i)
            ids << dayPrompt(QStringLiteral("%1 10:0%2").arg(date).arg(i), "raw",
                             c.candidates ? clean(i) : QStringLiteral("short"));
        c.arrange(ids);
        const QList<Database::PromptRow> rows = store.promptsForDate(date);
        try {
            BlockingTask::run(
                [&] { return Analyzer::runPass1Split(date, rows, "task_management", analysisServices()); });
            ADD_FAILURE() << "no error";
        } catch (const std::exception& error) {
            EXPECT_EQ(QString::fromUtf8(error.what()), c.error);
        }
    }
}

} // namespace
