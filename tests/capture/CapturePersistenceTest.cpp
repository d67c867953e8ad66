#include "capture/CapturePersistence.h"

#include "core/Config.h"
#include "core/Logger.h"
#include "capture/RewriteTracker.h"
#include "transcript/CaptureHealthTelemetry.h"

#include "Platform/foundation/Iso8601.h"
#include "Platform/foundation/MainThread.h"
#include "support/TempRoot.h"

#include <QCoreApplication>
#include <QFile>
#include <QRegularExpression>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>

namespace {

using Counter = CaptureHealthTelemetry::Counter;

Config::Values regexOnly() {
    Config::Values values = Config::Values::compiledDefaults();
    values.privacyScanProvider = Config::PrivacyScanProvider::regexOnly;
    return values;
}

class PersistenceFixture : public ::testing::Test {
public:
    PersistenceFixture() {
        store.open();
        health->start();
    }
    ~PersistenceFixture() override {
        CapturePersistence::waitForPersistsInFlight(std::chrono::seconds(10));
        QCoreApplication::processEvents();
        health->stop();
    }

    CapturePersistence::Services services() {
        CapturePersistence::Services s;
        s.config = config.get();
        s.store = &store;
        s.health = health;
        s.rewriteTracker = &tracker;
        s.markCaptureVerified = [this] {
            marks += 1;
            marksOnMain = marksOnMain && isMainThread();
        };
        s.track = [this](const QString& event, const QVariantMap& properties) {
            std::lock_guard guard(mutex);
            events.emplace_back(event, properties);
        };
        s.scoreAndPulse = [this](const Database::PromptRow& row, bool verified) {
            std::lock_guard guard(mutex);
            scored.emplace_back(row, verified);
        };
        s.now = [this] { return now; };
        return s;
    }
    void persist(CapturePersistence& persistence, const QString& text, std::optional<std::uint64_t> token = 7,
                 bool verified = false) {
        persistence.persistOnBackground(text, QStringLiteral("com.anthropic.claudefordesktop"), context,
                                        token, verified);
    }
    void settle() {
        ASSERT_TRUE(CapturePersistence::waitForPersistsInFlight(std::chrono::seconds(10)));
        QCoreApplication::processEvents();
    }
    QStringList logLines() {
        QFile file(Logger::fileURL());
        QStringList lines;
        if (file.open(QIODevice::ReadOnly))
            for (const QString& line : QString::fromUtf8(file.readAll()).split('\n'))
                if (const qsizetype at = line.indexOf(QStringLiteral("] ")); at >= 0)
                    lines << line.mid(at + 2);
        return lines;
    }
    QList<Database::TodayPromptRow> rows() { return store.rawPromptsSince(QStringLiteral("2000-01-01")); }
    qint64 counted(Counter counter) {
        qint64 total = 0;
        for (const auto& [key, row] : health->rows())
            if (auto it = row.find(counter); it != row.end())
                total += it->second;
        return total;
    }

    TempRoot root;
    std::unique_ptr<Config> config = std::make_unique<Config>(regexOnly());
    Database store{root.path() + QStringLiteral("/capture.db")};
    std::atomic<quint64> generation{7};
    std::shared_ptr<CaptureHealthTelemetry> health = std::make_shared<CaptureHealthTelemetry>(
        [this] {
            return CaptureHealthTelemetry::ConsentState{true, generation.load()};
        },
        [](const QVariantMap&, quint64) {});
    RewriteTracker tracker;
    CaptureHealthContext context{
        CaptureHealthContext::Client::claude, CaptureHealthContext::Site::unknown, {}};
    QDateTime now = QDateTime(QDate(2026, 3, 14), QTime(9, 30, 0, 250), Qt::UTC);
    std::atomic<int> marks{0};
    bool marksOnMain = true;
    std::mutex mutex;
    std::vector<std::pair<QString, QVariantMap>> events;
    std::vector<std::pair<Database::PromptRow, bool>> scored;
};

TEST_F(PersistenceFixture, TwoLettersAreStoredRedactedAndScoredOneLetterIsDroppedSilently) {
    CapturePersistence persistence(services());
    persist(persistence, QStringLiteral("ok"));
    persist(persistence, QStringLiteral("  \n x \n\t "));
    persist(persistence, QStringLiteral("\n mail jane.doe@example.com today  "), 7, true);
    settle();
    const auto stored = rows();
    ASSERT_EQ(stored.size(), 2);
    QStringList texts;
    for (const auto& row : stored)
        texts << row.text;
    texts.sort();
    EXPECT_EQ(texts, (QStringList{"mail jane.doe@example.com today", "ok"}));
    EXPECT_EQ(counted(Counter::persistSuccess), 2);
    EXPECT_EQ(counted(Counter::persistFailure), 0);
    EXPECT_EQ(marks.load(), 2);
    EXPECT_TRUE(marksOnMain);
    ASSERT_EQ(scored.size(), 2u);
    for (const auto& [row, verified] : scored) {
        EXPECT_EQ(row.source, "com.anthropic.claudefordesktop");
        EXPECT_EQ(verified, row.redactedText != "ok");
        EXPECT_FALSE(row.redactedText.contains("jane.doe"));
    }
    const QStringList log = logLines();
    EXPECT_TRUE(log.contains("persisted prompt (2 chars, none) from com.anthropic.claudefordesktop"));
    EXPECT_TRUE(log.contains("persisted prompt (31 chars, none) from com.anthropic.claudefordesktop"));
    EXPECT_EQ(log.filter("persisted prompt (").size(), 2);
    EXPECT_TRUE(log.filter("jane.doe").isEmpty());
    EXPECT_TRUE(events.empty());
}

TEST_F(PersistenceFixture, PlaceholdersAreSkippedWithALogLine) {
    CapturePersistence persistence(services());
    persist(persistence, QStringLiteral("  Message Claude "));
    settle();
    EXPECT_TRUE(rows().isEmpty());
    EXPECT_TRUE(logLines().contains(
        "skipping persist of placeholder-like value from com.anthropic.claudefordesktop"));
    EXPECT_EQ(counted(Counter::persistSuccess), 0);
}

TEST_F(PersistenceFixture, LongPromptsAreCutToFiftyThousandCharacters) {
    CapturePersistence persistence(services());
    // Grapheme clusters, not code units: each "e" + combining acute is one character.
    const QString letter = QStringLiteral("e\u0301");
    persist(persistence, letter.repeated(50001));
    persist(persistence, QStringLiteral("a").repeated(50000));
    settle();
    QList<qsizetype> lengths;
    for (const auto& row : rows())
        lengths << row.text.size();
    std::sort(lengths.begin(), lengths.end());
    EXPECT_EQ(lengths, (QList<qsizetype>{50000, 100000}));
    const QStringList log = logLines();
    EXPECT_EQ(log.filter("prompt exceeds").size(), 1);
    EXPECT_TRUE(log.contains(QStringLiteral(
        "prompt exceeds 50000 chars — truncating (50001 -> 50000) from com.anthropic.claudefordesktop")));
    EXPECT_TRUE(log.contains("persisted prompt (50000 chars, none) from com.anthropic.claudefordesktop"));
}

TEST_F(PersistenceFixture, AnAcceptedRewriteIsStoredAsHotkeyRewriteAndNeverScored) {
    tracker.recordAccepted(QStringLiteral("Summarise the thread in three bullets"),
                           QStringLiteral("task_management"));
    CapturePersistence persistence(services());
    persist(persistence, QStringLiteral("Summarise the thread in three bullets\n"));
    settle();
    ASSERT_EQ(rows().size(), 1);
    EXPECT_TRUE(store.allRealUnassistedPrompts().isEmpty()); // not of kind "none"
    EXPECT_TRUE(scored.empty());
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].first, "rewrite_sent");
    EXPECT_EQ(events[0].second, (QVariantMap{{"measure", "task_management"}}));
    EXPECT_TRUE(logLines().contains(
        "persisted prompt (37 chars, hotkey_rewrite) from com.anthropic.claudefordesktop"));
    EXPECT_EQ(marks.load(), 1);
}

TEST_F(PersistenceFixture, FailClosedOnADegradedScanStoresAndCountsNothing) {
    // Linux has no on-device model: every "apple_foundation" scan is degraded.
    Config::Values values = regexOnly();
    values.privacyScanProvider = Config::PrivacyScanProvider::appleFoundation;
    values.privacyScanFailClosed = true;
    config = std::make_unique<Config>(values);
    CapturePersistence persistence(services());
    persist(persistence, QStringLiteral("a prompt with some words"));
    settle();
    EXPECT_TRUE(rows().isEmpty());
    EXPECT_EQ(counted(Counter::persistSuccess) + counted(Counter::persistFailure), 0);
    EXPECT_TRUE(scored.empty());
    EXPECT_EQ(marks.load(), 0);
    const QStringList log = logLines();
    EXPECT_TRUE(
        log.contains("privacy scan REDACTION_DEGRADED per-prompt: bundleID=com.anthropic.claudefordesktop "
                     "chars=24 failClosed=true [redaction_degraded]"));
    EXPECT_TRUE(log.contains("privacy scan fail-closed: skipping persist for prompt from "
                             "com.anthropic.claudefordesktop due to model-scan degradation"));
    EXPECT_TRUE(log.filter("persisted prompt (").isEmpty());

    // Without fail-closed the rule-cleaned text is stored.
    values.privacyScanFailClosed = false;
    config = std::make_unique<Config>(values);
    CapturePersistence open(services());
    persist(open, QStringLiteral("a prompt with some words"));
    settle();
    EXPECT_EQ(rows().size(), 1);
    EXPECT_TRUE(
        logLines().contains("privacy scan REDACTION_DEGRADED per-prompt: bundleID="
                            "com.anthropic.claudefordesktop chars=24 failClosed=false [redaction_degraded]"));
}

TEST_F(PersistenceFixture, OnlyASendWithTheCurrentTokenIsCounted) {
    CapturePersistence persistence(services());
    persist(persistence, QStringLiteral("no token here"), std::nullopt);
    persist(persistence, QStringLiteral("an older consent"), 6);
    settle();
    EXPECT_EQ(rows().size(), 2);
    EXPECT_EQ(counted(Counter::persistSuccess), 0);
    // A consent change between detection and storage drops the count, not the prompt.
    persist(persistence, QStringLiteral("detected under seven"), 7);
    generation = 8;
    settle();
    EXPECT_EQ(rows().size(), 3);
    EXPECT_EQ(counted(Counter::persistSuccess), 0);
}

TEST_F(PersistenceFixture, TheStampIsTheHandOverNotTheInsert) {
    // A redactor that takes its time: the clock moves on meanwhile.
    CapturePersistence::Services s = services();
    std::atomic<bool> release{false};
    s.makeScanner = [&release] {
        while (!release.load())
            QThread::msleep(1);
        return CompositePrivacyScanner{};
    };
    CapturePersistence persistence(s);
    const QDateTime handedOver = now;
    persist(persistence, QStringLiteral("stamped when handed over"));
    EXPECT_EQ(CapturePersistence::persistsInFlight(), 1);
    EXPECT_FALSE(CapturePersistence::waitForPersistsInFlight(std::chrono::milliseconds(20)));
    now = now.addSecs(3600);
    release = true;
    settle();
    ASSERT_EQ(rows().size(), 1);
    EXPECT_EQ(rows()[0].ts, Iso8601::velmor().string(handedOver));
    ASSERT_EQ(scored.size(), 1u);
    EXPECT_EQ(scored[0].first.ts, rows()[0].ts);
    EXPECT_EQ(scored[0].first.id, rows()[0].id);
    EXPECT_EQ(CapturePersistence::persistsInFlight(), 0);
}

TEST_F(PersistenceFixture, AClosedStoreCountsAFailureAndStopsThere) {
    store.close();
    CapturePersistence persistence(services());
    persist(persistence, QStringLiteral("the store is closed"));
    settle();
    EXPECT_EQ(counted(Counter::persistFailure), 1);
    EXPECT_EQ(counted(Counter::persistSuccess), 0);
    EXPECT_TRUE(scored.empty());
    EXPECT_EQ(marks.load(), 0);
    const QStringList log = logLines();
    EXPECT_EQ(log.filter(QRegularExpression("^insert failed: .+")).size(), 1);
    EXPECT_TRUE(log.filter("persisted prompt (").isEmpty());
}

TEST_F(PersistenceFixture, ConfirmationsAreCountedByReasonAndLoggedByLength) {
    CapturePersistence persistence(services());
    struct Case {
        QString reason;
        Counter counter;
    };
    const CaptureConfirmedSend send{QStringLiteral("twelve chars"), QStringLiteral("X"), context, 7};
    for (const Case& c : std::vector<Case>{{"timeout", Counter::sendConfirmedTimeout},
                                           {"poll-echo", Counter::sendConfirmedEcho},
                                           {"AXValueChanged", Counter::sendConfirmedStable},
                                           {"chatgpt-transcript", Counter::sendConfirmedStable}}) {
        const qint64 before = counted(c.counter);
        persistence.persistConfirmedSend(send, c.reason, c.reason == "chatgpt-transcript");
        EXPECT_EQ(counted(c.counter), before + 1) << c.reason.toStdString();
        EXPECT_TRUE(logLines().contains("send confirmed (" + c.reason + ") in X: 12 chars"))
            << c.reason.toStdString();
    }
    CaptureConfirmedSend stale = send;
    stale.token = 3;
    persistence.persistConfirmedSend(stale, "timeout", false);
    EXPECT_EQ(counted(Counter::sendConfirmedTimeout), 1);
    settle();
    EXPECT_EQ(rows().size(), 5);
    ASSERT_EQ(scored.size(), 5u);
    EXPECT_EQ(std::count_if(scored.begin(), scored.end(), [](const auto& s) { return s.second; }), 1);
}

} // namespace
