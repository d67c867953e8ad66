#pragma once

#include "AtspiOwner.h"

#include "AXValue.h"

#include <vector>

namespace Atspi {

// Reads announced ahead, asked for together on the owner thread: the children of the nodes named
// (and their roles), the texts, names and descriptions of the others, each kind in one wait for the
// lot. What came back is kept for the reads that follow (Owner::readAhead()); what did
// not, or cannot be asked this way, answers cannotComplete and is read when it is asked for.
// `objects` are the elements' own objects, in the order of `reads` (null: none).
std::vector<AXResult<AXValue>> readTogether(const std::vector<AXRead>& reads,
                                            const std::vector<AtspiAccessible*>& objects);

} // namespace Atspi
