#include "Platform/accessibility/testing/ScriptedAccessibility.h"
#include "support/QtPrinting.h"
#include "transcript/ChatGPTSubmissionState.h"
#include "transcript/TranscriptBaselineSnapshot.h"

#include <gtest/gtest.h>

namespace {

const QDateTime t0 = QDateTime::fromMSecsSinceEpoch(1'700'000'000'000, Qt::UTC);
QDateTime at(double seconds) {
    return t0.addMSecs(qint64(seconds * 1000.0 + (seconds < 0 ? -0.5 : 0.5)));
}

// One step of a sequence and what it must answer. For drafts `expect` is the returned entry id
// (0: none); for scans it is the confirmed entry id (0: none); other steps ignore it.
struct Op {
    enum Kind { draft, intent, scan, reset } kind;
    double t = 0;
    std::uint64_t scope = 1;
    QString text;
    std::optional<int> value; // a draft's baseline, a scan's match count
    bool flag = false;        // a draft's composerChanged, a scan's complete
    std::uint64_t expect = 0;
};

Op draft(double t, QString text, std::optional<int> baseline, std::uint64_t expect, std::uint64_t scope = 1,
         bool changed = false) {
    return {Op::draft, t, scope, std::move(text), baseline, changed, expect};
}
Op intent(double t, std::uint64_t scope = 1) {
    return {Op::intent, t, scope, {}, {}, false, 0};
}
Op scan(double t, std::uint64_t id, std::optional<int> matches, std::uint64_t expect, bool complete = true) {
    return {Op::scan, t, id, {}, matches, complete, expect};
}
Op resetScope(std::uint64_t scope) {
    return {Op::reset, 0, scope, {}, {}, false, 0};
}

struct Sequence {
    const char* name;
    std::vector<Op> ops;
};

class SubmissionSequences : public ::testing::TestWithParam<Sequence> {};

TEST_P(SubmissionSequences, Answers) {
    ChatGPTSubmissionState state;
    int step = 0;
    for (const Op& op : GetParam().ops) {
        SCOPED_TRACE(::testing::Message() << "step " << step++);
        switch (op.kind) {
        case Op::draft:
            EXPECT_EQ(state.observeDraft(op.text, op.scope, op.flag, op.value, at(op.t)).value_or(0),
                      op.expect);
            break;
        case Op::intent:
            state.submitIntent(op.scope, at(op.t));
            break;
        case Op::scan: {
            const auto confirmed = state.recordTranscript(op.scope, op.value, op.flag, at(op.t));
            EXPECT_EQ(confirmed ? confirmed->id : 0, op.expect);
            break;
        }
        case Op::reset:
            state.reset(op.scope);
            break;
        }
    }
}

const QString hi = QStringLiteral("hello there");

INSTANTIATE_TEST_SUITE_P(
    Operations, SubmissionSequences,
    ::testing::Values(
        Sequence{
            "send_confirms_once",
            {draft(0, hi, 0, 1), intent(1), draft(1.2, {}, {}, 0), scan(1.5, 1, 1, 1), scan(1.6, 1, 1, 0)}},
        Sequence{"live_entry_never_confirms", {draft(0, hi, 0, 1), intent(1), scan(1.5, 1, 5, 0)}},
        Sequence{"one_character_discards_live_draft",
                 {draft(0, hi, 0, 1), draft(1, QStringLiteral("h"), 0, 0), intent(1.1), draft(1.2, {}, {}, 0),
                  scan(1.5, 1, 1, 0)}},
        Sequence{"fifty_thousand_accepted",
                 {draft(0, QString(50000, QLatin1Char('x')), 0, 1),
                  draft(1, QString(50001, QLatin1Char('x')), 0, 0)}},
        // Graphemes, not code units: 25,000 flags are 50,000 characters' worth of code units times two.
        Sequence{"length_in_graphemes",
                 {draft(0, QString::fromUtf8("\U0001F1EB\U0001F1F7").repeated(25000), 0, 1)}},
        Sequence{"extending_keeps_id_clears_intent_takes_baseline",
                 {draft(0, hi, {}, 1), intent(0.5), draft(1, hi + QStringLiteral(" friend"), 3, 1),
                  draft(1.1, {}, {}, 0), scan(1.5, 1, 4, 0)}},
        Sequence{"new_text_baseline_then_confirm",
                 {draft(0, hi, {}, 1), draft(1, hi + QStringLiteral(" friend"), 3, 1), intent(1.5),
                  draft(1.6, {}, {}, 0), scan(2, 1, 4, 1)}},
        Sequence{"same_text_keeps_missing_baseline",
                 {draft(0, hi, {}, 1), draft(1, QStringLiteral("  hello there\n"), 2, 1), intent(1.2),
                  draft(1.3, {}, {}, 0), scan(1.5, 1, 9, 0)}},
        Sequence{"canonically_equal_text_is_the_same_draft",
                 {draft(0, QString::fromUtf8("caf\u00e9 now"), 0, 1), intent(0.5),
                  draft(0.6, QString::fromUtf8("cafe\u0301 now"), {}, 1), draft(0.7, {}, {}, 0),
                  scan(1, 1, 1, 1)}},
        Sequence{
            "composer_changed_starts_new_entry",
            {draft(0, hi, 0, 1), draft(1, hi, 0, 2, 1, true), draft(1.1, {}, {}, 0), scan(1.2, 1, 3, 0)}},
        Sequence{"thirteenth_draft_evicts_oldest",
                 {draft(0, hi, 0, 1, 1), draft(0, hi, 0, 2, 2), draft(0, hi, 0, 3, 3), draft(0, hi, 0, 4, 4),
                  draft(0, hi, 0, 5, 5), draft(0, hi, 0, 6, 6), draft(0, hi, 0, 7, 7), draft(0, hi, 0, 8, 8),
                  draft(0, hi, 0, 9, 9), draft(0, hi, 0, 10, 10), draft(0, hi, 0, 11, 11),
                  draft(0, hi, 0, 12, 12), draft(0, hi, 0, 13, 13),
                  // Scope 1 lost its live mapping: the same text makes a new entry.
                  draft(1, hi, 0, 14, 1)}},
        Sequence{"expires_strictly_after_thirty_seconds",
                 {draft(0, hi, 0, 1), draft(30, hi, 0, 1), draft(60.001, hi, 0, 2)}},
        Sequence{"ended_then_expired",
                 {draft(0, hi, 0, 1), intent(1), draft(1, {}, {}, 0), scan(31.001, 1, 1, 0)}},
        Sequence{"floor_needs_one_more_each_send",
                 {draft(0, hi, 0, 1), intent(1), draft(2, {}, {}, 0), scan(2.5, 1, 1, 1),
                  // Second send of the same text, baseline taken before the first one showed.
                  draft(3, hi, 0, 2), intent(4), draft(4.1, {}, {}, 0), scan(4.5, 2, 1, 0),
                  scan(5, 2, 2, 2)}},
        Sequence{"window_edges",
                 {draft(0, hi, 0, 1), intent(1), draft(0.75, {}, {}, 0), scan(1.5, 1, 1, 1), // −0.25 s
                  draft(2, hi, 0, 2), intent(3), draft(6, {}, {}, 0), scan(6.5, 2, 2, 2)}},  // +3 s
        Sequence{"emptied_too_early",
                 {draft(0, hi, 0, 1), draft(0.7, {}, {}, 0), intent(1), scan(1.5, 1, 1, 0)}},
        Sequence{"emptied_too_late",
                 {draft(0, hi, 0, 1), intent(1), draft(4.1, {}, {}, 0), scan(4.5, 1, 1, 0)}},
        Sequence{"ended_without_baseline_never_confirms",
                 {draft(0, hi, {}, 1), intent(1), draft(1.1, {}, {}, 0), scan(1.5, 1, 99, 0)}},
        Sequence{
            "complete_scan_gives_baseline_zero",
            {draft(0, hi, {}, 1), scan(0.5, 1, 0, 0), intent(1), draft(1.1, {}, {}, 0), scan(1.5, 1, 1, 1)}},
        Sequence{"incomplete_scan_gives_no_baseline",
                 {draft(0, hi, {}, 1), scan(0.5, 1, 0, 0, false), intent(1), draft(1.1, {}, {}, 0),
                  scan(1.5, 1, 1, 0)}},
        Sequence{"incomplete_scan_still_confirms",
                 {draft(0, hi, 0, 1), intent(1), draft(1.1, {}, {}, 0), scan(1.5, 1, 1, 1, false)}},
        Sequence{"intent_goes_to_newer_ended_draft",
                 {draft(0, hi, 0, 1), draft(0.5, {}, {}, 0), draft(0.6, QStringLiteral("second one"), 0, 2),
                  draft(1, {}, {}, 0), intent(1.1), scan(1.5, 1, 1, 0), scan(1.5, 2, 1, 2)}},
        Sequence{"second_intent_never_replaces_first",
                 {draft(0, hi, 0, 1), intent(1), draft(1.2, {}, {}, 0), intent(3.5), scan(4, 1, 1, 1)}},
        Sequence{"intent_before_draft_version_ignored",
                 {draft(1, hi, 0, 1), intent(0.9), draft(1.1, {}, {}, 0), scan(1.5, 1, 1, 0)}},
        Sequence{"reset_scope_one_leaves_twelve",
                 {draft(0, hi, 0, 1, 12), intent(0.5, 12), draft(0.6, {}, {}, 0, 12), draft(0, hi, 0, 2, 1),
                  resetScope(1), scan(1, 1, 1, 1), scan(1, 2, 1, 0)}},
        Sequence{"reset_forgets_floors",
                 {draft(0, hi, 0, 1), intent(1), draft(1.1, {}, {}, 0), scan(1.5, 1, 1, 1), resetScope(1),
                  draft(2, hi, 0, 2), intent(3), draft(3.1, {}, {}, 0), scan(3.5, 2, 1, 2)}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ChatGPTSubmissionState, OldestFloorForgottenAfterSixtyFifthKey) {
    ChatGPTSubmissionState state;
    const auto send = [&](std::uint64_t scope, const QString& text, double t, int matches) {
        const auto id = state.observeDraft(text, scope, false, 0, at(t));
        state.submitIntent(scope, at(t + 0.1));
        state.observeDraft({}, scope, false, {}, at(t + 0.2));
        return state.recordTranscript(*id, matches, true, at(t + 0.3)).has_value();
    };
    ASSERT_TRUE(send(1, QStringLiteral("text 0"), 0, 1));
    for (int i = 1; i <= 64; ++i)
        ASSERT_TRUE(send(1, QStringLiteral("text %1").arg(i), i, 1));
    // The floor of "text 0" is gone: one appearance confirms it again; "text 64" still needs two.
    EXPECT_TRUE(send(1, QStringLiteral("text 0"), 100, 1));
    EXPECT_FALSE(send(1, QStringLiteral("text 64"), 101, 1));
}

TEST(ChatGPTSubmissionState, TargetsAndPendingIDs) {
    ChatGPTSubmissionState state;
    state.observeDraft(hi, 3, false, 0, at(0));
    state.observeDraft(QStringLiteral("  other text \n"), 4, false, 0, at(1));
    state.observeDraft({}, 4, false, {}, at(2));
    auto targets = state.targets(at(2));
    ASSERT_EQ(targets.size(), 2u);
    EXPECT_EQ(targets[0].scope, 3u);
    EXPECT_EQ(targets[1].text, QStringLiteral("other text"));
    EXPECT_EQ(targets[1].versionAt, at(1));
    // Expiry without a call that runs it: pendingIDs still lists the entry.
    EXPECT_EQ(state.pendingIDs(), (std::set<std::uint64_t>{1, 2}));
    EXPECT_EQ(state.targets(at(30.5)).size(), 1u);
    EXPECT_EQ(state.pendingIDs(), (std::set<std::uint64_t>{2}));
}

TEST(TranscriptBaselineSnapshot, Answers) {
    ScriptedAccessibility ax;
    const AXElement app = ax.addApplication(5);
    const AXElement composer = ax.addElement(app, QStringLiteral("AXTextArea"));
    const AXElement other = ax.addElement(app, QStringLiteral("AXTextArea"));
    TranscriptBaselineSnapshot<AXElement> snapshot{at(0), composer, {{TranscriptTextProbe::identity(hi), 2}}};
    const auto same = [](const AXElement& a, const AXElement& b) { return a == b; };
    struct Row {
        const char* name;
        QString text;
        AXElement composer;
        double now;
        std::optional<int> expected;
    };
    for (const Row& row : {Row{"fresh", hi, composer, 1, 2}, Row{"three_seconds", hi, composer, 3, 2},
                           Row{"three_point_oh_one", hi, composer, 3.01, std::nullopt},
                           Row{"from_the_future", hi, composer, -0.5, std::nullopt},
                           Row{"other_composer", hi, other, 1, std::nullopt},
                           Row{"absent_text_is_zero", QStringLiteral("never shown"), composer, 1, 0},
                           Row{"trimmed_and_crlf", QStringLiteral("  hello there\r\n"), composer, 1, 2},
                           Row{"trailing_line_feed_only", QStringLiteral("hello there\n"), composer, 1, 2},
                           Row{"inner_line_feed", QStringLiteral("hello\nthere"), composer, 1, std::nullopt},
                           Row{"decomposed_spelling", QString::fromUtf8("cafe\u0301"), composer, 1, 0}}) {
        EXPECT_EQ(snapshot.count(row.text, row.composer, at(row.now), same), row.expected) << row.name;
    }
    snapshot.counts.insert(TranscriptTextProbe::identity(QString::fromUtf8("caf\u00e9")), 4);
    EXPECT_EQ(snapshot.count(QString::fromUtf8("cafe\u0301"), composer, at(1), same), 4);
}

} // namespace
