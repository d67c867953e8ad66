#include "AnalysisFixture.h"
#include "analysis/RewriteSuggestionPolicy.h"
#include "support/QtPrinting.h"

#include <gtest/gtest.h>

namespace {

class CallbackAndRewrite : public AnalysisFixture {
protected:
    // Three prompts of one day; the second one's raw text is given, its redacted text is clean.
    QList<Database::PromptRow> day(const QString& secondRaw) {
        dayPrompt("2025-03-14 09:00", "raw " + longText("a"), longText("a"));
        dayPrompt("2025-03-14 09:01", secondRaw, longText("b"));
        dayPrompt("2025-03-14 09:02", "raw " + longText("c"), longText("c"));
        return store.promptsForDate("2025-03-14");
    }
};

TEST_F(CallbackAndRewrite, ACallBackQuotesAQualifyingRawTextWithItsMeasure) {
    const QString forty = QStringLiteral("why ").repeated(10);
    struct Case {
        const char* name;
        QString secondRaw;
        std::function<void(Analyzer::ScoredResponse&)> picks;
        std::optional<QString> dimension; // none: no call-back
    };
    const auto pick = [](int index) {
        return [index](Analyzer::ScoredResponse& s) {
            s.callbackPromptIndex = index;
            s.callbackRationale = "Stands out.";
            s.promptDimensions = {{1, "quantitative"}};
            s.focusDimension = "task_management";
        };
    };
    const std::vector<Case> cases{
        {"a qualifying pick", forty, pick(1), "quantitative"},
        {"index equal to the number of prompts", forty, pick(3), std::nullopt},
        {"negative index", forty, pick(-1), std::nullopt},
        {"no rationale", forty,
         [&](Analyzer::ScoredResponse& s) {
             pick(1)(s);
             s.callbackRationale.reset();
         },
         std::nullopt},
        {"the raw text holds an e-mail address the redacted one lacks",
         "raw: write to ana@example.com about " + forty, pick(1), std::nullopt},
        {"39 characters", forty.chopped(1), pick(1), std::nullopt},
        {"opaque text", "sha256 " + forty, pick(1), std::nullopt},
        {"no stored measure: the focus", forty,
         [&](Analyzer::ScoredResponse& s) {
             pick(1)(s);
             s.promptDimensions.clear();
         },
         "task_management"},
        {"no stored measure and no focus", forty,
         [&](Analyzer::ScoredResponse& s) {
             pick(1)(s);
             s.promptDimensions.clear();
             s.focusDimension.reset();
         },
         "information_management"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        store.forgetEverything();
        const QList<Database::PromptRow> rows = day(c.secondRaw);
        Analyzer::ScoredResponse scored;
        c.picks(scored);
        const std::optional<PromptCallback> callback =
            Analyzer::buildCallback(scored, rows, analysisServices());
        if (!c.dimension) {
            EXPECT_FALSE(callback);
            continue;
        }
        EXPECT_EQ(callback, (PromptCallback{rows[1].id, c.secondRaw, *c.dimension, "Stands out."}));
    }
}

TEST_F(CallbackAndRewrite, ARewriteIsOfferedOncePerLocalDayOnTheActivePracticesMeasure) {
    defaults.set("activePracticeStreak", "breadthFirst");
    const QList<Database::PromptRow> rows = day("raw short");
    const auto picked = [](int index) {
        Analyzer::ScoredResponse s;
        s.rewritePromptIndex = index;
        s.rewriteRewritten = "Rewritten.";
        s.rewriteExplanation = "Why.";
        return s;
    };
    const auto rewrite = [&](const Analyzer::ScoredResponse& s) {
        return Analyzer::buildRewrite(s, rows, analysisServices());
    };
    const QString markKey = QStringLiteral("rewriteSuggestion.lastOfferedDate");

    struct Case {
        const char* name;
        Analyzer::ScoredResponse scored;
    };
    Analyzer::ScoredResponse noExplanation = picked(0);
    noExplanation.rewriteExplanation.reset();
    for (const Case& c : std::vector<Case>{
             {"out of range", picked(3)}, {"negative", picked(-1)}, {"no explanation", noExplanation}}) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(rewrite(c.scored));
        EXPECT_FALSE(defaults.contains(markKey)) << "a dropped pick does not use up the day";
    }

    // A pick whose raw text fails the gate leaves the day unmarked.
    dayPrompt("2025-03-14 09:03", "raw: call me on 415-555-0100", "call me on [PHONE]");
    const QList<Database::PromptRow> withPhone = store.promptsForDate("2025-03-14");
    EXPECT_FALSE(Analyzer::buildRewrite(picked(3), withPhone, analysisServices()));
    EXPECT_FALSE(defaults.contains(markKey));

    // No length or opacity test here; the measure is the active practice's, whatever the service aimed at.
    EXPECT_EQ(rewrite(picked(1)),
              (RewriteSuggestion{"raw short", "Rewritten.", "breadth_of_approach", "Why."}));
    EXPECT_EQ(defaults.stringForKey(markKey), Analyzer::todayISODate());
    EXPECT_FALSE(rewrite(picked(0))) << "the day's offer is used up";

    // The policy itself: the local date of the instant given, written and compared alike.
    UserDefaults memory;
    const QDateTime now = QDateTime::currentDateTime();
    EXPECT_TRUE(RewriteSuggestionPolicy::canOfferToday(now, memory));
    memory.set(markKey, "not a date");
    EXPECT_TRUE(RewriteSuggestionPolicy::canOfferToday(now, memory));
    const QLocale previous;
    QLocale::setDefault(QLocale(QLocale::Arabic, QLocale::Egypt));
    RewriteSuggestionPolicy::markOffered(now, memory);
    EXPECT_EQ(memory.stringForKey(markKey), Analyzer::todayISODate(now, QTimeZone::systemTimeZone()));
    EXPECT_FALSE(RewriteSuggestionPolicy::canOfferToday(now, memory));
    QLocale::setDefault(previous);
    EXPECT_FALSE(RewriteSuggestionPolicy::canOfferToday(now, memory));
    EXPECT_TRUE(RewriteSuggestionPolicy::canOfferToday(now.addDays(1), memory));
}

} // namespace
