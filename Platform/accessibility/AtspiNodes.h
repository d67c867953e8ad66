#pragma once

#include "AtspiOwner.h"

#include <utility>
#include <vector>

// What an element is and where it stands: its role, parent, states, children and window, the
// application's active window and the focused element. Owner thread only; each function arms
// libatspi's time-out for the calls it makes.
namespace Atspi {

// The read cache's name for an object (it needs no reference to it).
AXElement keyOf(AtspiAccessible* object);

AXResult<AtspiRole> roleOf(AtspiAccessible* object);

// A new reference to the parent, or null (with the reason).
AXResult<AtspiAccessible*> parentOf(AtspiAccessible* object);

struct States {
    AtspiStateSet* set = nullptr;
    explicit States(AtspiAccessible* object) {
        if (owner().arm())
            set = atspi_accessible_get_state_set(object);
    }
    ~States() {
        if (set)
            g_object_unref(set);
    }
    bool has(AtspiStateType state) const { return set && atspi_state_set_contains(set, state); }
    bool empty() const { return !set || atspi_state_set_is_empty(set); }
};

// Whether an object is a window: a window role, or any direct child of its application (toolkits
// such as Qt give top-level widgets their widget's role).
AXResult<bool> isWindow(AtspiAccessible* object);

// The role and subrole the rest of the program knows, from the AT-SPI role and states.
AXResult<std::pair<QString, QString>> axRoleOf(AtspiAccessible* object);

// The children, each a new reference: in one call where the application answers it, otherwise one
// call each.
AXResult<std::vector<AtspiAccessible*>> childrenOf(AtspiAccessible* object, int from = 0, int max = -1);

void unrefAll(std::vector<AtspiAccessible*>& list);

// Whoever reads a list of children reads their roles next: the roles not known yet are asked
// together, one wait for the lot.
void learnRoles(const std::vector<AtspiAccessible*>& children);

// Elements for a list of objects, taking over their references.
std::vector<AXElement> wrapAll(std::vector<AtspiAccessible*>& list);

// The nearest window at or above an object (new reference), or null.
AXResult<AtspiAccessible*> windowOf(AtspiAccessible* object);

// The application an object belongs to (new reference), or null.
AtspiAccessible* applicationRootOfBus(AtspiAccessible* object);

// The active window of an application (new reference), or null.
AtspiAccessible* activeWindowOf(AtspiAccessible* application);

// The focused element below a window, or of an application's active window (new ref), or null.
AtspiAccessible* focusedIn(AtspiAccessible* scope, bool scopeIsApplication, bool useEvents);

} // namespace Atspi
