#pragma once

#include <QString>

#include <chrono>
#include <cstddef>
#include <exception>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

// Why a transcript walk, or the visit of one node, stopped short. Thrown by visitors; the walk
// folds it into its outcome.
class TranscriptTraversalFault : public std::exception {
public:
    // In tag order.
    enum class Kind {
        budget,
        attribute,
        role,
        children,
        childrenChanged,
        depth,
        subtreeLimit,
        nodeLimit,
        unknown
    };

    explicit TranscriptTraversalFault(Kind kind) : kind_(kind) {}

    Kind kind() const { return kind_; }
    // "budget", "attribute", "role", "children", "children_changed", "depth", "subtree_limit",
    // "node_limit", "unknown".
    QString rawValue() const { return rawValue(kind_); }
    static QString rawValue(Kind kind);
    // Exactly the nine raw values; anything else gives none.
    static std::optional<TranscriptTraversalFault> fromRawValue(const QString& raw);

    const char* what() const noexcept override;

    friend bool operator==(const TranscriptTraversalFault& a, const TranscriptTraversalFault& b) {
        return a.kind_ == b.kind_;
    }

private:
    Kind kind_;
};

template <> struct std::hash<TranscriptTraversalFault> {
    std::size_t operator()(const TranscriptTraversalFault& fault) const noexcept {
        return static_cast<std::size_t>(fault.kind());
    }
};

// A depth-first walk over a tree under three budgets at once: nodes expanded, depth and a deadline
// on the monotonic clock. It never throws; whatever stopped it is reported in the outcome.
namespace TranscriptTraversal {

using Clock = std::chrono::steady_clock;

struct Outcome {
    bool completed = false;
    QString fault; // "none" when completed, otherwise the raw value of the fault that ended the walk
    friend bool operator==(const Outcome&, const Outcome&) = default;
};

// `same` tells two nodes apart (nodes are never hashed: an element may have several handles);
// `visit` returns a node's children or throws. An empty `now` reads the monotonic clock. The last
// child a visit returns is walked first.
template <typename Node, typename Same, typename Visit>
Outcome walk(const Node& root, int maxNodes, int maxDepth, Clock::time_point deadline,
             std::function<Clock::time_point()> now, Same same, Visit visit) {
    if (!now)
        now = [] { return Clock::now(); };
    std::vector<std::pair<Node, int>> stack;
    stack.emplace_back(root, 0);
    std::vector<Node> visited;
    long long discovered = 1;
    std::optional<TranscriptTraversalFault::Kind> recorded;

    const auto stop = [](TranscriptTraversalFault::Kind kind) {
        return Outcome{false, TranscriptTraversalFault::rawValue(kind)};
    };

    while (!stack.empty()) {
        auto [node, depth] = std::move(stack.back());
        stack.pop_back();
        if (!(now() < deadline))
            return stop(TranscriptTraversalFault::Kind::budget);
        bool seen = false;
        for (const Node& other : visited) {
            if (same(node, other)) {
                seen = true;
                break;
            }
        }
        if (seen)
            continue;
        if (static_cast<long long>(visited.size()) >= maxNodes)
            return stop(TranscriptTraversalFault::Kind::nodeLimit);
        visited.push_back(node);

        std::vector<Node> children;
        try {
            children = visit(node);
        } catch (const TranscriptTraversalFault& fault) {
            if (fault.kind() == TranscriptTraversalFault::Kind::budget ||
                fault.kind() == TranscriptTraversalFault::Kind::nodeLimit)
                return stop(fault.kind());
            recorded = fault.kind();
            continue;
        } catch (...) {
            recorded = TranscriptTraversalFault::Kind::unknown;
            continue;
        }
        if (children.empty())
            continue;
        if (depth >= maxDepth) {
            recorded = TranscriptTraversalFault::Kind::depth;
            continue;
        }
        if (discovered + static_cast<long long>(children.size()) > maxNodes) {
            recorded = TranscriptTraversalFault::Kind::subtreeLimit;
            continue;
        }
        for (Node& child : children)
            stack.emplace_back(std::move(child), depth + 1);
        discovered += static_cast<long long>(children.size());
    }
    if (recorded)
        return stop(*recorded);
    return Outcome{true, QStringLiteral("none")};
}

} // namespace TranscriptTraversal
