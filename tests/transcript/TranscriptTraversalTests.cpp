// The walk table gives each tree only the members its row needs.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

#include "support/QtPrinting.h"
#include "transcript/TranscriptTextProbe.h"
#include "transcript/TranscriptTraversal.h"

#include <gtest/gtest.h>

#include <map>
#include <stdexcept>

using Kind = TranscriptTraversalFault::Kind;
using TranscriptTraversal::Clock;

namespace {

// An integer tree: children per node, and faults thrown when a node is visited.
struct Tree {
    std::map<int, std::vector<int>> children;
    std::map<int, Kind> faults;
    std::map<int, bool> foreignError; // throws something that is not a fault
};

struct WalkRow {
    const char* name;
    Tree tree;
    int maxNodes;
    int maxDepth;
    int clockTicksBeforeDeadline; // how many reads of `now` come strictly before the deadline
    bool completed;
    const char* fault;
    std::vector<int> visitOrder;
};

class WalkTable : public ::testing::TestWithParam<WalkRow> {};

TEST_P(WalkTable, VisitsAndReports) {
    const WalkRow& row = GetParam();
    const Clock::time_point start{};
    const Clock::time_point deadline = start + std::chrono::seconds(1000);
    int ticks = 0;
    const auto now = [&] {
        ++ticks;
        return ticks <= row.clockTicksBeforeDeadline ? start : deadline;
    };
    std::vector<int> order;
    const auto outcome = TranscriptTraversal::walk(
        0, row.maxNodes, row.maxDepth, deadline, now, [](int a, int b) { return a == b; },
        [&](int node) -> std::vector<int> {
            order.push_back(node);
            if (auto it = row.tree.faults.find(node); it != row.tree.faults.end())
                throw TranscriptTraversalFault(it->second);
            if (row.tree.foreignError.count(node))
                throw std::runtime_error("boom");
            auto it = row.tree.children.find(node);
            return it == row.tree.children.end() ? std::vector<int>{} : it->second;
        });
    EXPECT_EQ(outcome.completed, row.completed);
    EXPECT_EQ(outcome.fault, QString::fromLatin1(row.fault));
    EXPECT_EQ(order, row.visitOrder);
}

const int unlimited = 1 << 30;

INSTANTIATE_TEST_SUITE_P(
    Trees, WalkTable,
    ::testing::Values(
        WalkRow{"lone_root", {}, 10, 40, unlimited, true, "none", {0}},
        WalkRow{"deadline_before_first_node", {{{0, {1}}}}, 10, 40, 0, false, "budget", {}},
        WalkRow{"last_child_first",
                {{{0, {1, 2}}, {1, {3}}, {2, {4}}}},
                10,
                40,
                unlimited,
                true,
                "none",
                {0, 2, 4, 1, 3}},
        // 0 + 1..4 is five nodes: exactly the budget.
        WalkRow{"exactly_max_nodes",
                {{{0, {1, 2}}, {1, {3, 4}}}},
                5,
                40,
                unlimited,
                true,
                "none",
                {0, 2, 1, 4, 3}},
        // One node more: node 1 would pass the limit and is not expanded; its sibling is.
        WalkRow{"one_over_max_nodes",
                {{{0, {1, 2}}, {1, {3, 4}}, {2, {5}}}},
                5,
                40,
                unlimited,
                false,
                "subtree_limit",
                {0, 2, 5, 1}},
        WalkRow{
            "depth_limit_leaf_is_visited", {{{0, {1}}, {1, {2}}}}, 10, 2, unlimited, true, "none", {0, 1, 2}},
        WalkRow{"depth_limit_with_children",
                {{{0, {1, 5}}, {1, {2}}, {2, {3}}}},
                10,
                2,
                unlimited,
                false,
                "depth",
                {0, 5, 1, 2}},
        WalkRow{"cycle_visits_once",
                {{{0, {1}}, {1, {2}}, {2, {0, 1}}}},
                10,
                40,
                unlimited,
                true,
                "none",
                {0, 1, 2}},
        WalkRow{"shared_child_visits_once",
                {{{0, {1, 2}}, {1, {3}}, {2, {3}}}},
                10,
                40,
                unlimited,
                true,
                "none",
                {0, 2, 3, 1}},
        // Repeats still count as discovered: 0,1,2 then 2's children {0,1} make 5 > 4 at node 1.
        WalkRow{"repeats_count_as_discovered",
                {{{0, {1, 2}}, {2, {0, 1}}, {1, {3}}}},
                4,
                40,
                unlimited,
                false,
                "subtree_limit",
                {0, 2, 1, 3}},
        WalkRow{"faults_last_one_wins",
                {{{0, {1, 2}}, {1, {3}}}, {{2, Kind::role}, {1, Kind::attribute}}},
                10,
                40,
                unlimited,
                false,
                "attribute",
                {0, 2, 1}},
        WalkRow{"fault_costs_only_its_subtree",
                {{{0, {1, 2}}, {2, {4}}, {1, {3}}}, {{2, Kind::children}}},
                10,
                40,
                unlimited,
                false,
                "children",
                {0, 2, 1, 3}},
        WalkRow{"budget_from_visit_after_other_faults",
                {{{0, {1, 2, 3}}}, {{3, Kind::role}, {2, Kind::budget}}},
                10,
                40,
                unlimited,
                false,
                "budget",
                {0, 3, 2}},
        WalkRow{"node_limit_from_visit_ends",
                {{{0, {1, 2}}}, {{2, Kind::nodeLimit}}},
                10,
                40,
                unlimited,
                false,
                "node_limit",
                {0, 2}},
        WalkRow{"foreign_error_is_unknown",
                {{{0, {1, 2}}}, {}, {{2, true}}},
                10,
                40,
                unlimited,
                false,
                "unknown",
                {0, 2, 1}},
        WalkRow{"later_fault_replaces_unknown",
                {{{0, {1, 2}}}, {{1, Kind::depth}}, {{2, true}}},
                10,
                40,
                unlimited,
                false,
                "depth",
                {0, 2, 1}},
        // The clock runs out between nodes: what was visited stays visited.
        WalkRow{"deadline_mid_walk", {{{0, {1, 2, 3}}}}, 10, 40, 2, false, "budget", {0, 3}},
        // No node may be expanded at all.
        WalkRow{"zero_node_budget", {{{0, {1}}}}, 0, 40, unlimited, false, "node_limit", {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(TranscriptTraversalFault, RawValuesRoundTripAndNothingElse) {
    const std::vector<std::pair<Kind, const char*>> all{{Kind::budget, "budget"},
                                                        {Kind::attribute, "attribute"},
                                                        {Kind::role, "role"},
                                                        {Kind::children, "children"},
                                                        {Kind::childrenChanged, "children_changed"},
                                                        {Kind::depth, "depth"},
                                                        {Kind::subtreeLimit, "subtree_limit"},
                                                        {Kind::nodeLimit, "node_limit"},
                                                        {Kind::unknown, "unknown"}};
    for (const auto& [kind, raw] : all) {
        EXPECT_EQ(TranscriptTraversalFault(kind).rawValue(), QString::fromLatin1(raw));
        const auto parsed = TranscriptTraversalFault::fromRawValue(QString::fromLatin1(raw));
        ASSERT_TRUE(parsed.has_value()) << raw;
        EXPECT_EQ(*parsed, TranscriptTraversalFault(kind));
    }
    for (const char* other : {"", "none", "Budget", "childrenChanged", "subtree-limit", " budget"})
        EXPECT_FALSE(TranscriptTraversalFault::fromRawValue(QString::fromLatin1(other))) << other;
}

TEST(TranscriptTextProbe, IdentityVectors) {
    const QString abc = TranscriptTextProbe::identity(QStringLiteral("abc"));
    // SHA-256("abc").
    EXPECT_EQ(abc, QStringLiteral("ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"));
    EXPECT_EQ(TranscriptTextProbe::identity(QStringLiteral("  abc\r\n")), abc);
    EXPECT_EQ(TranscriptTextProbe::identity(QStringLiteral("abc\n")), abc);
    EXPECT_EQ(TranscriptTextProbe::identity(QString::fromUtf8("\u00a0\tabc \u2003")), abc);

    const QString lf = TranscriptTextProbe::identity(QStringLiteral("a\nb"));
    EXPECT_EQ(TranscriptTextProbe::identity(QStringLiteral("a\r\nb")), lf);
    EXPECT_EQ(TranscriptTextProbe::identity(QStringLiteral("a\rb")), lf);
    EXPECT_NE(TranscriptTextProbe::identity(QStringLiteral("a\n\nb")), lf);
    EXPECT_NE(TranscriptTextProbe::identity(QStringLiteral("a b")), lf);

    const QString empty = TranscriptTextProbe::identity(QString());
    EXPECT_EQ(empty, QStringLiteral("e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"));
    EXPECT_EQ(TranscriptTextProbe::identity(QStringLiteral("  \r\n \n\r ")), empty);

    // Composed and decomposed "é" are one text.
    const QString composed = TranscriptTextProbe::identity(QString::fromUtf8("caf\u00e9"));
    EXPECT_EQ(TranscriptTextProbe::identity(QString::fromUtf8("cafe\u0301")), composed);
    EXPECT_EQ(composed, TranscriptTextProbe::identity(QString::fromUtf8("  cafe\u0301\r\n")));
    EXPECT_NE(composed, TranscriptTextProbe::identity(QStringLiteral("cafe")));

    for (const QString& id : {abc, lf, empty, composed}) {
        EXPECT_EQ(id.size(), 64);
        EXPECT_EQ(id, id.toLower());
    }
}

} // namespace
