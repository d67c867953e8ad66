#pragma once

// Only for the AT-SPI back end. libatspi first: GLib's headers use names that Qt defines as macros.
#include <atspi/atspi.h>

#include "AtspiAccessibility.h"
#include "AtspiReadAhead.h"
#include "AtspiReadCache.h"
#include "AtspiWindowWatch.h"

#include <QHash>
#include <QRect>
#include <QSet>
#include <QString>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <poll.h>
#include <thread>
#include <vector>

// The AT-SPI back end's own parts: the owner thread of libatspi (here), what it knows of each
// object, its event handling (AtspiEvents.cpp), element reads (AtspiNodes, AtspiAttributes,
// AtspiGeometry), observers (AtspiObserver) and trust (AtspiTrust).
namespace Atspi {

using Clock = std::chrono::steady_clock;

constexpr auto resultGrace = std::chrono::milliseconds(10);
constexpr QChar objectReplacement(0xFFFC);

inline const QString rootPath = QStringLiteral("/org/a11y/atspi/accessible/root");

inline bool isWindowRole(AtspiRole role) {
    return role == ATSPI_ROLE_FRAME || role == ATSPI_ROLE_WINDOW || role == ATSPI_ROLE_DIALOG ||
           role == ATSPI_ROLE_ALERT || role == ATSPI_ROLE_FILE_CHOOSER;
}

struct Job {
    std::function<void()> work;
    Clock::time_point deadline;
    std::mutex mutex;
    std::condition_variable finished;
    bool done = false;
    std::atomic<bool> abandoned{false};
    QString bus; // the application asked; empty: none in particular
};

// What we remember of one AT-SPI object, attached to it (so it lives and dies with the object).
struct ObjectCache {
    bool roleKnown = false;
    AtspiRole role = ATSPI_ROLE_INVALID;
    QString axRole;
    QString axSubrole;
    bool parentKnown = false;
    AtspiAccessible* parent = nullptr; // ref held
    bool documentNoted = false;        // told to the read cache
    ~ObjectCache() {
        if (parent)
            g_object_unref(parent);
    }
};

ObjectCache& cacheOf(AtspiAccessible* object);

inline QString busOf(AtspiAccessible* object) {
    const AtspiObject* base = reinterpret_cast<const AtspiObject*>(object);
    return base->app && base->app->bus_name ? QString::fromUtf8(base->app->bus_name) : QString();
}

inline QString pathOf(AtspiAccessible* object) {
    const AtspiObject* base = reinterpret_cast<const AtspiObject*>(object);
    return base->path ? QString::fromUtf8(base->path) : QString();
}

QString takeString(gchar* text);

class Observer;

// The one owner of libatspi in the process. Made once and kept for the program's life (its thread
// is never joined), so elements and observers can outlive any one back-end object.
class Owner {
public:
    static Owner& shared() {
        static Owner* owner = new Owner;
        return *owner;
    }

    // Runs `work` on the owner thread unless `deadline` passes first; none when it did, or when the
    // application on `bus` was found hung while the work waited for its turn (a caller that gave up
    // on an earlier call may ask again before the owner thread has seen that call fail).
    template <typename R>
    std::optional<R> run(Clock::time_point deadline, std::function<R()> work, const QString& bus = {}) {
        if (std::this_thread::get_id() == threadId_) {
            deadline_ = deadline;
            return work();
        }
        auto result = std::make_shared<std::optional<R>>();
        auto job = std::make_shared<Job>();
        job->deadline = deadline;
        job->bus = bus;
        job->work = [result, work = std::move(work)] { *result = work(); };
        post(job);
        std::unique_lock lock(job->mutex);
        if (!job->finished.wait_until(lock, deadline + resultGrace, [&] { return job->done; })) {
            job->abandoned = true;
            return std::nullopt;
        }
        return std::move(*result);
    }

    bool initialized();

    // Checks that need no call: the answer, when the element cannot be asked at all.
    std::optional<AXError> precheck(const AXElement& element);

    // Owner thread: whether time is left for one more call, with libatspi's time-out set to it.
    bool arm();

    // Owner thread: the milliseconds left for the call about to be made (at least 1).
    int millisecondsLeft() const;

    // Owner thread: whether an application may be asked for a node's children in one call; one that
    // refused while the per-child read worked is not asked again.
    bool answersChildrenCall(const QString& bus) const { return !refusesChildrenCall_.contains(bus); }
    void refusesChildrenCall(const QString& bus) { refusesChildrenCall_.insert(bus); }

    // Any thread: the children of an element as a one-call read just found them.
    std::optional<std::vector<AXElement>> recentChildren(const AXElement& element);

    void rememberChildren(AtspiAccessible* object, std::vector<AXElement> children);
    // Any thread: the same, for a list read ahead.
    void rememberChildren(const AXElement& element, std::vector<AXElement> children);

    // Owner thread: what a failed call means, and what it says about its application.
    AXError classify(GError* error, const QString& bus);

    void markHung(const QString& bus);

    bool isHung(const QString& bus);

    bool isGone(const QString& bus);

    void markGone(const QString& bus);

    // Owner thread: an element for an object; takes over one reference.
    AXElement wrap(AtspiAccessible* object);

    // Owner thread: libatspi talks to an application over a connection of its own once it knows the
    // application's address, and watches that connection from GLib's default context, which is the
    // GUI thread's: every answer and event of the application would wake that thread, and a message
    // it took in would run libatspi there. The connection is watched from this thread's context instead.
    // The move frees the watches and the wakeup that both threads use: it is made here while the GUI
    // thread waits inside a dispatch of the default context (so it dispatches nothing of them), and
    // between calls (so this thread sends nothing on them).
    void adoptConnection(AtspiAccessible* object);
    // Owner thread: makes the moves waiting while the GUI thread waits for them.
    void moveParkedConnections();
    // The default context's thread: waits a short while for the moves, else asks again a little later.
    static gboolean parkForMoves(gpointer owner);

    // Owner thread: a new reference to the object behind an element, or null.
    static AtspiAccessible* object(const AXElement& element) {
        return static_cast<AtspiAccessible*>(element.backendRef());
    }

    pid_t pidForBus(AtspiAccessible* object, const QString& bus);

    // Owner thread: the application of a process (a new reference), or null.
    AtspiAccessible* applicationOf(pid_t processId);

    // Owner thread: a focused element found by searching, kept until focus events say otherwise.
    void rememberFocus(const QString& bus, AtspiAccessible* focused);

    // Any thread: the focused element of an application's bus as focus events keep it.
    std::optional<AXElement> knownFocus(const QString& bus);

    void mirrorFocus(const QString& bus, const AXElement& element);

    // Owner thread: the focused element of an application as focus events last told (new ref).
    AtspiAccessible* eventFocus(const QString& bus);

    // Any thread: the answers kept from earlier reads (facts, and recent answers events keep true).
    AtspiReadCache& cache() { return cache_; }
    // Any thread: answers read ahead of the reads that will ask for them.
    AtspiReadAhead& readAhead() { return readAhead_; }

    // Any thread: whether everything the applications sent so far has been handled, so that an answer
    // kept under the watch of their events is as true as a fresh read. So only while this thread
    // waits for input outside any call, with no event left to handle and nothing to read.
    bool settled();

    // Owner thread: whether a text event of the application is queued but not handled yet.
    bool textEventQueued(const QString& bus) const;

    std::optional<AXElement> knownApplication(pid_t processId);

    void rememberApplication(pid_t processId, const AXElement& app);

    void forgetApplication(pid_t processId);

    void addObserver(const std::shared_ptr<Observer>& observer);

    void setWindowActivationHandler(AtspiAccessibility::WindowActivationHandler handler);

    std::thread::id threadId() const { return threadId_; }

private:
    Owner();

    void post(const std::shared_ptr<Job>& job);

    void loop();

    void runJobs();

    void releasePending();

    // A name that leaves the bus is an application that quit: its elements are invalid from now on.
    static DBusHandlerResult onBusMessage(DBusConnection*, DBusMessage* message, void* data);

    // libatspi delivers events from inside its own calls: only queue them here.
    static void onEvent(AtspiEvent* event, void* data);

    // The context's poll, noting when this thread waits for input with nothing else to do (a call
    // in progress iterates the context too: that wait does not count).
    static gint pollNoting(GPollFD* fds, guint count, gint timeout);

    // Top-level windows' moves from the X server, so that extents are kept until a window moves.
    void watchWindows();
    gboolean onWindowEvents();

    void handleEvents();

    std::mutex stateMutex_;
    std::condition_variable started_;
    bool ready_ = false;
    bool initialized_ = false;
    QHash<QString, Clock::time_point> hungUntil_;
    QSet<QString> gone_;
    QSet<DBusConnection*> adopted_; // owner thread
    struct ConnectionMoves {
        std::mutex mutex;
        std::condition_variable made;
        std::vector<DBusConnection*> waiting; // adopted, still watched from the default context
        bool asked = false;                   // a wait is posted to the default context
        bool parked = false;                  // the GUI thread waits in its dispatch
        unsigned rounds = 0;                  // moves made so far
    };
    ConnectionMoves moves_;
    static inline Owner* instance_ = nullptr;
    bool inJob_ = false;               // owner thread
    std::atomic<bool> waiting_{false}; // in the context's poll, outside any call
    std::atomic<int> unhandled_{0};    // events queued, not handled yet
    std::mutex pollMutex_;
    std::vector<pollfd> pollFds_; // what that poll watches

    std::mutex queueMutex_;
    std::deque<std::shared_ptr<Job>> jobs_;
    std::shared_ptr<std::mutex> unrefMutex_ = std::make_shared<std::mutex>();
    std::vector<AtspiAccessible*> pendingUnrefs_;

    // Owner thread only.
    std::thread thread_;
    std::thread::id threadId_;
    GMainContext* context_ = nullptr;
    AtspiEventListener* listener_ = nullptr;
    std::unique_ptr<AtspiWindowWatch> windowWatch_;
    Clock::time_point deadline_;
    std::vector<AtspiEvent*> events_;
    QHash<QString, pid_t> pidByBus_;
    QHash<pid_t, AtspiAccessible*> appByPid_;
    QHash<pid_t, Clock::time_point> unknownUntil_;
    QHash<QString, AtspiAccessible*> focusByBus_;
    QHash<QString, QRect> windowBounds_; // bus + path
    QSet<QString> refusesChildrenCall_;

    static QString key(const QString& bus, const QString& path) { return bus + QLatin1Char('\n') + path; }

    AtspiReadCache cache_;
    AtspiReadAhead readAhead_;
    std::mutex factsMutex_;
    QHash<pid_t, AXElement> applications_;
    QHash<QString, AXElement> focusMirror_;
    struct {
        QString key; // bus + path; empty: none
        std::vector<AXElement> children;
        Clock::time_point at;
    } recentChildren_;

    std::mutex observersMutex_;
    std::vector<std::weak_ptr<Observer>> observers_;
    AtspiAccessibility::WindowActivationHandler windowActivation_;
};

inline Owner& owner() {
    return Owner::shared();
}

} // namespace Atspi
