#include "capture/RewriteTracker.h"

#include <QCryptographicHash>
#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <vector>

using namespace std::chrono_literals;

namespace {

// A tracker on a clock the test moves.
struct TrackerOnClock {
    RewriteTracker::TimePoint now = RewriteTracker::TimePoint{} + 1000h;
    RewriteTracker tracker{[this] { return now; }};
};

} // namespace

TEST(RewriteTracker, KeyIsSha256OfTheTrimmedUtf8) {
    EXPECT_EQ(RewriteTracker::hash(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    EXPECT_EQ(RewriteTracker::hash("abc"),
              "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    EXPECT_EQ(RewriteTracker::hash(" \n\t abc \r\n"), RewriteTracker::hash("abc"));
    EXPECT_EQ(RewriteTracker::hash("\u00a0\u2003"), RewriteTracker::hash("")); // Unicode spaces trim too
    EXPECT_NE(RewriteTracker::hash("Abc"), RewriteTracker::hash("abc"));
    EXPECT_NE(RewriteTracker::hash("a  bc"), RewriteTracker::hash("a bc"));
    const QString text = QStringLiteral("Résumé ✍️ 東京");
    EXPECT_EQ(
        RewriteTracker::hash(text),
        QString::fromLatin1(QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Sha256).toHex()));
}

TEST(RewriteTracker, BlockAndTagWindowsAreStrict) {
    struct Case {
        std::chrono::milliseconds age;
        bool blocked;
        bool tagged;
    };
    const Case cases[] = {
        {0ms, true, true},        {29'999ms, true, true},    {30'000ms, true, false},
        {119'999ms, true, false}, {120'000ms, false, false}, {600'000ms, false, false},
    };
    for (const Case& c : cases) {
        TrackerOnClock t;
        t.tracker.recordAccepted("Explain the plan step by step", "task_management");
        t.now += c.age;
        EXPECT_EQ(t.tracker.isWithinBlockWindow("Explain the plan step by step"), c.blocked) << c.age.count();
        EXPECT_EQ(t.tracker.measureWithinTagWindow("Explain the plan step by step"),
                  c.tagged ? std::optional<QString>("task_management") : std::nullopt)
            << c.age.count();
    }
}

TEST(RewriteTracker, LookupsTrimButKeepCase) {
    TrackerOnClock t;
    t.tracker.recordAccepted("  Draft the memo\n", "quantitative");
    EXPECT_TRUE(t.tracker.isWithinBlockWindow("Draft the memo"));
    EXPECT_EQ(t.tracker.measureWithinTagWindow("\tDraft the memo  \n\n"), "quantitative");
    EXPECT_FALSE(t.tracker.isWithinBlockWindow("draft the memo"));
    EXPECT_EQ(t.tracker.measureWithinTagWindow("Draft the Memo"), std::nullopt);
    // A match is not used up: a second send of the same text within 30 s is tagged as well.
    t.now += 10s;
    EXPECT_EQ(t.tracker.measureWithinTagWindow("Draft the memo"), "quantitative");
}

TEST(RewriteTracker, RecordingAgainKeepsTheLaterEntry) {
    TrackerOnClock t;
    t.tracker.recordAccepted("same text", "task_management");
    t.now += 100s;
    t.tracker.recordAccepted("same text", "breadth_of_approach");
    t.now += 25s; // 125 s after the first, 25 s after the second
    EXPECT_TRUE(t.tracker.isWithinBlockWindow("same text"));
    EXPECT_EQ(t.tracker.measureWithinTagWindow("same text"), "breadth_of_approach");
}

TEST(RewriteTracker, ClockSetBackNeitherBlocksNorTags) {
    // The production clock is monotonic, so a wall clock set back changes nothing. A clock that
    // still runs backwards (a bad injected one) makes the entry untrusted, never blocked forever.
    TrackerOnClock t;
    t.tracker.recordAccepted("Outline the migration", "information_management");
    t.now -= 3600s;
    EXPECT_FALSE(t.tracker.isWithinBlockWindow("Outline the migration"));
    EXPECT_EQ(t.tracker.measureWithinTagWindow("Outline the migration"), std::nullopt);
    // ...and the next record sweeps it rather than keeping it.
    t.tracker.recordAccepted("another text", "quantitative");
    t.now += 3600s;
    EXPECT_FALSE(t.tracker.isWithinBlockWindow("Outline the migration"));

    // The shared tracker reads the monotonic clock.
    RewriteTracker real;
    real.recordAccepted("Outline the migration", "information_management");
    EXPECT_TRUE(real.isWithinBlockWindow("Outline the migration"));
    EXPECT_EQ(real.measureWithinTagWindow("Outline the migration"), "information_management");
}

TEST(RewriteTracker, ClearAllForgetsEverything) {
    TrackerOnClock t;
    t.tracker.recordAccepted("Compare both vendors", "breadth_of_approach");
    t.tracker.recordAccepted("   ", "quantitative"); // empty once trimmed: a key like any other
    EXPECT_TRUE(t.tracker.isWithinBlockWindow(""));
    t.tracker.clearAll();
    EXPECT_FALSE(t.tracker.isWithinBlockWindow("Compare both vendors"));
    EXPECT_EQ(t.tracker.measureWithinTagWindow("Compare both vendors"), std::nullopt);
    EXPECT_FALSE(t.tracker.isWithinBlockWindow(""));
}

TEST(RewriteTracker, CallersOnManyThreads) {
    RewriteTracker tracker;
    std::vector<std::thread> threads;
    for (int i = 0; i < 8; ++i)
        threads.emplace_back([&tracker, i] {
            for (int j = 0; j < 50; ++j) {
                const QString text = QStringLiteral("text %1 %2").arg(i).arg(j);
                tracker.recordAccepted(text, "quantitative");
                EXPECT_EQ(tracker.measureWithinTagWindow(text), "quantitative");
            }
        });
    for (auto& thread : threads)
        thread.join();
    EXPECT_TRUE(tracker.isWithinBlockWindow("text 7 49"));
}
