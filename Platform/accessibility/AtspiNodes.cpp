#include "AtspiNodes.h"

#include "AtspiChildren.h"

#include <algorithm>

namespace Atspi {
namespace {

constexpr int focusWalkNodes = 600;
constexpr int focusWalkDepth = 24;
constexpr int windowWalk = 64;

// The children from `from` on (at most `max`, or all) in one call, each a new reference; none when
// the application did not hand them over that way (`refused` tells whether it refused the call) and
// the per-child read should be tried.
std::optional<AXResult<std::vector<AtspiAccessible*>>> childrenInOneCall(AtspiAccessible* object, int from,
                                                                         int max, bool& refused) {
    const QString bus = busOf(object);
    refused = false;
    if (!owner().answersChildrenCall(bus))
        return std::nullopt;
    auto answer = AtspiChildren::read(object, owner().millisecondsLeft());
    if (answer.kind == AtspiChildren::Answer::Kind::refused) {
        GError* error = g_error_new_literal(g_quark_from_static_string("pondrel-atspi-children"), 0,
                                            answer.error.toUtf8().constData());
        const AXError reason = owner().classify(error, bus);
        if (reason == AXError::cannotComplete || owner().isGone(bus))
            return AXResult<std::vector<AtspiAccessible*>>{reason, {}}; // hung or gone: no second try
        refused = true;
        return std::nullopt;
    }
    if (answer.kind != AtspiChildren::Answer::Kind::children)
        return std::nullopt;
    std::vector<AtspiAccessible*> children;
    const auto first = std::size_t(std::max(0, from));
    for (std::size_t i = 0; i < answer.children.size(); ++i) {
        if (i >= first && (max < 0 || children.size() < std::size_t(max)))
            children.push_back(answer.children[i]);
        else
            g_object_unref(answer.children[i]);
    }
    return AXResult<std::vector<AtspiAccessible*>>{AXError::success, std::move(children)};
}

// A bounded walk through showing children for a focused element (new reference), or null.
AtspiAccessible* walkForFocus(AtspiAccessible* root) {
    std::vector<std::pair<AtspiAccessible*, int>> stack{
        {static_cast<AtspiAccessible*>(g_object_ref(root)), 0}};
    int visited = 0;
    AtspiAccessible* found = nullptr;
    while (!stack.empty() && !found && visited < focusWalkNodes && owner().arm()) {
        auto [node, depth] = stack.back();
        stack.pop_back();
        ++visited;
        States states(node);
        if (node != root && states.has(ATSPI_STATE_FOCUSED)) {
            found = node;
            break;
        }
        if ((node == root || states.has(ATSPI_STATE_SHOWING)) && depth < focusWalkDepth) {
            auto children = childrenOf(node);
            if (children.ok())
                for (auto it = children.value.rbegin(); it != children.value.rend(); ++it)
                    stack.push_back({*it, depth + 1});
        }
        g_object_unref(node);
    }
    for (auto& [node, depth] : stack)
        g_object_unref(node);
    return found;
}

// The focused element inside a window through Collection (one call), where the toolkit has it.
std::optional<AtspiAccessible*> collectionFocus(AtspiAccessible* window) {
    AtspiCollection* collection = atspi_accessible_get_collection_iface(window);
    if (!collection)
        return std::nullopt;
    AtspiStateSet* states = atspi_state_set_new(nullptr);
    atspi_state_set_add(states, ATSPI_STATE_FOCUSED);
    AtspiMatchRule* rule =
        atspi_match_rule_new(states, ATSPI_Collection_MATCH_ALL, nullptr, ATSPI_Collection_MATCH_ALL, nullptr,
                             ATSPI_Collection_MATCH_ALL, nullptr, ATSPI_Collection_MATCH_ALL, FALSE);
    GError* error = nullptr;
    GArray* matches =
        owner().arm() ? atspi_collection_get_matches(collection, rule, ATSPI_Collection_SORT_ORDER_CANONICAL,
                                                     1, TRUE, &error)
                      : nullptr;
    g_object_unref(rule);
    g_object_unref(states);
    g_object_unref(collection);
    if (error) {
        g_error_free(error);
        return std::nullopt;
    }
    AtspiAccessible* found = nullptr;
    if (matches) {
        for (guint i = 0; i < matches->len; ++i) {
            auto* match = g_array_index(matches, AtspiAccessible*, i);
            if (!found)
                found = match;
            else
                g_object_unref(match);
        }
        g_array_free(matches, TRUE);
    }
    return found;
}

} // namespace

// A walk decides by the roles where to go. A role never changes in an element's life; one that does
// not come this way is read on its own when needed.
void learnRoles(const std::vector<AtspiAccessible*>& children) {
    std::vector<AtspiAccessible*> unknown;
    for (AtspiAccessible* child : children)
        if (!cacheOf(child).roleKnown)
            unknown.push_back(child);
    if (unknown.size() < 2 || !owner().arm())
        return;
    const auto roles = AtspiChildren::roles(unknown, owner().millisecondsLeft());
    for (std::size_t i = 0; i < unknown.size(); ++i) {
        if (!roles[i])
            continue;
        ObjectCache& cache = cacheOf(unknown[i]);
        cache.role = *roles[i];
        cache.roleKnown = true;
    }
}

AXElement keyOf(AtspiAccessible* object) {
    return AXElement(busOf(object), pathOf(object), 0);
}

AXResult<AtspiRole> roleOf(AtspiAccessible* object) {
    ObjectCache& cache = cacheOf(object);
    if (cache.roleKnown)
        return {AXError::success, cache.role};
    if (!owner().arm())
        return {AXError::cannotComplete, ATSPI_ROLE_INVALID};
    GError* error = nullptr;
    const AtspiRole role = atspi_accessible_get_role(object, &error);
    if (error)
        return {owner().classify(error, busOf(object)), ATSPI_ROLE_INVALID};
    cache.role = role;
    cache.roleKnown = true;
    return {AXError::success, role};
}

AXResult<AtspiAccessible*> parentOf(AtspiAccessible* object) {
    ObjectCache& cache = cacheOf(object);
    if (!cache.parentKnown) {
        if (!owner().arm())
            return {AXError::cannotComplete, nullptr};
        GError* error = nullptr;
        AtspiAccessible* parent = atspi_accessible_get_parent(object, &error);
        if (error) {
            if (parent)
                g_object_unref(parent);
            return {owner().classify(error, busOf(object)), nullptr};
        }
        cache.parent = parent;
        cache.parentKnown = true;
    }
    if (!cache.parent)
        return {AXError::noValue, nullptr};
    return {AXError::success, static_cast<AtspiAccessible*>(g_object_ref(cache.parent))};
}

AXResult<bool> isWindow(AtspiAccessible* object) {
    const auto role = roleOf(object);
    if (!role.ok())
        return {role.error, false};
    if (isWindowRole(role.value))
        return {AXError::success, true};
    if (role.value == ATSPI_ROLE_APPLICATION || role.value == ATSPI_ROLE_DESKTOP_FRAME)
        return {AXError::success, false};
    const auto parent = parentOf(object);
    if (!parent.ok())
        return {parent.error == AXError::noValue ? AXError::success : parent.error, false};
    const auto parentRole = roleOf(parent.value);
    g_object_unref(parent.value);
    if (!parentRole.ok())
        return {parentRole.error, false};
    return {AXError::success, parentRole.value == ATSPI_ROLE_APPLICATION};
}

AXResult<std::pair<QString, QString>> axRoleOf(AtspiAccessible* object) {
    ObjectCache& cache = cacheOf(object);
    if (!cache.axRole.isEmpty()) {
        owner().cache().noteRole(keyOf(object), cache.axRole, cache.axSubrole);
        return {AXError::success, {cache.axRole, cache.axSubrole}};
    }
    const auto role = roleOf(object);
    if (!role.ok())
        return {role.error, {}};
    QString axRole;
    QString subrole;
    switch (role.value) {
    case ATSPI_ROLE_APPLICATION:
        axRole = QStringLiteral("AXApplication");
        break;
    case ATSPI_ROLE_FRAME:
    case ATSPI_ROLE_WINDOW:
        axRole = QStringLiteral("AXWindow");
        subrole = QStringLiteral("AXStandardWindow");
        break;
    case ATSPI_ROLE_DIALOG:
    case ATSPI_ROLE_ALERT:
    case ATSPI_ROLE_FILE_CHOOSER:
        axRole = QStringLiteral("AXWindow");
        subrole = QStringLiteral("AXDialog");
        break;
    case ATSPI_ROLE_PASSWORD_TEXT:
        axRole = QStringLiteral("AXTextField");
        subrole = QStringLiteral("AXSecureTextField");
        break;
    case ATSPI_ROLE_DOCUMENT_WEB:
        axRole = QStringLiteral("AXWebArea");
        break;
    case ATSPI_ROLE_PUSH_BUTTON:
        axRole = QStringLiteral("AXButton");
        break;
    case ATSPI_ROLE_TOGGLE_BUTTON:
        axRole = QStringLiteral("AXCheckBox");
        subrole = QStringLiteral("AXToggle");
        break;
    case ATSPI_ROLE_CHECK_BOX:
        axRole = QStringLiteral("AXCheckBox");
        break;
    case ATSPI_ROLE_RADIO_BUTTON:
        axRole = QStringLiteral("AXRadioButton");
        break;
    case ATSPI_ROLE_PAGE_TAB:
        axRole = QStringLiteral("AXRadioButton");
        subrole = QStringLiteral("AXTabButton");
        break;
    case ATSPI_ROLE_PAGE_TAB_LIST:
        axRole = QStringLiteral("AXTabGroup");
        break;
    case ATSPI_ROLE_COMBO_BOX:
        axRole = QStringLiteral("AXPopUpButton");
        break;
    case ATSPI_ROLE_MENU_BAR:
        axRole = QStringLiteral("AXMenuBar");
        break;
    case ATSPI_ROLE_MENU:
        axRole = QStringLiteral("AXMenu");
        break;
    case ATSPI_ROLE_MENU_ITEM:
    case ATSPI_ROLE_CHECK_MENU_ITEM:
    case ATSPI_ROLE_RADIO_MENU_ITEM:
        axRole = QStringLiteral("AXMenuItem");
        break;
    case ATSPI_ROLE_TOOL_BAR:
        axRole = QStringLiteral("AXToolbar");
        break;
    case ATSPI_ROLE_LINK:
        axRole = QStringLiteral("AXLink");
        break;
    case ATSPI_ROLE_IMAGE:
    case ATSPI_ROLE_ICON:
        axRole = QStringLiteral("AXImage");
        break;
    case ATSPI_ROLE_LIST:
    case ATSPI_ROLE_LIST_BOX:
        axRole = QStringLiteral("AXList");
        break;
    case ATSPI_ROLE_TABLE:
        axRole = QStringLiteral("AXTable");
        break;
    case ATSPI_ROLE_TABLE_ROW:
    case ATSPI_ROLE_TREE_ITEM:
        axRole = QStringLiteral("AXRow");
        break;
    case ATSPI_ROLE_TABLE_CELL:
        axRole = QStringLiteral("AXCell");
        break;
    case ATSPI_ROLE_TREE:
    case ATSPI_ROLE_TREE_TABLE:
        axRole = QStringLiteral("AXOutline");
        break;
    case ATSPI_ROLE_SCROLL_PANE:
        axRole = QStringLiteral("AXScrollArea");
        break;
    case ATSPI_ROLE_SCROLL_BAR:
        axRole = QStringLiteral("AXScrollBar");
        break;
    case ATSPI_ROLE_SLIDER:
        axRole = QStringLiteral("AXSlider");
        break;
    case ATSPI_ROLE_PROGRESS_BAR:
        axRole = QStringLiteral("AXProgressIndicator");
        break;
    case ATSPI_ROLE_SPLIT_PANE:
        axRole = QStringLiteral("AXSplitGroup");
        break;
    case ATSPI_ROLE_HEADING:
        axRole = QStringLiteral("AXHeading");
        break;
    case ATSPI_ROLE_SECTION:
        axRole = QStringLiteral("AXGroup");
        subrole = QStringLiteral("AXSection");
        break;
    case ATSPI_ROLE_LABEL:
    case ATSPI_ROLE_STATIC:
    case ATSPI_ROLE_CAPTION:
        axRole = QStringLiteral("AXStaticText");
        break;
    default:
        axRole = QStringLiteral("AXGroup");
        break;
    }
    // Editable text: the editing host (editable, inside something that is not) is the field.
    const bool textual = role.value == ATSPI_ROLE_ENTRY || role.value == ATSPI_ROLE_TEXT ||
                         role.value == ATSPI_ROLE_PARAGRAPH || role.value == ATSPI_ROLE_SECTION ||
                         role.value == ATSPI_ROLE_DOCUMENT_TEXT || role.value == ATSPI_ROLE_SPIN_BUTTON ||
                         role.value == ATSPI_ROLE_PANEL || role.value == ATSPI_ROLE_GROUPING ||
                         role.value == ATSPI_ROLE_STATIC || role.value == ATSPI_ROLE_LABEL;
    if (role.value != ATSPI_ROLE_PASSWORD_TEXT &&
        (textual || role.value == ATSPI_ROLE_DOCUMENT_WEB) == true) {
        States states(object);
        if (states.has(ATSPI_STATE_EDITABLE) && role.value != ATSPI_ROLE_DOCUMENT_WEB) {
            bool parentEditable = false;
            const auto parent = parentOf(object);
            if (parent.ok()) {
                parentEditable = States(parent.value).has(ATSPI_STATE_EDITABLE);
                g_object_unref(parent.value);
            }
            if (!parentEditable) {
                const bool singleLine =
                    states.has(ATSPI_STATE_SINGLE_LINE) ||
                    (!states.has(ATSPI_STATE_MULTI_LINE) &&
                     (role.value == ATSPI_ROLE_ENTRY || role.value == ATSPI_ROLE_SPIN_BUTTON));
                axRole = singleLine ? QStringLiteral("AXTextField") : QStringLiteral("AXTextArea");
                subrole.clear();
            }
        } else if (axRole == QLatin1String("AXGroup") &&
                   (role.value == ATSPI_ROLE_PARAGRAPH || role.value == ATSPI_ROLE_TEXT ||
                    role.value == ATSPI_ROLE_ENTRY)) {
            axRole = QStringLiteral("AXStaticText");
        }
    }
    if (axRole != QLatin1String("AXWindow") && axRole != QLatin1String("AXApplication")) {
        const auto window = isWindow(object);
        if (!window.ok())
            return {window.error, {}};
        if (window.value) {
            axRole = QStringLiteral("AXWindow");
            subrole = QStringLiteral("AXStandardWindow");
        }
    }
    cache.axRole = axRole;
    cache.axSubrole = subrole;
    owner().cache().noteRole(keyOf(object), axRole, subrole);
    return {AXError::success, {axRole, subrole}};
}

AXResult<std::vector<AtspiAccessible*>> childrenOf(AtspiAccessible* object, int from, int max) {
    std::vector<AtspiAccessible*> children;
    if (!owner().arm())
        return {AXError::cannotComplete, {}};
    bool refused = false;
    if (auto inOneCall = childrenInOneCall(object, from, max, refused)) {
        if (inOneCall->ok())
            learnRoles(inOneCall->value);
        return std::move(*inOneCall);
    }
    if (!owner().arm())
        return {AXError::cannotComplete, {}};
    GError* error = nullptr;
    const int count = atspi_accessible_get_child_count(object, &error);
    if (error)
        return {owner().classify(error, busOf(object)), {}};
    const int end = max < 0 ? count : std::min(count, from + max);
    for (int i = std::max(0, from); i < end; ++i) {
        if (!owner().arm()) {
            for (auto* c : children)
                g_object_unref(c);
            return {AXError::cannotComplete, {}};
        }
        AtspiAccessible* child = atspi_accessible_get_child_at_index(object, i, &error);
        if (error) {
            g_clear_error(&error);
            continue;
        }
        if (child)
            children.push_back(child);
    }
    // It refused the one call, yet hands its children over one by one: it does not answer it.
    if (refused)
        owner().refusesChildrenCall(busOf(object));
    return {AXError::success, children};
}

void unrefAll(std::vector<AtspiAccessible*>& list) {
    for (auto* o : list)
        g_object_unref(o);
    list.clear();
}

AXResult<AtspiAccessible*> windowOf(AtspiAccessible* object) {
    AtspiAccessible* current = static_cast<AtspiAccessible*>(g_object_ref(object));
    for (int i = 0; i < windowWalk; ++i) {
        const auto window = isWindow(current);
        if (!window.ok()) {
            g_object_unref(current);
            return {window.error, nullptr};
        }
        if (window.value)
            return {AXError::success, current};
        const auto parent = parentOf(current);
        g_object_unref(current);
        if (!parent.ok())
            return {parent.error, nullptr};
        current = parent.value;
    }
    g_object_unref(current);
    return {AXError::noValue, nullptr};
}

AtspiAccessible* applicationRootOfBus(AtspiAccessible* object) {
    if (!owner().arm())
        return nullptr;
    GError* error = nullptr;
    AtspiAccessible* app = atspi_accessible_get_application(object, &error);
    if (error) {
        g_error_free(error);
        if (app)
            g_object_unref(app);
        return nullptr;
    }
    return app;
}

AtspiAccessible* activeWindowOf(AtspiAccessible* application) {
    auto children = childrenOf(application);
    if (!children.ok())
        return nullptr;
    AtspiAccessible* active = nullptr;
    for (auto* child : children.value) {
        if (!active && States(child).has(ATSPI_STATE_ACTIVE))
            active = static_cast<AtspiAccessible*>(g_object_ref(child));
    }
    unrefAll(children.value);
    return active;
}

std::vector<AXElement> wrapAll(std::vector<AtspiAccessible*>& list) {
    std::vector<AXElement> out;
    out.reserve(list.size());
    for (auto* o : list)
        out.push_back(owner().wrap(o));
    list.clear();
    return out;
}

AtspiAccessible* focusedIn(AtspiAccessible* scope, bool scopeIsApplication, bool useEvents) {
    if (useEvents && scopeIsApplication) {
        if (AtspiAccessible* focused = owner().eventFocus(busOf(scope)))
            return focused;
    }
    AtspiAccessible* window =
        scopeIsApplication ? activeWindowOf(scope) : static_cast<AtspiAccessible*>(g_object_ref(scope));
    if (!window)
        return nullptr;
    AtspiAccessible* found = nullptr;
    if (auto viaCollection = collectionFocus(window))
        found = *viaCollection;
    else
        found = walkForFocus(window);
    g_object_unref(window);
    // From now on focus events keep it current.
    if (found && useEvents && scopeIsApplication)
        owner().rememberFocus(busOf(scope), found);
    return found;
}

} // namespace Atspi
