#include "support/QtPrinting.h"
#include "support/ScoringServiceFixture.h"

#include <gtest/gtest.h>

namespace {

using Request = FakePondrelService::Request;

class RescoreAllHistory : public ScoringServiceFixture {
protected:
    Analyzer::RescoreProgress rescore() {
        return BlockingTask::run([this] { return Analyzer::rescoreAllHistory(services()); });
    }
};

TEST_F(RescoreAllHistory, RescoresInSlicesOfTwentyReportingProgressThenUploads) {
    const QList<Database::PromptRow> rows = prompts(41);
    // Already scored and quarantined prompts are sent again.
    ASSERT_TRUE(store.setTopDimension(rows[3].id, "quantitative", std::nullopt, std::nullopt));
    store.quarantineFromScoring(rows[4].id, "score_http_413", 413);
    const qsizetype logOffset = StoreFixtures::logSize();

    EXPECT_EQ(rescore(), (Analyzer::RescoreProgress{41, 41}));
    EXPECT_EQ(requestSizes(), (std::vector<qsizetype>{20, 20, 1}));
    EXPECT_EQ(scoredCount(), 41);
    EXPECT_EQ(store.topDimension(rows[3].id), "task_management");
    EXPECT_EQ(pushAlls, 1);

    const QString log = StoreFixtures::logSince(logOffset);
    qsizetype at = 0;
    for (const char* line : {"rescore: 41 real prompts to re-score\n", "rescore: 20/41\n", "rescore: 40/41\n",
                             "rescore: 41/41\n", "rescore: re-syncing corrected history\u2026\n",
                             "rescore: done (41/41 re-scored)\n"}) {
        const qsizetype found = log.indexOf(QString::fromUtf8(line), at);
        EXPECT_GE(found, 0) << "in order: " << line << log.toStdString();
        at = std::max(at, found);
    }
}

TEST_F(RescoreAllHistory, AFailingSliceEndsTheLoopButTheHistoryIsStillUploaded) {
    prompts(41);
    int request = 0;
    service.script("POST", scorePath, [&](const Request& r) {
        return ++request == 2 ? FakePondrelService::message(500, "down") : answerEveryPrompt(r);
    });
    const qsizetype logOffset = StoreFixtures::logSize();

    EXPECT_EQ(rescore(), (Analyzer::RescoreProgress{20, 41}));
    EXPECT_EQ(requestSizes(), (std::vector<qsizetype>{20, 20})) << "later slices are not sent";
    EXPECT_EQ(scoredCount(), 20);
    EXPECT_EQ(pushAlls, 1);
    const QString log = StoreFixtures::logSince(logOffset);
    EXPECT_TRUE(log.contains("rescore: batch failed (20/41): upstream: http 500\n")) << log.toStdString();
    EXPECT_TRUE(log.contains("rescore: done (20/41 re-scored)\n"));
    EXPECT_FALSE(log.contains("rescore: 40/41"));
}

TEST_F(RescoreAllHistory, OnlyRealPromptsAreSentAndASliceSpanningTwoDaysIsSplit) {
    // Slice one: 19 of the 13th and 1 of the 14th; slice two: the rest of the 14th.
    prompts(19, "2025-03-13");
    prompts(3, "2025-03-14");
    prompt("2025-03-14 12:00", "synced");                            // a restored tile
    prompt("2025-03-14 12:01", "com.openai.chat", "hotkey_rewrite"); // assisted
    store.insertPrompt(StoreFixtures::localTs("2025-03-14 12:02"), "com.openai.chat", "x", "[reconstructed]",
                       "none");

    EXPECT_EQ(rescore(), (Analyzer::RescoreProgress{22, 22}));
    EXPECT_EQ(requestSizes(), (std::vector<qsizetype>{19, 1, 2}));
    EXPECT_EQ(requestDates(), (QStringList{"2025-03-13", "2025-03-14", "2025-03-14"}));
    for (const Request& r : service.calls("POST", scorePath)) {
        EXPECT_FALSE(r.body.contains("synced"));
        EXPECT_FALSE(r.body.contains("[reconstructed]"));
    }
}

TEST_F(RescoreAllHistory, AnEmptyOrClosedStoreSendsNothingAndStillResyncs) {
    const qsizetype logOffset = StoreFixtures::logSize();
    EXPECT_EQ(rescore(), (Analyzer::RescoreProgress{0, 0}));
    EXPECT_TRUE(StoreFixtures::logSince(logOffset).contains("rescore: 0 real prompts to re-score\n"));

    prompts(3);
    store.close();
    EXPECT_EQ(rescore(), (Analyzer::RescoreProgress{0, 0}));
    EXPECT_TRUE(service.calls("POST", scorePath).empty());
    EXPECT_EQ(pushAlls, 2);
}

} // namespace
