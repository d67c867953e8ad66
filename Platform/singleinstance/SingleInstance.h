#pragma once

#include <QString>
#include <QStringList>

#include <chrono>
#include <functional>
#include <memory>

// One running instance per user: the application holds a well-known name for as long as it runs, so a
// second start, and the browser's native host, can find the first. The holder also answers the
// desktop's application requests there: open these URLs, or come forward.
class SingleInstance {
public:
    enum class Claim {
        Claimed,       // this process now holds the name
        HeldByAnother, // another process holds it
        Unavailable,   // there is nowhere to hold it (no session bus)
    };

    // What another process asked of the holder. Called on the thread that claimed, from its event
    // loop; the caller has its answer before these run, so they may take their time.
    struct Requests {
        std::function<void(const QStringList& uris)> open;
        std::function<void()> activate;
    };

    enum class Forward {
        Answered,   // the holder took the request
        Unanswered, // no holder, an error, or no answer in time
        Unavailable,
    };

    // Where the requests are answered, as org.freedesktop.Application.
    static inline const QString objectPath = QStringLiteral("/com/quorrin/velmorith");
    static inline const QString applicationInterface = QStringLiteral("org.freedesktop.Application");

    virtual ~SingleInstance() = default;

    // Set before claim(): the requests are answered before the name is taken, so whoever finds the
    // name can already reach them.
    virtual void setRequests(Requests requests) = 0;
    // Claims `name` until release() or the end of the process. Claiming again while held is fine.
    virtual Claim claim(const QString& name) = 0;
    virtual void release() = 0;
    // Whether this process holds `name` now.
    virtual bool holds(const QString& name) const = 0;
    // Asks the holder of `name` to open `uris` (with none: to come forward), waiting at most
    // `timeout` for its answer. Blocks the calling thread.
    virtual Forward forward(const QString& name, const QStringList& uris,
                            std::chrono::milliseconds timeout) = 0;

    // The process-wide instance: the session-bus back end unless a test installed another.
    static SingleInstance& shared();
    static void setSharedForTesting(std::unique_ptr<SingleInstance> instance);
};

const char* toString(SingleInstance::Claim claim);

// The Linux back end: the name on the user's session bus, over a connection of its own. A test may
// name another bus by its address.
std::unique_ptr<SingleInstance> makeSessionBusSingleInstance(const QString& busAddress = {});
