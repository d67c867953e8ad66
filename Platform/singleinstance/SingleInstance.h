#pragma once

#include <QString>
#include <memory>

// One running instance per user: the application holds a well-known name for as long as it runs, so a
// second start, and the browser's native host, can find the first.
class SingleInstance {
public:
    enum class Claim {
        Claimed,       // this process now holds the name
        HeldByAnother, // another process holds it
        Unavailable,   // there is nowhere to hold it (no session bus)
    };

    virtual ~SingleInstance() = default;

    // Claims `name` until release() or the end of the process. Claiming again while held is fine.
    virtual Claim claim(const QString& name) = 0;
    virtual void release() = 0;

    // The process-wide instance: the session-bus back end unless a test installed another.
    static SingleInstance& shared();
    static void setSharedForTesting(std::unique_ptr<SingleInstance> instance);
};

const char* toString(SingleInstance::Claim claim);

// The Linux back end: the name on the user's session bus, over a connection of its own. A test may
// name another bus by its address.
std::unique_ptr<SingleInstance> makeSessionBusSingleInstance(const QString& busAddress = {});
