#include "ApplicationPresence.h"

#include <systemd/sd-bus.h>

namespace ApplicationPresence {

// sd-bus rather than libdbus: it never auto-launches a bus when none is there, and it starts a
// little faster, which is what the browser waits for.
bool isRunning(const char* busName) {
    sd_bus* bus = nullptr;
    if (sd_bus_open_user(&bus) < 0)
        return false;

    sd_bus_error error = SD_BUS_ERROR_NULL;
    sd_bus_message* reply = nullptr;
    int hasOwner = 0;
    if (sd_bus_call_method(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                           "NameHasOwner", &error, &reply, "s", busName) >= 0) {
        if (sd_bus_message_read(reply, "b", &hasOwner) < 0)
            hasOwner = 0;
    }
    sd_bus_error_free(&error);
    sd_bus_message_unref(reply);
    sd_bus_flush_close_unref(bus);
    return hasOwner != 0;
}

} // namespace ApplicationPresence
