#include "support/QtPrinting.h"
#include "transcript/CaptureHealthTelemetry.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using Counter = CaptureHealthTelemetry::Counter;
using Client = CaptureHealthContext::Client;
using Site = CaptureHealthContext::Site;

namespace {

struct Summary {
    QVariantMap properties;
    quint64 generation;
};

// Consent, clock and sink a test moves by hand.
class CaptureHealthTelemetryTest : public ::testing::Test {
public:
    std::shared_ptr<CaptureHealthTelemetry> make() {
        return std::make_shared<CaptureHealthTelemetry>(
            [this] {
                std::lock_guard guard(mutex);
                return consent;
            },
            [this] {
                std::lock_guard guard(mutex);
                return clock;
            },
            [this](const QVariantMap& properties, quint64 generation) {
                std::lock_guard guard(mutex);
                summaries.push_back({properties, generation});
            });
    }
    void advance(double seconds) {
        std::lock_guard guard(mutex);
        clock = clock.addMSecs(qint64(seconds * 1000));
    }
    void setConsent(bool granted, quint64 generation) {
        std::lock_guard guard(mutex);
        consent = {granted, generation};
    }
    std::vector<Summary> take() {
        std::lock_guard guard(mutex);
        return std::exchange(summaries, {});
    }
    static const Summary* find(const std::vector<Summary>& list, const QString& client, const QString& site) {
        for (const Summary& s : list)
            if (s.properties.value("client") == client && s.properties.value("site") == site)
                return &s;
        return nullptr;
    }

    std::mutex mutex;
    CaptureHealthTelemetry::ConsentState consent{true, 7};
    QDateTime clock = QDateTime(QDate(2026, 3, 2), QTime(9, 0), Qt::UTC);
    std::vector<Summary> summaries;

    const CaptureHealthContext chromeClaude{Client::chrome, Site::claude, QStringLiteral("131.0.1")};
    const CaptureHealthContext desktopApp{Client::chatgpt, Site::unknown};
};

} // namespace

TEST_F(CaptureHealthTelemetryTest, AnIdleWindowSendsOneSummaryOfZeros) {
    auto telemetry = make();
    telemetry->start();
    advance(300.4);
    telemetry->flush();
    const auto sent = take();
    ASSERT_EQ(sent.size(), 1u);
    const QVariantMap& p = sent[0].properties;
    EXPECT_EQ(sent[0].generation, 7u);
    EXPECT_EQ(p.value("client").toString(), QStringLiteral("unknown"));
    EXPECT_EQ(p.value("site").toString(), QStringLiteral("unknown"));
    EXPECT_EQ(p.value("window_seconds").toLongLong(), 300);
    EXPECT_FALSE(p.contains("target_app_version"));
    EXPECT_EQ(p.size(), 3 + 19);
    for (Counter counter : CaptureHealthTelemetry::allCounters())
        EXPECT_EQ(p.value(CaptureHealthTelemetry::toString(counter)).toLongLong(), 0)
            << CaptureHealthTelemetry::toString(counter).toStdString();
}

TEST_F(CaptureHealthTelemetryTest, CountsPerContextThenZerosForEveryContextSeen) {
    auto telemetry = make();
    telemetry->start();
    telemetry->increment(Counter::clientObserved, chromeClaude);
    telemetry->increment(Counter::clientObserved, chromeClaude);
    telemetry->increment(Counter::composerObserved, desktopApp);
    advance(60);
    telemetry->flush();
    auto sent = take();
    ASSERT_EQ(sent.size(), 2u);
    const Summary* chrome = find(sent, "chrome", "claude");
    ASSERT_TRUE(chrome);
    EXPECT_EQ(chrome->properties.value("client_observed").toLongLong(), 2);
    EXPECT_EQ(chrome->properties.value("target_app_version").toString(), QStringLiteral("131.0.1"));
    EXPECT_EQ(chrome->properties.value("window_seconds").toLongLong(), 60);
    const Summary* app = find(sent, "chatgpt", "unknown");
    ASSERT_TRUE(app);
    EXPECT_EQ(app->properties.value("composer_observed").toLongLong(), 1);
    EXPECT_EQ(app->properties.value("client_observed").toLongLong(), 0);

    // The next, idle window reports the same two rows with zeros, no unknown row.
    advance(300);
    telemetry->flush();
    sent = take();
    ASSERT_EQ(sent.size(), 2u);
    for (const Summary& s : sent) {
        EXPECT_EQ(s.properties.value("client_observed").toLongLong(), 0);
        EXPECT_EQ(s.properties.value("composer_observed").toLongLong(), 0);
        EXPECT_EQ(s.properties.value("window_seconds").toLongLong(), 300);
    }
    EXPECT_FALSE(find(sent, "unknown", "unknown"));
}

TEST_F(CaptureHealthTelemetryTest, WithoutConsentNothingIsCountedOrSent) {
    auto telemetry = make();
    setConsent(false, 8);
    telemetry->start();
    telemetry->increment(Counter::clientObserved, chromeClaude);
    EXPECT_EQ(telemetry->currentToken(), std::nullopt);
    advance(300);
    telemetry->flush();
    EXPECT_TRUE(take().empty());
    EXPECT_TRUE(telemetry->rows().empty());

    // Consent returns with a new generation: the window starts at the first call that notices it.
    advance(100);
    setConsent(true, 9);
    telemetry->increment(Counter::clientObserved, chromeClaude);
    EXPECT_EQ(telemetry->currentToken(), 9u);
    advance(40);
    telemetry->flush();
    const auto sent = take();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].generation, 9u);
    EXPECT_EQ(sent[0].properties.value("window_seconds").toLongLong(), 40);
    EXPECT_EQ(sent[0].properties.value("client_observed").toLongLong(), 1);
}

TEST_F(CaptureHealthTelemetryTest, ANewGenerationDiscardsTheCountsOfTheOldOne) {
    auto telemetry = make();
    telemetry->start();
    telemetry->increment(Counter::clientObserved, chromeClaude);
    telemetry->observeDraft(true, chromeClaude);
    setConsent(true, 8);
    advance(10);
    telemetry->flush();
    auto sent = take();
    // The flush noticed the change: nothing of generation 7 survives, and the new window is empty.
    EXPECT_TRUE(sent.empty());
    EXPECT_TRUE(telemetry->rows().empty());
    telemetry->focusLost(chromeClaude); // the draft set was discarded too
    advance(10);
    telemetry->flush();
    sent = take();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].generation, 8u);
    EXPECT_EQ(sent[0].properties.value("focus_lost").toLongLong(), 1);
    EXPECT_EQ(sent[0].properties.value("draft_focus_lost").toLongLong(), 0);
}

TEST_F(CaptureHealthTelemetryTest, TokenCountsOnlyUnderTheGenerationItWasTakenIn) {
    struct Row {
        const char* name;
        std::function<std::optional<quint64>(CaptureHealthTelemetry&, CaptureHealthTelemetryTest&)> token;
        qint64 expected;
    };
    const std::vector<Row> rows{
        {"current token",
         [](CaptureHealthTelemetry& t, CaptureHealthTelemetryTest&) { return t.currentToken(); }, 1},
        {"no token",
         [](CaptureHealthTelemetry&, CaptureHealthTelemetryTest&) { return std::optional<quint64>(); }, 0},
        {"older token",
         [](CaptureHealthTelemetry& t, CaptureHealthTelemetryTest& test) {
             const auto token = t.currentToken();
             test.setConsent(true, 8);
             return token;
         },
         0},
        {"token taken while stopped",
         [](CaptureHealthTelemetry& t, CaptureHealthTelemetryTest&) {
             t.stop();
             const auto token = t.currentToken();
             t.start();
             return token;
         },
         0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        setConsent(true, 7);
        auto telemetry = make();
        telemetry->start();
        const std::optional<quint64> token = row.token(*telemetry, *this);
        telemetry->increment(Counter::sendConfirmedEcho, chromeClaude, token);
        telemetry->increment(Counter::persistSuccess, chromeClaude, token);
        const auto rowsNow = telemetry->rows();
        const auto found = rowsNow.find(chromeClaude);
        const qint64 echo = found == rowsNow.end() || !found->second.count(Counter::sendConfirmedEcho)
                                ? 0
                                : found->second.at(Counter::sendConfirmedEcho);
        EXPECT_EQ(echo, row.expected);
        telemetry->stop();
        take();
    }
}

TEST_F(CaptureHealthTelemetryTest, DraftsAndFocusLosses) {
    auto telemetry = make();
    telemetry->start();
    telemetry->observeDraft(true, chromeClaude);
    telemetry->observeDraft(true, chromeClaude);
    telemetry->focusLost(chromeClaude);
    telemetry->focusLost(chromeClaude);
    telemetry->observeDraft(true, desktopApp);
    telemetry->observeDraft(false, desktopApp);
    telemetry->focusLost(desktopApp);
    const auto rows = telemetry->rows();
    const auto chrome = rows.at(chromeClaude);
    EXPECT_EQ(chrome.at(Counter::draftObserved), 1);
    EXPECT_EQ(chrome.at(Counter::focusLost), 2);
    EXPECT_EQ(chrome.at(Counter::draftFocusLost), 1);
    const auto app = rows.at(desktopApp);
    EXPECT_EQ(app.at(Counter::draftObserved), 1);
    EXPECT_EQ(app.at(Counter::focusLost), 1);
    EXPECT_FALSE(app.count(Counter::draftFocusLost));
}

TEST_F(CaptureHealthTelemetryTest, TheSixtyFourthContextFoldsIntoTheUnknownRow) {
    auto telemetry = make();
    telemetry->start();
    auto versioned = [](int i) {
        return CaptureHealthContext(Client::otherSupported, Site::otherSupported, QString::number(i));
    };
    for (int i = 1; i <= 63; ++i)
        telemetry->increment(Counter::clientObserved, versioned(i));
    telemetry->increment(Counter::clientObserved, versioned(64));
    telemetry->increment(Counter::clientObserved, versioned(65));
    telemetry->increment(Counter::composerObserved, versioned(1)); // a known row keeps counting
    const auto rows = telemetry->rows();
    EXPECT_EQ(rows.size(), 64u);
    EXPECT_FALSE(rows.count(versioned(64)));
    EXPECT_EQ(rows.at(CaptureHealthContext::unknownContext()).at(Counter::clientObserved), 2);
    EXPECT_EQ(rows.at(versioned(63)).at(Counter::clientObserved), 1);
    EXPECT_EQ(rows.at(versioned(1)).at(Counter::composerObserved), 1);
    advance(1);
    telemetry->flush();
    EXPECT_EQ(take().size(), 64u);
}

TEST_F(CaptureHealthTelemetryTest, WindowLengthsAndAClockSetBack) {
    auto telemetry = make();
    telemetry->start();
    telemetry->increment(Counter::clientObserved, chromeClaude);
    advance(-30);
    telemetry->flush(); // the clock moved back: nothing is sent, the counts stay
    EXPECT_TRUE(take().empty());
    advance(30);
    telemetry->flush(); // zero length: still nothing
    EXPECT_TRUE(take().empty());
    advance(2 * 86'400);
    telemetry->flush();
    const auto sent = take();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].properties.value("window_seconds").toLongLong(), 86'400);
    EXPECT_EQ(sent[0].properties.value("client_observed").toLongLong(), 1);
}

TEST_F(CaptureHealthTelemetryTest, StopReportsTheLastWindowAndForgetsEverything) {
    auto telemetry = make();
    telemetry->start();
    telemetry->start(); // a second start changes nothing
    advance(2);
    telemetry->stop();
    auto sent = take();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].properties.value("client").toString(), QStringLiteral("unknown"));
    EXPECT_EQ(sent[0].properties.value("window_seconds").toLongLong(), 2);
    EXPECT_FALSE(telemetry->running());
    EXPECT_TRUE(telemetry->rows().empty());
    // Stopped: no counts, no summaries.
    telemetry->increment(Counter::clientObserved, chromeClaude);
    advance(300);
    telemetry->flush();
    EXPECT_TRUE(take().empty());
    EXPECT_TRUE(telemetry->rows().empty());
}

TEST_F(CaptureHealthTelemetryTest, TheTimerFlushesOnItsOwnThreadAndLetsTheTelemetryGo) {
    std::atomic<int> flushes{0};
    std::atomic<bool> onOtherThread{true};
    const auto mainThread = std::this_thread::get_id();
    auto telemetry = std::make_shared<CaptureHealthTelemetry>(
        [] {
            return CaptureHealthTelemetry::ConsentState{true, 1};
        },
        [&] {
            // Every call is a second later, so each firing has a window to report.
            static std::atomic<qint64> seconds{0};
            return QDateTime::fromSecsSinceEpoch(1'700'000'000 + seconds++, Qt::UTC);
        },
        [&](const QVariantMap&, quint64) {
            if (std::this_thread::get_id() == mainThread)
                onOtherThread = false;
            ++flushes;
        },
        std::chrono::milliseconds(20));
    telemetry->start();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (flushes < 3 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_GE(flushes.load(), 3);
    EXPECT_TRUE(onOtherThread.load());
    // The timer does not keep the telemetry alive: releasing it ends the firings.
    std::weak_ptr<CaptureHealthTelemetry> weak = telemetry;
    telemetry.reset();
    // A firing under way may hold it a moment longer.
    const auto released = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    while (!weak.expired() && std::chrono::steady_clock::now() < released)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_TRUE(weak.expired());
    const int after = flushes;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(flushes.load(), after);
}
