#pragma once

// Whether the session's accessibility bus is enabled: asked of the bus launcher, again only when it
// tells of a change (or every 10 s; every 1 s where its signals do not reach us). With `prompt`, an
// untrusted session is asked to enable it. Any thread.
namespace Atspi {

bool accessibilityEnabled(bool prompt);

} // namespace Atspi
