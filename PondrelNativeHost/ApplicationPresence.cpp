#include "ApplicationPresence.h"

#include <cstdlib>
#include <cstring>
#include <dbus/dbus.h>
#include <string>

namespace ApplicationPresence {

namespace {

// The session bus's address the way the desktop publishes it: the environment's address, else the
// per-user bus socket in the runtime folder. Empty when there is neither. libdbus's own lookup is not
// used: without an address it falls back to "autolaunch:", which starts a bus of its own.
std::string sessionBusAddress() {
    if (const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS"))
        return address;
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (!runtime || !*runtime)
        return {};
    char* escaped = dbus_address_escape_value(runtime);
    if (!escaped)
        return {};
    std::string address = std::string("unix:path=") + escaped + "/bus";
    dbus_free(escaped);
    return address;
}

// Only addresses that reach a bus already running: "autolaunch:" would start one and "unixexec:"
// runs a program, so an address naming anything but "unix:" or "tcp:" is not tried at all.
bool onlyReachesRunningBuses(const std::string& address) {
    DBusAddressEntry** entries = nullptr;
    int count = 0;
    if (!dbus_parse_address(address.c_str(), &entries, &count, nullptr))
        return false;
    bool acceptable = count > 0;
    for (int i = 0; i < count; ++i) {
        const char* method = dbus_address_entry_get_method(entries[i]);
        if (std::strcmp(method, "unix") != 0 && std::strcmp(method, "tcp") != 0)
            acceptable = false;
    }
    dbus_address_entries_free(entries);
    return acceptable;
}

DBusMessage* busMethodCall(const char* method) {
    return dbus_message_new_method_call(DBUS_SERVICE_DBUS, DBUS_PATH_DBUS, DBUS_INTERFACE_DBUS, method);
}

} // namespace

bool isRunning(const char* busName, std::chrono::steady_clock::time_point deadline) {
    const std::string address = sessionBusAddress();
    if (address.empty() || !onlyReachesRunningBuses(address))
        return false;

    // A private connection: the shared one would register itself and wait for Hello's answer first.
    DBusConnection* bus = dbus_connection_open_private(address.c_str(), nullptr);
    if (!bus)
        return false;
    dbus_connection_set_exit_on_disconnect(bus, FALSE);

    // The bus refuses every question before Hello, but answers in order, so Hello goes out together with
    // the question and its own answer is left unread.
    bool hasOwner = false;
    DBusMessage* hello = busMethodCall("Hello");
    DBusMessage* question = busMethodCall("NameHasOwner");
    // A bus that authenticates and then keeps quiet is given up at the deadline, not after libdbus's
    // default 25 s. While it authenticates libdbus waits without a time-out: that part, like the connect
    // and the name resolution, is bounded by the caller's AnswerDeadline.
    const auto left =
        std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() > 0 && hello && question &&
        dbus_message_append_args(question, DBUS_TYPE_STRING, &busName, DBUS_TYPE_INVALID) &&
        dbus_connection_send(bus, hello, nullptr)) {
        DBusMessage* reply =
            dbus_connection_send_with_reply_and_block(bus, question, static_cast<int>(left.count()), nullptr);
        if (reply) {
            dbus_bool_t owned = FALSE;
            if (dbus_message_get_args(reply, nullptr, DBUS_TYPE_BOOLEAN, &owned, DBUS_TYPE_INVALID))
                hasOwner = owned != FALSE;
            dbus_message_unref(reply);
        }
    }
    if (question)
        dbus_message_unref(question);
    if (hello)
        dbus_message_unref(hello);
    dbus_connection_close(bus);
    dbus_connection_unref(bus);
    return hasOwner;
}

} // namespace ApplicationPresence
