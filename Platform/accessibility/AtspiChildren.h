#pragma once

// Only for the AT-SPI back end: it includes libatspi, which must come before any Qt header.
#include <atspi/atspi.h>

#include <QString>

#include <optional>
#include <vector>

// A node's children in one call to its application ("GetChildren" of org.a11y.atspi.Accessible),
// where libatspi would ask for them one by one. Owner thread of libatspi only.
namespace AtspiChildren {

struct Answer {
    enum class Kind {
        children, // `children` holds them, each a new reference, in the application's order
        refused,  // the call failed (`error` says why): the per-child read may still work
        foreign,  // a child lives on another connection: only the per-child read can hand it over
    };
    Kind kind = Kind::refused;
    std::vector<AtspiAccessible*> children;
    QString error; // D-Bus error name and message, when refused
};

// Asks the application of `parent` on libatspi's own connection to it, waiting at most `timeoutMs`.
// The elements are libatspi's own (shared with what its other calls return), never duplicates.
Answer read(AtspiAccessible* parent, int timeoutMs);

// The children of several nodes (each of any application), all asked at once and then awaited: a
// wait of about one round trip for the lot. An answer not in within `timeoutMs` is refused.
std::vector<Answer> readMany(const std::vector<AtspiAccessible*>& parents, int timeoutMs);

// The roles of `elements` (all of one application), asked all at once and then awaited, so that a
// list costs about one round trip rather than one each; none for an element whose answer failed or
// did not come within `timeoutMs` (its own read tells why).
std::vector<std::optional<AtspiRole>> roles(const std::vector<AtspiAccessible*>& elements, int timeoutMs);

} // namespace AtspiChildren
