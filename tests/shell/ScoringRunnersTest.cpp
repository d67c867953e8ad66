#include "Platform/foundation/Iso8601.h"
#include "Platform/foundation/UserDefaults.h"
#include "shell/PondrelLlmSmokeRunner.h"
#include "shell/RescoreAllHistoryRunner.h"
#include "support/PondrelProcess.h"
#include "support/PrivateSessionBus.h"
#include "support/ScoringServiceFixture.h"

#include <QTemporaryDir>
#include <QThread>
#include <future>
#include <gtest/gtest.h>

namespace {

using Request = FakePondrelService::Request;

// A stream the runner writes to, read back as text.
class CapturedStream {
public:
    CapturedStream() : file_(std::tmpfile()) {}
    ~CapturedStream() { std::fclose(file_); }
    CapturedStream(const CapturedStream&) = delete;
    CapturedStream& operator=(const CapturedStream&) = delete;

    std::FILE* get() const { return file_; }
    QString text() const {
        std::fflush(file_);
        std::rewind(file_);
        QByteArray bytes;
        char buffer[4096];
        while (const std::size_t n = std::fread(buffer, 1, sizeof buffer, file_))
            bytes.append(buffer, static_cast<qsizetype>(n));
        return QString::fromUtf8(bytes);
    }

private:
    std::FILE* file_;
};

class ScoringRunners : public ScoringServiceFixture {};

TEST_F(ScoringRunners, RescoreRunnerOpensTheStoreRescoresAndPrintsItsCount) {
    // Two scored prompts of an older answer and two never scored.
    const QList<Database::PromptRow> rows = prompts(4);
    ASSERT_TRUE(store.setTopDimension(rows[0].id, "quantitative", "old", std::nullopt));
    ASSERT_TRUE(store.setTopDimension(rows[1].id, "breadth_of_approach", std::nullopt, std::nullopt));
    store.close(); // the runner opens it

    // The upload hops to the main thread and waits there: it finishes only because the runner keeps
    // the main thread's event loop turning.
    Analyzer::ScoringServices s = services();
    auto pushedOnMain = std::make_shared<std::atomic<bool>>(false);
    s.history.pushAll = [pushedOnMain] {
        auto reached = std::make_shared<std::promise<void>>();
        runOnMain([pushedOnMain, reached] {
            *pushedOnMain = isMainThread();
            reached->set_value();
        });
        // Bounded, so a runner that stops turning the loop fails here instead of hanging.
        reached->get_future().wait_for(std::chrono::seconds(10));
    };
    CapturedStream out;
    const qsizetype logOffset = StoreFixtures::logSize();

    EXPECT_EQ(RescoreAllHistoryRunner::runWith(s, out.get(), stderr), 0);
    EXPECT_EQ(out.text(), "rescore-all-history: re-scored 4/4 prompts\n");
    EXPECT_TRUE(*pushedOnMain);
    EXPECT_EQ(syncUps, 1) << "the upload request queued for the main thread ran before the runner returned";
    ASSERT_TRUE(store.isOpen());
    for (const Database::PromptRow& row : rows)
        EXPECT_EQ(store.topDimension(row.id), "task_management");
    const QString log = StoreFixtures::logSince(logOffset);
    EXPECT_TRUE(log.contains("rescore: 4 real prompts to re-score\n")) << log.toStdString();
    EXPECT_TRUE(log.contains("rescore: 4/4\n"));
    EXPECT_TRUE(log.contains("rescore: done (4/4 re-scored)\n"));
}

TEST_F(ScoringRunners, RescoreRunnerReportsWhatItManagedWhenTheServiceFails) {
    prompts(3);
    service.script("POST", scorePath, FakePondrelService::message(503, "down"));
    CapturedStream out;
    EXPECT_EQ(RescoreAllHistoryRunner::runWith(services(), out.get(), stderr), 0);
    EXPECT_EQ(out.text(), "rescore-all-history: re-scored 0/3 prompts\n");
    EXPECT_EQ(pushAlls, 1);
}

TEST_F(ScoringRunners, RescoreRunnerWithAStoreThatCannotOpenSaysWhyAndFails) {
    prompts(2);
    // A store whose folder is a plain file cannot be created or opened.
    QTemporaryDir dir;
    StoreFixtures::writeFile(dir.filePath("folder"), "not a folder");
    Database unopenable(dir.filePath("folder/data.db"));
    Analyzer::ScoringServices s = services();
    s.store = &unopenable;
    CapturedStream out;
    CapturedStream err;
    EXPECT_EQ(RescoreAllHistoryRunner::runWith(s, out.get(), err.get()), 1);
    EXPECT_EQ(out.text(), "") << "no count, which would read like an empty history";
    EXPECT_TRUE(err.text().startsWith("rescore-all-history failed: the history store could not be opened: "))
        << err.text().toStdString();
    EXPECT_TRUE(err.text().endsWith("\n"));
    EXPECT_EQ(service.callCount("POST", scorePath), 0u) << "nothing is sent";
    EXPECT_EQ(pushAlls, 0);
}

struct Smoke {
    const char* name;
    QStringList arguments;
    QString text;
    bool rewrite;
};

TEST_F(ScoringRunners, SmokeRunnerPrintsBothAnswersAsSortedJson) {
    const QJsonObject content{{"prompts", QJsonArray{item("desktop-smoke-1")}}};
    service.script("POST", scorePath, FakePondrelService::data(QJsonObject{{"content", content}}));
    service.script(
        "POST", rewritePath,
        FakePondrelService::data(QJsonObject{
            {"result", QJsonObject{{"rewritten", "a better draft"}, {"whyThisLens", "because"}}}}));
    Config::shared().setCoachingVoice(CoachingVoice::direct);
    // The active practice does not change what the smoke test sends.
    UserDefaults::standard().set(QStringLiteral("activePracticeStreak"), QStringLiteral("breadthFirst"));

    const std::vector<Smoke> cases{
        {"the default sentence",
         {"Pondrel", "--pondrel-llm-smoke"},
         PondrelLlmSmokeRunner::defaultText,
         false},
        {"a text and a rewrite",
         {"Pondrel", "--rewrite", "--pondrel-llm-smoke", "check the totals"},
         "check the totals",
         true},
        {"the switch directly followed by --rewrite",
         {"Pondrel", "--pondrel-llm-smoke", "--rewrite"},
         "--rewrite",
         true},
    };
    for (const Smoke& c : cases) {
        SCOPED_TRACE(c.name);
        service.clearCalls();
        CapturedStream out, err;
        const QString today = Analyzer::todayISODate();

        EXPECT_EQ(PondrelLlmSmokeRunner::runWith(c.arguments, client, out.get(), err.get()), 0);
        EXPECT_EQ(err.text(), "");

        const auto scored = service.calls("POST", scorePath);
        ASSERT_EQ(scored.size(), 1u);
        QJsonObject body = scored[0].json().object();
        QJsonObject sent = body.value("prompts").toArray().at(0).toObject();
        EXPECT_TRUE(Iso8601::velmor().date(sent.take("ts").toString()))
            << "the current instant, with milliseconds";
        body.insert("prompts", QJsonArray{sent});
        EXPECT_EQ(body, (QJsonObject{{"operation", "batch"},
                                     {"surface", "desktop"},
                                     {"isoDate", today},
                                     {"activePracticeDimension", "information_management"},
                                     {"prompts", QJsonArray{QJsonObject{{"localId", "desktop-smoke-1"},
                                                                        {"source", "desktop-smoke"},
                                                                        {"text", c.text}}}}}));

        QJsonObject expected{{"score", QJsonObject{{"content", content}}}};
        const auto rewritten = service.calls("POST", rewritePath);
        if (c.rewrite) {
            ASSERT_EQ(rewritten.size(), 1u);
            EXPECT_EQ(rewritten[0].json().object(), (QJsonObject{{"isoDate", today},
                                                                 {"text", c.text},
                                                                 {"measure", "information_management"},
                                                                 {"voice", "direct"}}));
            expected.insert("rewrite",
                            QJsonObject{{"rewritten", "a better draft"}, {"whyThisLens", "because"}});
        } else {
            EXPECT_TRUE(rewritten.empty());
        }
        const QString printed = out.text();
        EXPECT_EQ(QJsonDocument::fromJson(printed.toUtf8()).object(), expected) << printed.toStdString();
        EXPECT_TRUE(printed.startsWith("{\n") && printed.endsWith("}\n")) << "pretty-printed, one line feed";
        if (c.rewrite) {
            EXPECT_LT(printed.indexOf("\"rewrite\""), printed.indexOf("\"score\"")) << "keys sorted";
        }
    }
}

TEST_F(ScoringRunners, SmokeRunnerFailures) {
    struct Case {
        const char* name;
        QStringList arguments;
        std::function<void()> setUp;
        int status;
        QString err;
    };
    const std::vector<Case> cases{
        {"no switch", {"Pondrel", "--rewrite"}, [] {}, 2, "missing --pondrel-llm-smoke\n"},
        {"the service fails",
         {"Pondrel", "--pondrel-llm-smoke"},
         [this] { service.script("POST", scorePath, FakePondrelService::message(500, "down")); },
         1,
         "pondrel llm smoke failed: http 500\n"},
        {"the rewrite fails after the score",
         {"Pondrel", "--pondrel-llm-smoke", "x", "--rewrite"},
         [this] {
             service.script("POST", scorePath,
                            FakePondrelService::data(QJsonObject{{"content", QJsonObject{}}}));
             service.script("POST", rewritePath, FakePondrelService::data(QJsonObject{{"result", 3}}));
         },
         1,
         "pondrel llm smoke failed: decode error: missing rewrite result\n"},
        {"signed out",
         {"Pondrel", "--pondrel-llm-smoke"},
         [this] { manager.signOutLocal(); },
         1,
         "pondrel llm smoke failed: not signed in\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.setUp();
        CapturedStream out, err;
        EXPECT_EQ(PondrelLlmSmokeRunner::runWith(c.arguments, client, out.get(), err.get()), c.status);
        EXPECT_EQ(err.text(), c.err);
        EXPECT_EQ(out.text(), "") << "nothing printed when anything failed";
    }
}

// The switches as separate processes: without a signed-in account or any stored prompt.

TEST(ScoringRunnerProcesses, SmokeWithoutAnAccountFailsWithStatusOne) {
    QTemporaryDir home;
    // On a session bus of its own: a signed-in program of another test shares the suite's keyring.
    PrivateSessionBus bus;
    ASSERT_TRUE(bus.isRunning());
    const PondrelRun run = runPondrel({"--pondrel-llm-smoke", "hello", "--rewrite"}, home.path(),
                                      [&](QProcessEnvironment& env) {
                                          env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), bus.address());
                                      });
    EXPECT_EQ(run.exitCode, 1) << run.err.toStdString();
    EXPECT_TRUE(run.out.isEmpty());
    EXPECT_TRUE(run.err.endsWith("pondrel llm smoke failed: not signed in\n")) << run.err.toStdString();
}

TEST(ScoringRunnerProcesses, RescoreOfAnEmptyHistoryPrintsItsCountAndProgress) {
    QTemporaryDir home;
    const PondrelRun run = runPondrel({"--rescore-all-history"}, home.path());
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_EQ(run.out, "rescore-all-history: re-scored 0/0 prompts\n");
    // The log's lines reach standard error as they happen.
    EXPECT_TRUE(run.err.contains("rescore: 0 real prompts to re-score\n")) << run.err.toStdString();
    EXPECT_TRUE(run.err.contains("rescore: done (0/0 re-scored)\n"));
}

TEST(ScoringRunnerProcesses, RescoreWithAStoreThatCannotOpenSaysWhyAndExitsOne) {
    QTemporaryDir home;
    StoreFixtures::writeFile(home.filePath(".velmor-coach"), "a file where the data folder belongs");
    const PondrelRun run = runPondrel({"--rescore-all-history"}, home.path());
    EXPECT_EQ(run.exitCode, 1) << run.err.toStdString();
    EXPECT_EQ(run.out, "");
    EXPECT_TRUE(run.err.contains("rescore-all-history failed: the history store could not be opened: "))
        << run.err.toStdString();
}

} // namespace
