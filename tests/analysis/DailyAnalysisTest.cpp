#include "AnalysisFixture.h"
#include "core/InstallShareId.h"
#include "core/ScoringActivity.h"
#include "services/PondrelLlmError.h"
#include "support/QtPrinting.h"

#include <gtest/gtest.h>

namespace {

using Mode = GreetingHeadline::Mode;

QJsonObject json(const char* text) {
    const QJsonDocument document = QJsonDocument::fromJson(QByteArray(text));
    EXPECT_TRUE(document.isObject()) << text;
    return document.object();
}

QString fallbackMorning(int n) {
    return GreetingHeadline::fallback(Mode::morning, n, 1).headline;
}

const QString dayAggregate =
    R"({"breadth_of_approach":1,"information_management":2,"quantitative":3,"task_management":4})";
const QString zeros =
    R"({"breadth_of_approach":0,"information_management":0,"quantitative":0,"task_management":0})";

class DailyAnalysis : public AnalysisFixture {
protected:
    // `count` real prompts of a day, each long and clean enough to be a candidate.
    QList<std::int64_t> day(const QString& date, int count) {
        QList<std::int64_t> ids;
        for (int i = 0; i < count; ++i)
            ids << dayPrompt(QStringLiteral("%1 09:%2").arg(date).arg(i, 2, 10, QLatin1Char('0')),
                             "raw " + longText(QString::number(i)), longText(QString::number(i)));
        return ids;
    }
    // "version|scores|focus|tip|notes|count" of a stored day.
    QString summary(const QString& date) {
        const std::optional<QStringList> row = storedRow(date);
        if (!row)
            return QStringLiteral("no row");
        return QStringList{(*row)[0], (*row)[1], (*row)[2], (*row)[3], (*row)[4], (*row)[5]}.join('|');
    }
};

TEST_F(DailyAnalysis, ScoresWhatIsUnscoredRollsUpCoachesAndStoresTheDay) {
    defaults.set("activePracticeStreak", "breadthFirst");
    defaults.set("coachingVoice", "analytical");
    const QString date = QStringLiteral("2025-03-14");
    QList<std::int64_t> ids;
    for (int i = 0; i < 4; ++i)
        ids << dayPrompt(QStringLiteral("%1 09:0%2").arg(date).arg(i), "raw " + longText(QString::number(i)),
                         longText(QString::number(i)));
    // Too short to be a candidate, but its raw text may still be rewritten.
    ids << dayPrompt(date + " 09:04", "raw " + longText("4"), "short one");
    store.setTopDimension(ids[0], "information_management", QStringLiteral("gathers sources"),
                          QMap<QString, int>{{"information_management", 4}, {"task_management", 2}});
    store.setTopDimension(ids[1], "task_management", std::nullopt,
                          QMap<QString, int>{{"information_management", 3},
                                             {"task_management", 5},
                                             {"breadth_of_approach", 1}});
    store.setTopDimension(ids[2], "breadth_of_approach", QStringLiteral("wide"),
                          QMap<QString, int>{{"information_management", 1},
                                             {"task_management", 1},
                                             {"breadth_of_approach", 3},
                                             {"quantitative", 2}});
    rollupReply = [](const Request&) {
        return content(
            json(R"({"focus_dimension":"task_management","strength_dimension":"information_management",
            "callback_prompt_index":1,"callback_rationale":"  Named the goal first.  ",
            "rewrite_prompt_index":4,"rewrite_rewritten":"Rewrite with a budget.","rewrite_explanation":"Numbers make it testable.",
            "growth_examples":{"quantitative":{"prompt_index":3,"rewritten":" adds a figure ","explanation":"a number"},
                               "Quantitative":{"prompt_index":0,"rewritten":"x","explanation":"y"},
                               "task_management":{"prompt_index":5,"rewritten":"x","explanation":"y"}},
            "notes_internal":"steady day"})"));
    };
    service.clearCalls();

    ASSERT_EQ(analyze(date), "ok");
    deliverMainThreadWork();

    // Batch of the two unscored prompts, then the roll-up, then the coach.
    QStringList operations;
    for (const Request& request : service.calls("POST", scorePath))
        operations << request.json().object().value("operation").toString();
    EXPECT_EQ(operations, (QStringList{"batch", "rollup", "coach"}));
    QStringList batched;
    for (const QJsonValue& p : sent("batch").at(0).value("prompts").toArray())
        batched << p.toObject().value("localId").toString();
    EXPECT_EQ(batched, (QStringList{QString::number(ids[3]), QString::number(ids[4])}));

    // Positions, never ids; redacted candidate texts only.
    const QJsonObject rollup = sent("rollup").at(0);
    QJsonObject expected =
        json(R"({"operation":"rollup","isoDate":"2025-03-14","activePracticeDimension":"breadth_of_approach",
        "aggregateScores":{"information_management":2,"task_management":3,"breadth_of_approach":2,"quantitative":3},
        "promptSummaries":[
          {"index":0,"topDimension":"information_management","scores":{"information_management":4,"task_management":2,"breadth_of_approach":0,"quantitative":0},"rationale":"gathers sources"},
          {"index":1,"topDimension":"task_management","scores":{"information_management":3,"task_management":5,"breadth_of_approach":1,"quantitative":0},"rationale":null},
          {"index":2,"topDimension":"breadth_of_approach","scores":{"information_management":1,"task_management":1,"breadth_of_approach":3,"quantitative":2},"rationale":"wide"},
          {"index":3,"topDimension":"task_management","scores":{"information_management":2,"task_management":4,"breadth_of_approach":1,"quantitative":3},"rationale":"clear steps"},
          {"index":4,"topDimension":"task_management","scores":{"information_management":2,"task_management":4,"breadth_of_approach":1,"quantitative":3},"rationale":"clear steps"}]})");
    QJsonArray candidates;
    for (int i = 0; i < 4; ++i)
        candidates.append(QJsonObject{{"index", i}, {"text", longText(QString::number(i))}});
    expected.insert("candidates", candidates);
    EXPECT_EQ(rollup, expected);
    EXPECT_FALSE(QJsonDocument(rollup).toJson().contains("raw ")) << "no raw text leaves the device";

    // Today's key in the coach request, though an earlier day is analysed.
    EXPECT_EQ(sent("coach").at(0), (QJsonObject{{"operation", "coach"},
                                                {"isoDate", Analyzer::todayISODate()},
                                                {"mode", "morning"},
                                                {"evidenceCountThisWeek", 5},
                                                {"voice", "analytical"},
                                                {"focusDimension", "task_management"},
                                                {"strengthDimension", "information_management"}}));

    const QMap<QString, int> scores{{"information_management", 2},
                                    {"task_management", 3},
                                    {"breadth_of_approach", 2},
                                    {"quantitative", 3}};
    const PromptCallback callback{ids[1], "raw " + longText("1"), "task_management", "Named the goal first."};
    const RewriteSuggestion rewrite{"raw " + longText("4"), "Rewrite with a budget.", "breadth_of_approach",
                                    "Numbers make it testable."};
    ASSERT_TRUE(result);
    EXPECT_EQ(*result, (Analyzer::AnalysisResult{
                           date, 5, scores, QStringLiteral("task_management"),
                           QStringLiteral("information_management"),
                           QStringLiteral("Lead with the outcome you need."), QStringLiteral("steady day"),
                           GreetingHeadline{"Lead with the outcome you need.", 5,
                                            QStringLiteral("task_management"), Mode::morning},
                           callback, rewrite}));

    // The stored row holds what was returned; its scores text has sorted keys.
    EXPECT_EQ(
        storedRow(date),
        (QStringList{
            "v0.2",
            R"({"breadth_of_approach":2,"information_management":2,"quantitative":3,"task_management":3})",
            "task_management", "Lead with the outcome you need.", "steady day", "5", QString::number(ids[1]),
            "raw " + longText("4"), "breadth_of_approach"}));
    const QList<Database::AnalysisRow> rows = store.recentAnalyses(1);
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0].scores, result->scores);
    EXPECT_EQ(rows[0].promptCallback, callback);
    EXPECT_EQ(rows[0].rewriteSuggestion, rewrite);

    // Only the growth example that names a measure and a position inside the day.
    StoreFixtures::RawDb raw(store.fileURL(), QString::fromLatin1(Database::testKey));
    EXPECT_EQ(
        raw.rows("SELECT prompt_id, dimension, rewritten_text, explanation FROM prompt_growth_rewrites;"),
        (QStringList{QString::number(ids[3]) + "|quantitative|adds a figure|a number"}));
    EXPECT_EQ(store.topDimensionInfo(ids[3]), (Database::TopDimensionInfo{"task_management", "clear steps"}));

    // The diagnostic and the upload request ran on the main thread.
    EXPECT_EQ(recordedDiagnostics(),
              (std::vector<Diagnostic>{{"persisted",
                                        "analysis",
                                        {{"iso_date", date}, {"prompt_count", 5}, {"analysis_kind", "full"}},
                                        true}}));
    EXPECT_GE(syncUps, 1);
    EXPECT_EQ(syncUpsOffMain, 0);

    // One cohort submission: every scored measure of every prompt, weighted by its score.
    const std::vector<QJsonObject> submissions = cohortSubmissions();
    ASSERT_EQ(submissions.size(), 1u);
    const QJsonObject& s = submissions[0];
    EXPECT_EQ(s.value("installShareId").toString(), InstallShareId::current());
    EXPECT_EQ(s.value("isoDate").toString(), date);
    EXPECT_EQ(s.value("promptCount").toInt(), 5);
    const double sum = 3.3 + 3.84 + 1.98 + 2.16;
    EXPECT_NEAR(s.value("infoShare").toDouble(), 3.3 / sum, 1e-9);
    EXPECT_NEAR(s.value("taskShare").toDouble(), 3.84 / sum, 1e-9);
    EXPECT_NEAR(s.value("breadthShare").toDouble(), 1.98 / sum, 1e-9);
    EXPECT_NEAR(s.value("quantShare").toDouble(), 2.16 / sum, 1e-9);

    const QString log = logText();
    EXPECT_TRUE(log.contains("analyzer: 2025-03-14 has 5 prompts"));
    EXPECT_TRUE(log.contains("analyzer: split \u2014 scoring delta of 2 unscored prompts"));
    EXPECT_TRUE(log.contains("analyzer: split \u2014 rollup call (5 prompts, 4 candidates)"));
    EXPECT_TRUE(log.contains("analyzer: pass-2 coach (voice=analytical, focus=task_management, "
                             "strength=information_management)"));
    EXPECT_TRUE(log.contains(
        "analyzer: persisted analysis for 2025-03-14, greeting=true, callback=true, rewrite=true"));
    for (const char* secret : {"please compare", "Lead with the outcome", "Rewrite with a budget",
                               "Named the goal", "adds a figure"})
        EXPECT_FALSE(log.contains(secret)) << secret;
    EXPECT_EQ(ScoringActivity::count(), 0);
}

TEST_F(DailyAnalysis, EveryFailureEndsAsItsRowOfTheTableSays) {
    const auto focusedRollup = [](const Request&) {
        return content(QJsonObject{{"focus_dimension", "task_management"}, {"notes_internal", "steady day"}});
    };
    Database closed{root.path() + "/closed.db"};
    struct Case {
        const char* name;
        QString date;
        int prompts;
        std::function<void()> arrange;
        QString outcome;
        QString stored; // summary() of the day afterwards
        std::optional<Diagnostic> diagnostic;
        bool uploadRequested;
        int scoringRequests; // -1: not checked
        Database* store = nullptr;
    };
    const std::vector<Case> cases{
        {"roll-up fails: the full batch stores the day", "2025-03-01", 3,
         [&] { rollupReply = [](const Request&) { return FakePondrelService::message(500, "down"); }; }, "ok",
         "v0.2|" + dayAggregate + "|NULL|" + fallbackMorning(3) + "|fallback_without_rollup|3",
         Diagnostic{"persisted",
                    "analysis",
                    {{"iso_date", "2025-03-01"}, {"prompt_count", 3}, {"analysis_kind", "full"}},
                    true},
         true, 3},
        {"coach fails: no tip, the error in the notes", "2025-03-02", 3,
         [&] {
             rollupReply = focusedRollup;
             coachReply = [](const Request&) { return FakePondrelService::message(500, "down"); };
         },
         "ok",
         "v0.2|" + dayAggregate + "|task_management|NULL|steady day | coach_error: " +
             PondrelLlmError::http(500).description() + "|3",
         Diagnostic{"persisted",
                    "analysis",
                    {{"iso_date", "2025-03-02"}, {"prompt_count", 3}, {"analysis_kind", "full"}},
                    true},
         true, 3},
        {"coach answer without content counts as a failed call", "2025-03-03", 3,
         [&] {
             rollupReply = focusedRollup;
             coachReply = [](const Request&) { return FakePondrelService::data(QJsonObject{}); };
         },
         "ok",
         "v0.2|" + dayAggregate + "|task_management|NULL|steady day | coach_error: " +
             PondrelLlmError::decode("missing coach content").description() + "|3",
         std::nullopt, true, 3},
        {"headline with a digit: the fallback greeting", "2025-03-04", 3,
         [&] {
             rollupReply = focusedRollup;
             coachReply = [](const Request&) {
                 return content(QJsonObject{{"headline", "Ask 2 questions first."}});
             };
         },
         "ok",
         "v0.2|" + dayAggregate + "|task_management|" + fallbackMorning(3) +
             "|steady day | greeting_fallback|3",
         std::nullopt, true, 3},
        {"two prompts: the placeholder row", "2025-03-05", 2,
         [&] {
             // Neither restored tiles nor assisted sends count toward the three.
             store.insertPrompt(StoreFixtures::localTs("2025-03-05 10:00"), "synced", "[restored]",
                                "[restored]", "none");
             store.insertPrompt(StoreFixtures::localTs("2025-03-05 10:01"), "com.openai.chat", longText("x"),
                                longText("x"), "hotkey_rewrite");
         },
         AnalyzerError::notEnoughPrompts(2).description(),
         "v0.2|" + zeros + "|NULL|NULL|not enough prompts|2",
         Diagnostic{
             "persisted",
             "analysis",
             {{"iso_date", "2025-03-05"}, {"prompt_count", 2}, {"analysis_kind", "insufficient_prompts"}},
             true},
         true, 0},
        {"a restored row with one local prompt is kept", "2025-03-06", 1,
         [&] {
             store.upsertDailyAnalysis("2025-03-06", "synced", R"({"quantitative":4})",
                                       QStringLiteral("quantitative"), QStringLiteral("restored tip"),
                                       std::nullopt, 9, std::nullopt, std::nullopt);
         },
         AnalyzerError::notEnoughPrompts(1).description(),
         R"(synced|{"quantitative":4}|quantitative|restored tip|NULL|9)", std::nullopt, true, 0},
        {"closed store: no prompts, the placeholder cannot be written", "2025-03-07", 3, [] {},
         AnalyzerError::notEnoughPrompts(0).description(), "no row",
         Diagnostic{
             "persistence_failed",
             "analysis",
             {{"iso_date", "2025-03-07"}, {"prompt_count", 0}, {"analysis_kind", "insufficient_prompts"}},
             true},
         false, 0, &closed},
        {"update install reserved: nothing is sent", "2025-03-08", 3,
         [] { ASSERT_TRUE(ScoringActivity::reserveInstallIfIdle()); }, "cancelled", "no row", std::nullopt,
         false, 0},
        {"signed out: both roads fail, nothing stored", "2025-03-09", 3,
         [&] {
             ScoringActivity::clearInstallReservation();
             manager.signOutLocal();
         },
         AnalyzerError::upstream(std::make_exception_ptr(PondrelLlmError::signedOut())).description(),
         "no row", std::nullopt, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        day(c.date, c.prompts);
        rollupReply = [](const Request&) { return content(QJsonObject{}); };
        coachReply = [](const Request&) { return content(QJsonObject{{"headline", "Fine."}}); };
        c.arrange();
        deliverMainThreadWork();
        service.clearCalls();
        const std::size_t diagnosticsBefore = recordedDiagnostics().size();
        const int uploadsBefore = syncUps;

        Analyzer::ScoringServices s = analysisServices();
        if (c.store)
            s.store = c.store;
        EXPECT_EQ(analyze(c.date, Mode::morning, s), c.outcome);
        deliverMainThreadWork();

        EXPECT_EQ(summary(c.date), c.stored);
        const std::vector<Diagnostic> diagnostics = recordedDiagnostics();
        if (c.diagnostic) {
            ASSERT_EQ(diagnostics.size(), diagnosticsBefore + 1);
            EXPECT_EQ(diagnostics.back(), *c.diagnostic);
        } else if (c.stored.startsWith("v0.2")) {
            EXPECT_EQ(diagnostics.size(), diagnosticsBefore + 1);
        } else {
            EXPECT_EQ(diagnostics.size(), diagnosticsBefore);
        }
        EXPECT_EQ(syncUps > uploadsBefore, c.uploadRequested);
        if (c.scoringRequests >= 0) {
            EXPECT_EQ(service.callCount("POST", scorePath), static_cast<std::size_t>(c.scoringRequests));
        }
        EXPECT_EQ(ScoringActivity::count(), 0);
    }
    const QString log = logText();
    EXPECT_TRUE(log.contains("analyzer: split pass-1 failed (http 500) \u2014 falling back to full-batch"));
    EXPECT_TRUE(log.contains("analyzer: pass-2 pondrel llm call failed: http 500"));
    EXPECT_TRUE(log.contains("analyzer: preserving restored analysis for 2025-03-06; only 1 local prompts"));
    EXPECT_TRUE(log.contains("analyzer: placeholder persistence failed for 2025-03-07: "));
    EXPECT_FALSE(log.contains("Ask 2 questions")) << "a refused headline is not logged";
}

TEST_F(DailyAnalysis, ASecondRunOfADayReplacesItsRowAndKeepsItsSuggestion) {
    const QString date = QStringLiteral("2025-03-10");
    const QList<std::int64_t> ids = day(date, 3);
    rollupReply = [](const Request&) {
        return content(QJsonObject{{"focus_dimension", "quantitative"},
                                   {"rewrite_prompt_index", 2},
                                   {"rewrite_rewritten", "Rewritten."},
                                   {"rewrite_explanation", "Why."}});
    };
    ASSERT_EQ(analyze(date), "ok");
    const RewriteSuggestion first{"raw " + longText("2"), "Rewritten.", "information_management", "Why."};
    ASSERT_TRUE(result);
    EXPECT_EQ(result->rewriteSuggestion, first);
    EXPECT_EQ(defaults.stringForKey("rewriteSuggestion.lastOfferedDate"), Analyzer::todayISODate());

    // Today's offer is used up: the new run has no suggestion of its own and keeps the day's.
    coachReply = [](const Request&) { return content(QJsonObject{{"headline", "Second thoughts."}}); };
    ASSERT_EQ(analyze(date), "ok");
    EXPECT_EQ(analysisRowCount(), 1);
    EXPECT_EQ(store.recentAnalyses(1).at(0).tip, "Second thoughts.");
    EXPECT_EQ(store.recentAnalyses(1).at(0).rewriteSuggestion, first);
    EXPECT_EQ(result->rewriteSuggestion, first);

    // A new suggestion replaces it.
    defaults.remove("rewriteSuggestion.lastOfferedDate");
    rollupReply = [](const Request&) {
        return content(QJsonObject{{"focus_dimension", "quantitative"},
                                   {"rewrite_prompt_index", 0},
                                   {"rewrite_rewritten", "Better."},
                                   {"rewrite_explanation", "Because."}});
    };
    ASSERT_EQ(analyze(date), "ok");
    EXPECT_EQ(store.recentAnalyses(1).at(0).rewriteSuggestion,
              (RewriteSuggestion{"raw " + longText("0"), "Better.", "information_management", "Because."}));
    EXPECT_EQ(analysisRowCount(), 1);
    Q_UNUSED(ids);
}

TEST_F(DailyAnalysis, TheCohortGetsEachMeasuresWeightedShare) {
    const QList<Database::PromptRow> rows = prompts(3, "2025-03-04");
    struct Case {
        const char* name;
        Analyzer::PromptScores scores;
        std::optional<std::array<double, 4>> shares; // info, task, breadth, quant
    };
    const std::vector<Case> cases{
        {"one prompt 5/3/0/1",
         {{0,
           {{"information_management", 5},
            {"task_management", 3},
            {"breadth_of_approach", 0},
            {"quantitative", 1}}}},
         std::array<double, 4>{1.0 / 2.18, 0.78 / 2.18, 0, 0.4 / 2.18}},
        {"only task ever scores",
         {{0, {{"task_management", 2}}}, {2, {{"task_management", 5}, {"quantitative", 0}}}},
         std::array<double, 4>{0, 1, 0, 0}},
        {"a score above 5 weighs as 5",
         {{1, {{"quantitative", 9}, {"breadth_of_approach", 5}}}},
         std::array<double, 4>{0, 0, 0.5, 0.5}},
        {"every score 0", {{0, {{"task_management", 0}}}, {1, {}}}, std::nullopt},
        {"nothing scored", {}, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        service.clearCalls();
        Analyzer::ScoredResponse scored;
        scored.promptScores = c.scores;
        Analyzer::submitCohortDistribution("2025-03-04", rows, scored, analysisServices());
        const std::vector<QJsonObject> sentShares = cohortSubmissions();
        if (!c.shares) {
            EXPECT_TRUE(sentShares.empty());
            continue;
        }
        ASSERT_EQ(sentShares.size(), 1u);
        EXPECT_EQ(sentShares[0].value("promptCount").toInt(), 3) << "unscored prompts count too";
        EXPECT_NEAR(sentShares[0].value("infoShare").toDouble(), (*c.shares)[0], 1e-9);
        EXPECT_NEAR(sentShares[0].value("taskShare").toDouble(), (*c.shares)[1], 1e-9);
        EXPECT_NEAR(sentShares[0].value("breadthShare").toDouble(), (*c.shares)[2], 1e-9);
        EXPECT_NEAR(sentShares[0].value("quantShare").toDouble(), (*c.shares)[3], 1e-9);
    }
    EXPECT_NEAR(1.0 / 2.18, 0.459, 5e-4);
    EXPECT_NEAR(0.78 / 2.18, 0.358, 5e-4);
    EXPECT_NEAR(0.4 / 2.18, 0.183, 5e-4);
    EXPECT_TRUE(logText().contains("cohort-submit: skipped (2025-03-04, no lit tiles)"));
}

} // namespace

namespace {

TEST_F(DailyAnalysis, TheCoachIsAskedInTheUsersVoiceAboutTheMeasuresTheRollUpNamed) {
    struct Case {
        const char* name;
        Mode mode;
        std::optional<QString> voice; // stored under "coachingVoice"
        QJsonObject rollup;
        std::optional<QString> headline;    // the coach's answer; none: no headline member
        std::optional<QJsonObject> request; // none: no coach request
        std::optional<GreetingHeadline> greeting;
        QString storedTip;
        QString notes;
    };
    const QString evening = GreetingHeadline::fallback(Mode::evening, 3, 1).headline;
    const std::vector<Case> cases{
        {"strength only; an unknown voice is sent as socratic", Mode::morning, QStringLiteral("analytic"),
         QJsonObject{{"strength_dimension", "quantitative"}}, QStringLiteral("Keep the figures coming."),
         QJsonObject{{"operation", "coach"},
                     {"isoDate", Analyzer::todayISODate()},
                     {"mode", "morning"},
                     {"evidenceCountThisWeek", 3},
                     {"voice", "socratic"},
                     {"strengthDimension", "quantitative"}},
         GreetingHeadline{"Keep the figures coming.", 3, QStringLiteral("quantitative"), Mode::morning},
         "Keep the figures coming.", "NULL"},
        {"an empty headline is a headline", Mode::morning, QStringLiteral("minimal"),
         QJsonObject{{"focus_dimension", "breadth_of_approach"}}, QString(),
         QJsonObject{{"operation", "coach"},
                     {"isoDate", Analyzer::todayISODate()},
                     {"mode", "morning"},
                     {"evidenceCountThisWeek", 3},
                     {"voice", "minimal"},
                     {"focusDimension", "breadth_of_approach"}},
         GreetingHeadline{"", 3, QStringLiteral("breadth_of_approach"), Mode::morning}, "", "NULL"},
        {"evening, a headline without text", Mode::evening, std::nullopt,
         QJsonObject{{"focus_dimension", "task_management"}, {"notes_internal", "\tcalm "}}, std::nullopt,
         QJsonObject{{"operation", "coach"},
                     {"isoDate", Analyzer::todayISODate()},
                     {"mode", "evening"},
                     {"evidenceCountThisWeek", 3},
                     {"voice", "socratic"},
                     {"focusDimension", "task_management"}},
         GreetingHeadline::fallback(Mode::evening, 3, 1), evening, "calm  | greeting_fallback"},
        {"evening, no measure named: no request", Mode::evening, std::nullopt,
         QJsonObject{{"notes_internal", "quiet"}}, QStringLiteral("unused"), std::nullopt,
         GreetingHeadline::fallback(Mode::evening, 3, 1), evening, "quiet"},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString date = QStringLiteral("2025-05-%1").arg(++n, 2, 10, QLatin1Char('0'));
        day(date, 3);
        if (c.voice)
            defaults.set("coachingVoice", *c.voice);
        else
            defaults.remove("coachingVoice");
        rollupReply = [rollup = c.rollup](const Request&) { return content(rollup); };
        coachReply = [headline = c.headline](const Request&) {
            return content(headline ? QJsonObject{{"headline", *headline}} : QJsonObject{{"headline", 7}});
        };
        service.clearCalls();
        ASSERT_EQ(analyze(date, c.mode), "ok");
        const std::vector<QJsonObject> asked = sent("coach");
        if (c.request) {
            ASSERT_EQ(asked.size(), 1u);
            EXPECT_EQ(asked[0], *c.request);
        } else {
            EXPECT_TRUE(asked.empty());
        }
        ASSERT_TRUE(result);
        EXPECT_EQ(result->greeting, c.greeting);
        const std::optional<QStringList> row = storedRow(date);
        ASSERT_TRUE(row);
        EXPECT_EQ((*row)[3], c.storedTip);
        if (c.notes != "NULL") {
            EXPECT_EQ((*row)[4], c.notes);
        }
    }
}

} // namespace
