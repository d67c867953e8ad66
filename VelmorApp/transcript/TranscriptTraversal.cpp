#include "TranscriptTraversal.h"

#include <array>

namespace {

struct Name {
    TranscriptTraversalFault::Kind kind;
    const char* raw;
};

constexpr std::array<Name, 9> names{{
    {TranscriptTraversalFault::Kind::budget, "budget"},
    {TranscriptTraversalFault::Kind::attribute, "attribute"},
    {TranscriptTraversalFault::Kind::role, "role"},
    {TranscriptTraversalFault::Kind::children, "children"},
    {TranscriptTraversalFault::Kind::childrenChanged, "children_changed"},
    {TranscriptTraversalFault::Kind::depth, "depth"},
    {TranscriptTraversalFault::Kind::subtreeLimit, "subtree_limit"},
    {TranscriptTraversalFault::Kind::nodeLimit, "node_limit"},
    {TranscriptTraversalFault::Kind::unknown, "unknown"},
}};

const char* rawName(TranscriptTraversalFault::Kind kind) {
    for (const Name& name : names)
        if (name.kind == kind)
            return name.raw;
    return "unknown";
}

} // namespace

QString TranscriptTraversalFault::rawValue(Kind kind) {
    return QString::fromLatin1(rawName(kind));
}

std::optional<TranscriptTraversalFault> TranscriptTraversalFault::fromRawValue(const QString& raw) {
    for (const Name& name : names)
        if (raw == QLatin1String(name.raw))
            return TranscriptTraversalFault(name.kind);
    return std::nullopt;
}

const char* TranscriptTraversalFault::what() const noexcept {
    return rawName(kind_);
}
