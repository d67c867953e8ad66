#include "Platform/foundation/CancellationError.h"
#include "Platform/foundation/UserDefaults.h"
#include "support/QtPrinting.h"
#include "analysis/ScoringBatchRunner.h"
#include "support/ScoringServiceFixture.h"

#include <QSet>
#include <gtest/gtest.h>

namespace {

using Reply = FakePondrelService::Reply;
using Request = FakePondrelService::Request;

QJsonObject parsed(const QString& json) {
    return QJsonDocument::fromJson(json.toUtf8()).object();
}

QString kindOf(const std::exception_ptr& failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const PondrelLlmError& error) {
        return QStringLiteral("llm ") + error.description();
    } catch (const AnalyzerError& error) {
        return QStringLiteral("analyzer ") + error.description();
    } catch (const CancellationError&) {
        return QStringLiteral("cancellation");
    } catch (...) {
        return QStringLiteral("other");
    }
}

class BatchScoring : public ScoringServiceFixture {
protected:
    // The ids a request carried.
    static QSet<QString> idsOf(const Request& request) {
        QSet<QString> ids;
        for (const QJsonValue& p : request.json().object().value("prompts").toArray())
            ids.insert(p.toObject().value("localId").toString());
        return ids;
    }
};

TEST_F(BatchScoring, SendsOneDayAtATimeInChunksOfTwentyWithOnlyRedactedText) {
    struct Case {
        const char* name;
        std::vector<std::pair<const char*, int>> days; // day, prompts of that day, in insertion order
        std::vector<qsizetype> sizes;
        QStringList dates;
    };
    const std::vector<Case> cases{
        {"45 of one day", {{"2025-03-14", 45}}, {20, 20, 5}, {"2025-03-14", "2025-03-14", "2025-03-14"}},
        {"exactly 20", {{"2025-03-14", 20}}, {20}, {"2025-03-14"}},
        {"three days given out of order, ascending by day",
         {{"2025-03-16", 2}, {"2025-03-09", 21}, {"2025-03-14", 3}},
         {20, 1, 3, 2},
         {"2025-03-09", "2025-03-09", "2025-03-14", "2025-03-16"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        service.clearCalls();
        QList<Database::PromptRow> rows;
        int total = 0;
        for (const auto& [day, count] : c.days) {
            rows += prompts(count, QString::fromLatin1(day));
            total += count;
        }
        EXPECT_EQ(score(rows), QStringLiteral("ok %1").arg(total));
        EXPECT_EQ(requestSizes(), c.sizes);
        EXPECT_EQ(requestDates(), c.dates);
        for (const Database::PromptRow& row : rows)
            EXPECT_EQ(store.topDimensionInfo(row.id),
                      (Database::TopDimensionInfo{"task_management", "why " + QString::number(row.id)}));
    }

    // One request, member by member: the stored time stamp unchanged, the redacted text, never the raw.
    const Database::PromptRow row = prompts(1, "2025-03-20").first();
    service.clearCalls();
    ASSERT_EQ(score({row}), "ok 1");
    const auto sent = service.calls("POST", scorePath);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].json().object(),
              parsed(QStringLiteral(R"({"operation":"batch","surface":"desktop","isoDate":"2025-03-20",
                                       "activePracticeDimension":"information_management",
                                       "prompts":[{"localId":"%1","ts":"%2","source":"com.openai.chat","text":"%3"}]})")
                         .arg(row.id)
                         .arg(row.ts, row.redactedText)));
    EXPECT_FALSE(sent[0].body.contains("raw ")) << "the raw text never leaves the device";
}

TEST_F(BatchScoring, AnEmptyListSendsNothing) {
    EXPECT_EQ(score({}), "ok 0");
    EXPECT_TRUE(service.calls("POST", scorePath).empty());
    deliverMainThreadWork();
    EXPECT_EQ(syncUps, 0);
}

// How the fake answers a chunk: `status` for every request holding one of the bad prompts (all of
// them when `bad` is empty), the normal answer otherwise.
struct Rejection {
    const char* name;
    int prompts;
    std::vector<int> bad; // positions among the prompts
    int status;
    QString outcome; // "ok <stored>" or the failure's description
    std::size_t requests;
    int quarantined; // prompts quarantined, each with reason score_http_<status>
};

TEST_F(BatchScoring, RejectedInputIsResentPromptByPromptAndOnlyTheBadPromptIsQuarantined) {
    const std::vector<Rejection> cases{
        {"413 in a chunk of 20: 19 stored after 21 requests", 20, {7}, 413, "ok 19", 21, 1},
        {"a lone prompt rejected with 422 is quarantined without a second request",
         1,
         {0},
         422,
         "ok 0",
         1,
         1},
        {"400 in the second chunk; the first stays stored", 25, {22}, 400, "ok 24", 7, 1},
        {"two bad prompts of one chunk", 5, {1, 3}, 413, "ok 3", 6, 2},
        {"500 stops at once without quarantine", 20, {}, 500, "upstream: http 500", 1, 0},
        {"503 in the second chunk keeps the first", 25, {22}, 503, "upstream: http 503", 2, 0},
        // An account problem is not a bad prompt: nothing is quarantined, the run stops.
        {"403 quarantines nothing", 20, {}, 403, "upstream: http 403", 1, 0},
        {"403 on a lone prompt quarantines nothing", 1, {}, 403, "upstream: http 403", 1, 0},
    };
    for (const Rejection& c : cases) {
        SCOPED_TRACE(c.name);
        service.clearCalls();
        const QStringList before = quarantined();
        const QList<Database::PromptRow> rows = prompts(c.prompts);
        QSet<QString> bad;
        for (int position : c.bad)
            bad.insert(QString::number(rows[position].id));
        service.script("POST", scorePath, [this, bad, status = c.status](const Request& request) {
            if (bad.isEmpty() || idsOf(request).intersects(bad))
                return FakePondrelService::message(status, QStringLiteral("no"));
            return answerEveryPrompt(request);
        });
        const qsizetype logOffset = StoreFixtures::logSize();

        EXPECT_EQ(score(rows), c.outcome);
        EXPECT_EQ(service.calls("POST", scorePath).size(), c.requests);
        QStringList expectedQuarantine = before;
        for (int position : c.bad)
            if (c.quarantined > 0)
                expectedQuarantine
                    << QStringLiteral("%1|score_http_%2|%2").arg(rows[position].id).arg(c.status);
        EXPECT_EQ(quarantined(), expectedQuarantine);

        const QString log = StoreFixtures::logSince(logOffset);
        if (c.outcome.startsWith("upstream")) {
            EXPECT_EQ(lastError, AnalyzerError::Kind::upstream);
            EXPECT_EQ(kindOf(lastUnderlying), QStringLiteral("llm http %1").arg(c.status));
            EXPECT_TRUE(
                log.contains(QStringLiteral("backfill: pondrel llm call failed: http %1\n").arg(c.status)))
                << log.toStdString();
        }
        for (int position : c.bad) {
            if (c.quarantined > 0) {
                EXPECT_TRUE(log.contains(
                    QStringLiteral("backfill: prompt %1 rejected (http %2) \u2014 quarantining\n")
                        .arg(rows[position].id)
                        .arg(c.status)))
                    << log.toStdString();
            }
        }
    }
}

TEST_F(BatchScoring, AnAnswerOf401AfterTheRefreshQuarantinesNothing) {
    service.script("POST", scorePath, FakePondrelService::message(401, "expired"));
    const QList<Database::PromptRow> rows = prompts(1);
    EXPECT_EQ(score(rows), "upstream: http 401");
    // The one forced refresh and repeat of the client, then nothing more.
    EXPECT_EQ(service.calls("POST", scorePath).size(), 2u);
    EXPECT_EQ(service.callCount("POST", FakePondrelService::api("/auth/refresh")), 1u);
    EXPECT_TRUE(quarantined().isEmpty());

    // Signed out: nothing is sent and nothing quarantined.
    service.clearCalls();
    manager.signOutLocal();
    EXPECT_EQ(score(rows), "upstream: not signed in");
    EXPECT_TRUE(service.calls("POST", scorePath).empty());
    EXPECT_TRUE(quarantined().isEmpty());
}

// One answer item (or whole content) and what is stored for prompt A of the request.
struct Decoding {
    const char* name;
    const char* content; // "A" and "B" stand for the two prompts' ids
    QString outcome;
    std::optional<QMap<QString, int>> scoresOfA; // none: A stays unscored
    std::optional<QString> dimensionOfA = std::nullopt;
    std::optional<QString> rationaleOfA = std::nullopt;
};

QMap<QString, int> scores(int info, int task, int breadth, int quant) {
    return {{"information_management", info},
            {"task_management", task},
            {"breadth_of_approach", breadth},
            {"quantitative", quant}};
}

TEST_F(BatchScoring, AnswersAreCheckedItemByItem) {
    const std::vector<Decoding> cases{
        {"out-of-range, fractional, wrong-typed and missing scores",
         R"({"prompts":[{"localId":"A","dimension":"quantitative","rationale":"r",
             "scores":{"information_management":7,"task_management":2.5,"quantitative":"4"}}]})",
         "ok 1", scores(5, 3, 0, 0), "quantitative", "r"},
        {"limits at both ends; halves away from zero",
         R"({"prompts":[{"localId":"A","dimension":"task_management",
             "scores":{"information_management":0,"task_management":-2.5,"breadth_of_approach":1e300,"quantitative":4.5}}]})",
         "ok 1", scores(1, 1, 5, 5), "task_management", std::nullopt},
        {"Booleans, null and a measure key in another case are no scores",
         R"({"prompts":[{"localId":"A","dimension":"breadth_of_approach","rationale":3,
             "scores":{"information_management":true,"task_management":null,"Quantitative":4,"breadth_of_approach":1.4}}]})",
         "ok 1", scores(0, 0, 1, 0), "breadth_of_approach", std::nullopt},
        {"a dimension differing only in case is ignored",
         R"({"prompts":[{"localId":"A","dimension":"Task_Management","scores":{"task_management":4}},
                        {"localId":"B","dimension":"quantitative","scores":{"quantitative":2}}]})",
         "ok 1", std::nullopt},
        {"unknown, numeric and missing local ids and a missing scores object are ignored",
         R"({"prompts":[{"localId":"999999","dimension":"quantitative","scores":{}},
                        {"localId":12,"dimension":"quantitative","scores":{}},
                        {"dimension":"quantitative","scores":{}},
                        {"localId":"A","dimension":"quantitative","scores":[1,2]},
                        {"localId":"B","dimension":"quantitative","scores":{}}]})",
         "ok 1", std::nullopt},
        {"a later item for a prompt wins, keeping the earlier rationale when it has none",
         R"({"prompts":[{"localId":"A","dimension":"quantitative","rationale":"first","scores":{"quantitative":2}},
                        {"localId":"A","dimension":"task_management","scores":{"task_management":5}}]})",
         "ok 1", scores(0, 5, 0, 0), "task_management", "first"},
        {"no usable item", R"({"prompts":[{"localId":"A","dimension":"nope","scores":{}}]})",
         "upstream: model returned unparseable JSON: score batch had no usable prompt scores", std::nullopt},
        {"no prompts member", R"({"items":[]})",
         "upstream: model returned unparseable JSON: score batch missing prompts", std::nullopt},
        {"prompts holding a non-object",
         R"({"prompts":[{"localId":"A","dimension":"quantitative","scores":{}},7]})",
         "upstream: model returned unparseable JSON: score batch missing prompts", std::nullopt},
    };
    for (const Decoding& c : cases) {
        SCOPED_TRACE(c.name);
        const QList<Database::PromptRow> rows = prompts(2);
        QString content = QString::fromUtf8(c.content);
        content.replace(QLatin1String("\"A\""), QStringLiteral("\"%1\"").arg(rows[0].id));
        content.replace(QLatin1String("\"B\""), QStringLiteral("\"%1\"").arg(rows[1].id));
        service.script("POST", scorePath,
                       FakePondrelService::data(QJsonObject{{"content", parsed(content)}}));

        EXPECT_EQ(score(rows), c.outcome);
        EXPECT_EQ(store.promptScores(rows[0].id), c.scoresOfA);
        if (c.dimensionOfA) {
            EXPECT_EQ(store.topDimensionInfo(rows[0].id),
                      (Database::TopDimensionInfo{*c.dimensionOfA, c.rationaleOfA}));
        }
        if (c.outcome.startsWith("upstream: model")) {
            EXPECT_EQ(lastError, AnalyzerError::Kind::upstream);
            EXPECT_TRUE(kindOf(lastUnderlying).startsWith("analyzer model returned unparseable JSON: "));
        }
    }

    // A reply without content is the client's decode failure, passed on wrapped.
    const QList<Database::PromptRow> rows = prompts(1);
    service.script("POST", scorePath, FakePondrelService::data(QJsonObject{{"text", "hi"}}));
    EXPECT_EQ(score(rows), "upstream: decode error: missing content");
    EXPECT_FALSE(store.promptScores(rows[0].id));
    EXPECT_TRUE(quarantined().isEmpty());
}

TEST_F(BatchScoring, AReservedInstallStopsTheBatchBeforeAnythingIsSent) {
    ScoringActivity::setUptimeSource([] { return 1000.0; });
    ASSERT_TRUE(ScoringActivity::reserveInstallIfIdle());
    const QList<Database::PromptRow> rows = prompts(3);

    EXPECT_EQ(score(rows), "upstream: cancelled");
    EXPECT_EQ(kindOf(lastUnderlying), "cancellation");
    EXPECT_TRUE(service.calls("POST", scorePath).empty());
    EXPECT_EQ(ScoringActivity::count(), 0);
    EXPECT_EQ(scoredCount(), 0);

    // Once the reservation is over, the same prompts go through, counted twice while in flight:
    // once by the chunk and once by the client.
    ScoringActivity::clearInstallReservation();
    std::atomic<int> countDuringRequest{-1};
    service.script("POST", scorePath, [&](const Request& request) {
        countDuringRequest = ScoringActivity::count();
        return answerEveryPrompt(request);
    });
    EXPECT_EQ(score(rows), "ok 3");
    EXPECT_EQ(countDuringRequest, 2);
    EXPECT_EQ(ScoringActivity::count(), 0);
}

TEST_F(BatchScoring, AHistoryUploadIsRequestedOnTheMainThreadForEachChunkThatStoredScores) {
    EXPECT_EQ(score(prompts(45)), "ok 45");
    deliverMainThreadWork();
    EXPECT_EQ(syncUps, 3);
    EXPECT_EQ(syncUpsOffMain, 0);

    // Nothing stored, no upload: every prompt quarantined, or an answer naming no sent prompt.
    syncUps = 0;
    service.script("POST", scorePath, FakePondrelService::message(422, "bad"));
    EXPECT_EQ(score(prompts(3)), "ok 0");
    service.script(
        "POST", scorePath,
        FakePondrelService::data(
            parsed(R"({"content":{"prompts":[{"localId":"x","dimension":"quantitative","scores":{}}]}})")));
    EXPECT_EQ(score(prompts(2)),
              "upstream: model returned unparseable JSON: score batch had no usable prompt scores");
    deliverMainThreadWork();
    EXPECT_EQ(syncUps, 0);

    // Without hand-offs given or installed, scoring simply does not ask.
    service.script("POST", scorePath, [this](const Request& request) { return answerEveryPrompt(request); });
    Analyzer::ScoringServices bare{&store, &client, {}};
    const QList<Database::PromptRow> rows = prompts(2);
    EXPECT_EQ(BlockingTask::run([&] { return Analyzer::scoreBatch(rows, bare); }), 2);

    // An installed hand-off is used when none is given.
    std::atomic<int> installed{0};
    Analyzer::installHistoryHandOffs({[&installed] { ++installed; }, {}, {}});
    EXPECT_EQ(BlockingTask::run([&] { return Analyzer::scoreBatch(prompts(1), bare); }), 1);
    deliverMainThreadWork();
    Analyzer::installHistoryHandOffs({});
    EXPECT_EQ(installed, 1);
}

TEST_F(BatchScoring, TheActivePracticeDecidesTheMeasureSent) {
    struct Case {
        std::optional<QVariant> stored;
        const char* measure;
    };
    const std::vector<Case> cases{
        {std::nullopt, "information_management"},
        {QString("verifyBeforeAct"), "information_management"},
        {QString("clarifyingOpening"), "task_management"},
        {QString("quantitativePressure"), "quantitative"},
        {QString("breadthFirst"), "breadth_of_approach"},
        {QString("informationGathering"), "information_management"},
        {QString("BreadthFirst"), "information_management"},
        {QString("breadth_first"), "information_management"},
        {QVariant(3), "information_management"},
    };
    const QString key = QStringLiteral("activePracticeStreak");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored ? c.stored->toString().toStdString() : "absent");
        if (c.stored)
            UserDefaults::standard().set(key, *c.stored);
        else
            UserDefaults::standard().remove(key);
        EXPECT_EQ(Analyzer::activePracticeDimension(), c.measure);
    }

    UserDefaults::standard().set(key, QStringLiteral("breadthFirst"));
    service.clearCalls();
    ASSERT_EQ(score(prompts(1)), "ok 1");
    EXPECT_EQ(service.calls("POST", scorePath).at(0).json().object().value("activePracticeDimension"),
              "breadth_of_approach");
}

// The chunk loop alone, over plain numbers.
TEST(ScoringBatchRunner, StopsAtAFailureThatIsNoRejection) {
    QList<int> rows;
    for (int i = 0; i < 45; ++i)
        rows << i;
    std::vector<qsizetype> attempts;
    QList<int> rejected;
    const auto attempt = [&](const QList<int>& chunk) {
        attempts.push_back(chunk.size());
        if (chunk.contains(30) && chunk.size() > 1)
            throw std::runtime_error("rejected");
        if (chunk == QList<int>{30})
            throw std::runtime_error("rejected");
        if (chunk.contains(44))
            throw std::logic_error("fatal");
        return static_cast<int>(chunk.size());
    };
    const auto isRejection = [](const std::exception_ptr& failure) {
        try {
            std::rethrow_exception(failure);
        } catch (const std::runtime_error&) {
            return true;
        } catch (...) {
            return false;
        }
    };
    const auto reject = [&](const int& row, const std::exception_ptr&) { rejected << row; };

    EXPECT_THROW(ScoringBatchRunner::run<int>(rows, attempt, isRejection, reject), std::logic_error);
    // 20, then 20 rejected and resent one by one, then the last chunk fails for good.
    std::vector<qsizetype> expected{20, 20};
    expected.insert(expected.end(), 20, 1);
    expected.push_back(5);
    EXPECT_EQ(attempts, expected);
    EXPECT_EQ(rejected, QList<int>{30});

    attempts.clear();
    EXPECT_EQ(ScoringBatchRunner::run<int>(rows.mid(0, 40), attempt, isRejection, reject), 39);
    EXPECT_EQ(ScoringBatchRunner::run<int>({}, attempt, isRejection, reject), 0);
}

} // namespace
