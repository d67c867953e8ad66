#include "AtspiTextReads.h"

#include <algorithm>
#include <cstring>

namespace AtspiTextReads {
namespace {

constexpr const char* accessibleInterface = "org.a11y.atspi.Accessible";
constexpr const char* textInterface = "org.a11y.atspi.Text";
constexpr const char* propertiesInterface = "org.freedesktop.DBus.Properties";

struct Call {
    std::size_t request = 0;
    enum class Part { text, name, description } part = Part::text;
    DBusPendingCall* pending = nullptr;
};

DBusMessage* newCall(AtspiAccessible* element, const char* interface, const char* method) {
    const AtspiObject* base = reinterpret_cast<const AtspiObject*>(element);
    AtspiApplication* app = base->app;
    if (!app || !app->bus || !app->bus_name || !base->path)
        return nullptr;
    return dbus_message_new_method_call(app->bus_name, base->path, interface, method);
}

QString errorOf(DBusMessage* reply) {
    const char* text = nullptr;
    dbus_message_get_args(reply, nullptr, DBUS_TYPE_STRING, &text, DBUS_TYPE_INVALID);
    return QStringLiteral("%1: %2").arg(QString::fromUtf8(dbus_message_get_error_name(reply)),
                                        QString::fromUtf8(text ? text : ""));
}

bool timedOut(DBusMessage* reply) {
    return dbus_message_is_error(reply, DBUS_ERROR_NO_REPLY) ||
           dbus_message_is_error(reply, DBUS_ERROR_TIMEOUT) ||
           dbus_message_is_error(reply, DBUS_ERROR_TIMED_OUT);
}

std::optional<QString> stringIn(DBusMessageIter* variant) {
    if (dbus_message_iter_get_arg_type(variant) != DBUS_TYPE_STRING)
        return std::nullopt;
    const char* value = nullptr;
    dbus_message_iter_get_basic(variant, &value);
    return QString::fromUtf8(value ? value : "");
}

// A reply of one string ("s"), or of one variant holding a string ("v").
std::optional<QString> stringReply(DBusMessage* reply) {
    DBusMessageIter top;
    if (!dbus_message_iter_init(reply, &top))
        return std::nullopt;
    if (dbus_message_iter_get_arg_type(&top) == DBUS_TYPE_VARIANT) {
        DBusMessageIter variant;
        dbus_message_iter_recurse(&top, &variant);
        return stringIn(&variant);
    }
    return stringIn(&top);
}

} // namespace

std::vector<Answer> read(const std::vector<Request>& requests, int timeoutMs) {
    std::vector<Answer> answers(requests.size());
    std::vector<Call> calls;
    const int timeout = std::max(1, timeoutMs);
    auto send = [&](std::size_t request, Call::Part part, DBusMessage* message) {
        if (!message)
            return;
        Call call{request, part, nullptr};
        DBusConnection* bus = reinterpret_cast<const AtspiObject*>(requests[request].element)->app->bus;
        if (dbus_connection_send_with_reply(bus, message, &call.pending, timeout) && call.pending)
            calls.push_back(call);
        dbus_message_unref(message);
    };
    for (std::size_t i = 0; i < requests.size(); ++i) {
        AtspiAccessible* element = requests[i].element;
        if (requests[i].text) {
            DBusMessage* message = newCall(element, textInterface, "GetText");
            if (message) {
                const dbus_int32_t start = 0;
                const dbus_int32_t end = -1;
                dbus_message_append_args(message, DBUS_TYPE_INT32, &start, DBUS_TYPE_INT32, &end,
                                         DBUS_TYPE_INVALID);
            }
            send(i, Call::Part::text, message);
        }
        if (!requests[i].properties)
            continue;
        for (const auto& [part, name] :
             {std::pair{Call::Part::name, "Name"}, std::pair{Call::Part::description, "Description"}}) {
            DBusMessage* message = newCall(element, propertiesInterface, "Get");
            if (message)
                dbus_message_append_args(message, DBUS_TYPE_STRING, &accessibleInterface, DBUS_TYPE_STRING,
                                         &name, DBUS_TYPE_INVALID);
            send(i, part, message);
        }
    }
    for (const Call& call : calls) {
        dbus_pending_call_block(call.pending);
        DBusMessage* reply = dbus_pending_call_steal_reply(call.pending);
        dbus_pending_call_unref(call.pending);
        if (!reply)
            continue;
        Answer& answer = answers[call.request];
        if (dbus_message_get_type(reply) == DBUS_MESSAGE_TYPE_ERROR) {
            if (!timedOut(reply))
                (call.part == Call::Part::text ? answer.textError : answer.propertiesError) = errorOf(reply);
        } else if (dbus_message_get_type(reply) == DBUS_MESSAGE_TYPE_METHOD_RETURN) {
            switch (call.part) {
            case Call::Part::text:
                answer.text = stringReply(reply);
                break;
            case Call::Part::name:
                answer.name = stringReply(reply);
                break;
            case Call::Part::description:
                answer.description = stringReply(reply);
                break;
            }
        }
        dbus_message_unref(reply);
    }
    return answers;
}

} // namespace AtspiTextReads
