#pragma once

#include "AtspiOwner.h"

#include "AXValue.h"

// The attributes of the rest of the program ("AXRole", "AXValue", "AXWindow"...) read and written
// through libatspi. Owner thread only.
namespace Atspi {

// Reads an attribute of `object` (named `self`), telling the read cache what it learnt.
AXResult<AXValue> readAttribute(AtspiAccessible* object, const AXElement& self, const QString& attribute,
                                bool useEvents);

AXError writeAttribute(AtspiAccessible* object, const QString& attribute, const AXValue& value);

AXResult<bool> settable(AtspiAccessible* object, const QString& attribute);

} // namespace Atspi
