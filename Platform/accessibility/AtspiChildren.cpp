#include "AtspiChildren.h"

#include <algorithm>
#include <cstring>

namespace AtspiChildren {
namespace {

constexpr const char* accessibleInterface = "org.a11y.atspi.Accessible";
constexpr const char* nullPath = "/org/a11y/atspi/null";
constexpr const char* rootPath = "/org/a11y/atspi/accessible/root";

void unrefAll(std::vector<AtspiAccessible*>& list) {
    for (AtspiAccessible* object : list)
        g_object_unref(object);
    list.clear();
}

// The element libatspi keeps for a path of `app`, or a new one that it keeps from now on, the way its
// own look-ups do: one object per path, so what we learn of an element (its cached role, its
// parent) is shared with the elements libatspi hands over later.
AtspiAccessible* elementFor(AtspiApplication* app, const char* path) {
    if (auto* known = static_cast<AtspiAccessible*>(g_hash_table_lookup(app->hash, path)))
        return static_cast<AtspiAccessible*>(g_object_ref(known));
    AtspiAccessible* made = _atspi_accessible_new(app, path);
    if (!made)
        return nullptr;
    g_hash_table_insert(app->hash, g_strdup(path), g_object_ref(made));
    return made;
}

// The call for a node's children, or none (with the reason in `answer`).
DBusMessage* childrenCall(AtspiAccessible* parent, Answer& answer) {
    const AtspiObject* base = reinterpret_cast<const AtspiObject*>(parent);
    AtspiApplication* app = base->app;
    // An application libatspi has let go of (it left the bus) keeps no connection or table.
    if (!app || !app->bus || !app->bus_name || !app->hash || !base->path) {
        answer.error = QStringLiteral("no connection to the application");
        return nullptr;
    }
    DBusMessage* call =
        dbus_message_new_method_call(app->bus_name, base->path, accessibleInterface, "GetChildren");
    if (!call)
        answer.error = QStringLiteral("out of memory");
    return call;
}

// What the application answered (`reply`, taken over; null with `error` when no answer came).
Answer childrenFrom(AtspiAccessible* parent, DBusMessage* reply, DBusError& error) {
    Answer answer;
    AtspiApplication* app = reinterpret_cast<const AtspiObject*>(parent)->app;
    if (!reply) {
        answer.error = QStringLiteral("%1: %2").arg(QString::fromUtf8(error.name ? error.name : "error"),
                                                    QString::fromUtf8(error.message ? error.message : ""));
        return answer;
    }
    if (dbus_message_get_type(reply) == DBUS_MESSAGE_TYPE_ERROR) {
        const char* text = nullptr;
        dbus_message_get_args(reply, nullptr, DBUS_TYPE_STRING, &text, DBUS_TYPE_INVALID);
        answer.error = QStringLiteral("%1: %2").arg(QString::fromUtf8(dbus_message_get_error_name(reply)),
                                                    QString::fromUtf8(text ? text : ""));
        dbus_message_unref(reply);
        return answer;
    }
    if (std::strcmp(dbus_message_get_signature(reply), "a(so)") != 0) {
        answer.error = QStringLiteral("GetChildren answered %1")
                           .arg(QString::fromUtf8(dbus_message_get_signature(reply)));
        dbus_message_unref(reply);
        return answer;
    }
    DBusMessageIter top;
    DBusMessageIter list;
    dbus_message_iter_init(reply, &top);
    dbus_message_iter_recurse(&top, &list);
    answer.kind = Answer::Kind::children;
    for (; dbus_message_iter_get_arg_type(&list) == DBUS_TYPE_STRUCT; dbus_message_iter_next(&list)) {
        DBusMessageIter reference;
        const char* bus = nullptr;
        const char* path = nullptr;
        dbus_message_iter_recurse(&list, &reference);
        dbus_message_iter_get_basic(&reference, &bus);
        dbus_message_iter_next(&reference);
        dbus_message_iter_get_basic(&reference, &path);
        if (!path || std::strcmp(path, nullPath) == 0)
            continue; // no element there: the per-child read leaves it out too
        // An embedded application's element, or the application itself, is libatspi's to make.
        if (!bus || std::strcmp(bus, app->bus_name) != 0 || std::strcmp(path, rootPath) == 0) {
            unrefAll(answer.children);
            answer.kind = Answer::Kind::foreign;
            break;
        }
        if (AtspiAccessible* child = elementFor(app, path))
            answer.children.push_back(child);
    }
    dbus_message_unref(reply);
    return answer;
}

} // namespace

Answer read(AtspiAccessible* parent, int timeoutMs) {
    Answer answer;
    DBusMessage* call = childrenCall(parent, answer);
    if (!call)
        return answer;
    DBusError error;
    dbus_error_init(&error);
    DBusMessage* reply = dbus_connection_send_with_reply_and_block(
        reinterpret_cast<const AtspiObject*>(parent)->app->bus, call, std::max(1, timeoutMs), &error);
    dbus_message_unref(call);
    answer = childrenFrom(parent, reply, error);
    dbus_error_free(&error);
    return answer;
}

std::vector<Answer> readMany(const std::vector<AtspiAccessible*>& parents, int timeoutMs) {
    std::vector<Answer> answers(parents.size());
    std::vector<DBusPendingCall*> pending(parents.size(), nullptr);
    for (std::size_t i = 0; i < parents.size(); ++i) {
        DBusMessage* call = childrenCall(parents[i], answers[i]);
        if (!call)
            continue;
        if (!dbus_connection_send_with_reply(reinterpret_cast<const AtspiObject*>(parents[i])->app->bus, call,
                                             &pending[i], std::max(1, timeoutMs)) ||
            !pending[i]) {
            pending[i] = nullptr;
            answers[i].error = QStringLiteral("not sent");
        }
        dbus_message_unref(call);
    }
    for (std::size_t i = 0; i < parents.size(); ++i) {
        if (!pending[i])
            continue;
        dbus_pending_call_block(pending[i]);
        DBusMessage* reply = dbus_pending_call_steal_reply(pending[i]);
        dbus_pending_call_unref(pending[i]);
        DBusError error;
        dbus_error_init(&error);
        if (!reply)
            dbus_set_error_const(&error, DBUS_ERROR_NO_REPLY, "no reply");
        answers[i] = childrenFrom(parents[i], reply, error);
        dbus_error_free(&error);
    }
    return answers;
}

std::vector<std::optional<AtspiRole>> roles(const std::vector<AtspiAccessible*>& elements, int timeoutMs) {
    std::vector<std::optional<AtspiRole>> answers(elements.size());
    std::vector<DBusPendingCall*> pending(elements.size(), nullptr);
    for (std::size_t i = 0; i < elements.size(); ++i) {
        const AtspiObject* base = reinterpret_cast<const AtspiObject*>(elements[i]);
        AtspiApplication* app = base->app;
        if (!app || !app->bus || !app->bus_name || !base->path)
            continue;
        DBusMessage* call =
            dbus_message_new_method_call(app->bus_name, base->path, accessibleInterface, "GetRole");
        if (!call)
            continue;
        if (!dbus_connection_send_with_reply(app->bus, call, &pending[i], std::max(1, timeoutMs)))
            pending[i] = nullptr;
        dbus_message_unref(call);
    }
    for (std::size_t i = 0; i < elements.size(); ++i) {
        if (!pending[i])
            continue;
        dbus_pending_call_block(pending[i]);
        DBusMessage* reply = dbus_pending_call_steal_reply(pending[i]);
        dbus_pending_call_unref(pending[i]);
        if (!reply)
            continue;
        dbus_uint32_t role = 0;
        if (dbus_message_get_type(reply) == DBUS_MESSAGE_TYPE_METHOD_RETURN &&
            dbus_message_get_args(reply, nullptr, DBUS_TYPE_UINT32, &role, DBUS_TYPE_INVALID) &&
            role < ATSPI_ROLE_LAST_DEFINED)
            answers[i] = AtspiRole(role);
        dbus_message_unref(reply);
    }
    return answers;
}

} // namespace AtspiChildren
