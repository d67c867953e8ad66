#include "capture/AXCapture.h"

#include <QDateTime>
#include <QTimeZone>
#include <gtest/gtest.h>

#include <vector>

namespace {

using Identity = AXCapture::NativeComposerIdentity;

const QRectF composerFrame(100, 500, 400, 60); // accessibility coordinates: bottom edge at 560

CaptureComposerCandidate candidate(QRectF frame,
                                   std::optional<QString> identifier = QStringLiteral("composer"),
                                   std::optional<QString> domIdentifier = std::nullopt,
                                   bool parentMatches = false) {
    return CaptureComposerCandidate{std::move(identifier), std::move(domIdentifier), frame, parentMatches};
}

AXElement element(const char* path, pid_t pid = 42) {
    return AXElement(QStringLiteral(":1.7"), QString::fromLatin1(path), pid);
}

} // namespace

TEST(CaptureComposerRecovery, CandidatesMatchWithinEightPoints) {
    const CaptureComposerAnchor byIdentifier{QStringLiteral("composer"), std::nullopt, composerFrame};
    const CaptureComposerAnchor byDom{std::nullopt, QStringLiteral("prompt-textarea"), composerFrame};
    const CaptureComposerAnchor bare{QString(), QString(), composerFrame}; // empty texts count as absent
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        const char* name;
        CaptureComposerAnchor anchor;
        CaptureComposerCandidate candidate;
        bool matches;
    };
    const std::vector<Case> cases{
        {"same frame and identifier", byIdentifier, candidate(composerFrame), true},
        {"8 left and 8 taller", byIdentifier, candidate(QRectF(92, 500, 400, 68)), true},
        {"9 left", byIdentifier, candidate(QRectF(91, 500, 400, 60)), false},
        {"9 wider", byIdentifier, candidate(QRectF(100, 500, 409, 60)), false},
        {"bottom 9 lower", byIdentifier, candidate(QRectF(100, 509, 400, 60)), false},
        {"grown 40 upwards (top and height are free with an identifier)", byIdentifier,
         candidate(QRectF(100, 460, 400, 100)), true},
        {"another identifier", byIdentifier, candidate(composerFrame, QStringLiteral("search")), false},
        {"no identifier", byIdentifier, candidate(composerFrame, std::nullopt), false},
        {"empty identifier", byIdentifier, candidate(composerFrame, QString()), false},
        {"same DOM identifier", byDom,
         candidate(composerFrame, std::nullopt, QStringLiteral("prompt-textarea")), true},
        {"another DOM identifier", byDom, candidate(composerFrame, std::nullopt, QStringLiteral("x")), false},
        {"no identifiers: same frame, same parent", bare,
         candidate(composerFrame, std::nullopt, std::nullopt, true), true},
        {"no identifiers: same frame, another parent", bare,
         candidate(composerFrame, std::nullopt, std::nullopt), false},
        {"no identifiers: top 9 lower, height 9 less", bare,
         candidate(QRectF(100, 509, 400, 51), std::nullopt, std::nullopt, true), false},
        {"no identifiers: top and height within 8", bare,
         candidate(QRectF(100, 508, 400, 52), std::nullopt, std::nullopt, true), true},
        {"candidate with an infinite width", byIdentifier, candidate(QRectF(100, 500, inf, 60)), false},
        {"anchor of zero height",
         CaptureComposerAnchor{QStringLiteral("composer"), std::nullopt, QRectF(100, 500, 400, 0)},
         candidate(QRectF(100, 500, 400, 0)), false},
        {"anchor of negative width",
         CaptureComposerAnchor{QStringLiteral("composer"), std::nullopt, QRectF(100, 500, -4, 60)},
         candidate(QRectF(100, 500, -4, 60)), false},
        {"anchor at an infinite position",
         CaptureComposerAnchor{QStringLiteral("composer"), std::nullopt, QRectF(inf, 500, 400, 60)},
         candidate(QRectF(inf, 500, 400, 60)), false},
    };
    for (const Case& c : cases) {
        const auto index = CaptureComposerRecovery::uniqueCandidateIndex(c.anchor, {c.candidate}, true);
        EXPECT_EQ(index.has_value(), c.matches) << c.name;
    }
}

TEST(CaptureComposerRecovery, OnlyAUniqueMatchOfACompleteSearchCounts) {
    const CaptureComposerAnchor anchor{QStringLiteral("composer"), std::nullopt, composerFrame};
    std::vector<CaptureComposerCandidate> ten;
    for (int i = 0; i < 10; ++i)
        ten.push_back(candidate(QRectF(100, 100 + 30 * i, 400, 20), QStringLiteral("row")));
    ten[6] = candidate(QRectF(104, 498, 396, 62));
    EXPECT_EQ(CaptureComposerRecovery::uniqueCandidateIndex(anchor, ten, true), std::size_t{6});
    EXPECT_EQ(CaptureComposerRecovery::uniqueCandidateIndex(anchor, ten, false), std::nullopt);

    ten[2] = candidate(composerFrame);
    EXPECT_EQ(CaptureComposerRecovery::uniqueCandidateIndex(anchor, ten, true), std::nullopt); // two matches
    EXPECT_EQ(CaptureComposerRecovery::uniqueCandidateIndex(anchor, {}, true), std::nullopt);
}

TEST(CaptureComposerIdentity, SameLogicalComposer) {
    const AXElement window = element("/window/1");
    const AXElement parent = element("/window/1/group");
    const CaptureComposerAnchor anchor{QStringLiteral("composer"), std::nullopt, composerFrame};
    const CaptureComposerAnchor bareAnchor{std::nullopt, std::nullopt, composerFrame};
    const Identity stored{
        QStringLiteral("com.openai.chat"), 42, element("/composer/1"), window, parent, anchor};
    const auto with = [&](auto change) {
        Identity copy = stored;
        change(copy);
        return copy;
    };
    struct Case {
        const char* name;
        Identity a;
        Identity b;
        bool same;
    };
    const std::vector<Case> cases{
        {"the same element in the same window, anchors apart", stored,
         with([](Identity& i) { i.anchor->frame.translate(300, 0); }), true},
        {"equal elements without windows", with([](Identity& i) { i.window.reset(); }),
         with([](Identity& i) { i.window.reset(); }), false},
        {"one window missing", stored, with([](Identity& i) { i.window.reset(); }), false},
        {"another window", stored, with([&](Identity& i) { i.window = element("/window/2"); }), false},
        {"another process", stored, with([](Identity& i) { i.pid = 43; }), false},
        {"another app", stored, with([](Identity& i) { i.bundleID = QStringLiteral("com.openai.codex"); }),
         false},
        {"a rebuilt element with the anchor moved 8", stored, with([&](Identity& i) {
             i.element = element("/composer/2");
             i.anchor->frame = QRectF(92, 500, 400, 68);
         }),
         true},
        {"a rebuilt element with the anchor moved 9", stored, with([&](Identity& i) {
             i.element = element("/composer/2");
             i.anchor->frame = QRectF(91, 500, 400, 60);
         }),
         false},
        {"a rebuilt element without anchor", stored, with([&](Identity& i) {
             i.element = element("/composer/2");
             i.anchor.reset();
         }),
         false},
        {"no identifiers, same parent", with([&](Identity& i) { i.anchor = bareAnchor; }),
         with([&](Identity& i) {
             i.element = element("/composer/2");
             i.anchor = bareAnchor;
         }),
         true},
        {"no identifiers, parent unknown", with([&](Identity& i) { i.anchor = bareAnchor; }),
         with([&](Identity& i) {
             i.element = element("/composer/2");
             i.anchor = bareAnchor;
             i.parent.reset();
         }),
         false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(AXCapture::sameLogicalComposer(c.a, c.b), c.same) << c.name;
}

TEST(CaptureFocusGrace, RetainsTheSameAppAndProcessForTwoSeconds) {
    const QDateTime t0(QDate(2026, 5, 4), QTime(12, 0), Qt::UTC);
    const QString chat = QStringLiteral("com.openai.chat");
    CaptureFocusGrace grace;
    EXPECT_EQ(grace.duration, 2.0);
    EXPECT_FALSE(grace.shouldRetain(chat, 42, t0)); // reset: names no app
    EXPECT_FALSE(grace.allowsObservation(chat, 42, t0));

    grace.bundleID = chat;
    grace.pid = 42;
    EXPECT_TRUE(grace.allowsObservation(chat, 42, t0));
    EXPECT_FALSE(grace.deadline) << "allowsObservation never starts the deadline";
    EXPECT_FALSE(grace.shouldRetain(chat, 43, t0)) << "another process of the same app";
    EXPECT_FALSE(grace.shouldRetain(QStringLiteral("com.openai.codex"), 42, t0));
    EXPECT_FALSE(grace.deadline);
    EXPECT_FALSE(grace.allowsObservation(chat, 43, t0));

    EXPECT_TRUE(grace.shouldRetain(chat, 42, t0));
    EXPECT_EQ(grace.deadline, t0.addSecs(2));
    struct Case {
        int ms;
        bool retained;
    };
    for (const Case c : {Case{1900, true}, Case{1999, true}, Case{2000, false}, Case{2500, false}}) {
        const QDateTime now = t0.addMSecs(c.ms);
        EXPECT_EQ(grace.allowsObservation(chat, 42, now), c.retained) << c.ms;
        EXPECT_EQ(grace.shouldRetain(chat, 42, now), c.retained) << c.ms;
        EXPECT_EQ(grace.deadline, t0.addSecs(2)) << "the deadline is set once";
    }
}
