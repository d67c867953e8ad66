// libatspi first: GLib's headers use names that Qt defines as macros.
#include <atspi/atspi.h>
#include <xcb/xcb.h>

#include "AtspiAccessibility.h"

#include "AtspiChildren.h"
#include "AtspiReadCache.h"
#include "AtspiTextOffsets.h"
#include "ScreenGeometry.h"

#include "Platform/foundation/MainThread.h"
#include "Platform/workspace/DBusSignalRelay.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QHash>
#include <QSet>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <deque>
#include <limits>
#include <mutex>
#include <poll.h>
#include <thread>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

constexpr auto hungPause = std::chrono::seconds(2);
constexpr auto unknownAppPause = std::chrono::seconds(1);
constexpr auto trustRefresh = std::chrono::milliseconds(1000);
constexpr auto watchedTrustRefresh = std::chrono::seconds(10); // while the bus launcher tells of changes
constexpr auto resultGrace = std::chrono::milliseconds(10);
constexpr auto settleAllowance = std::chrono::microseconds(200);
constexpr int focusWalkNodes = 600;
constexpr int focusWalkDepth = 24;
constexpr int valueDepth = 4;
constexpr int windowWalk = 64;
constexpr QChar objectReplacement(0xFFFC);

const QString rootPath = QStringLiteral("/org/a11y/atspi/accessible/root");

bool isWindowRole(AtspiRole role) {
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

GQuark cacheQuark() {
    static const GQuark quark = g_quark_from_static_string("pondrel-ax-cache");
    return quark;
}

ObjectCache& cacheOf(AtspiAccessible* object) {
    auto* cache = static_cast<ObjectCache*>(g_object_get_qdata(G_OBJECT(object), cacheQuark()));
    if (!cache) {
        cache = new ObjectCache;
        g_object_set_qdata_full(G_OBJECT(object), cacheQuark(), cache,
                                [](gpointer p) { delete static_cast<ObjectCache*>(p); });
    }
    return *cache;
}

QString busOf(AtspiAccessible* object) {
    const AtspiObject* base = reinterpret_cast<const AtspiObject*>(object);
    return base->app && base->app->bus_name ? QString::fromUtf8(base->app->bus_name) : QString();
}

QString pathOf(AtspiAccessible* object) {
    const AtspiObject* base = reinterpret_cast<const AtspiObject*>(object);
    return base->path ? QString::fromUtf8(base->path) : QString();
}

QString takeString(gchar* text) {
    QString s = text ? QString::fromUtf8(text) : QString();
    g_free(text);
    return s;
}

class ObserverImpl;

// A children list read in one call answers the reads of that list that follow it at once (a count,
// then the members in runs) without asking again.
constexpr auto childrenFresh = std::chrono::milliseconds(50);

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

    bool initialized() {
        std::lock_guard lock(stateMutex_);
        return initialized_;
    }

    // Checks that need no call: the answer, when the element cannot be asked at all.
    std::optional<AXError> precheck(const AXElement& element) {
        if (element.isNull() || element.busName().isEmpty())
            return AXError::invalidUIElement;
        if (element.pid() == getpid())
            return AXError::invalidUIElement;
        std::lock_guard lock(stateMutex_);
        if (!initialized_)
            return AXError::apiDisabled;
        const QString bus = element.busName();
        if (gone_.contains(bus))
            return AXError::invalidUIElement;
        auto hung = hungUntil_.find(bus);
        if (hung != hungUntil_.end()) {
            if (Clock::now() < hung.value())
                return AXError::cannotComplete;
            hungUntil_.erase(hung);
        }
        return std::nullopt;
    }

    // Owner thread: whether time is left for one more call, with libatspi's time-out set to it.
    bool arm() {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline_ - Clock::now()).count();
        if (left <= 0)
            return false;
        atspi_set_timeout(int(left), -1);
        return true;
    }

    // Owner thread: the milliseconds left for the call about to be made (at least 1).
    int millisecondsLeft() const {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline_ - Clock::now()).count();
        return int(std::clamp<long long>(left, 1, 1 << 30));
    }

    // Owner thread: whether an application may be asked for a node's children in one call; one that
    // refused while the per-child read worked is not asked again.
    bool answersChildrenCall(const QString& bus) const { return !refusesChildrenCall_.contains(bus); }
    void refusesChildrenCall(const QString& bus) { refusesChildrenCall_.insert(bus); }

    // Any thread: the children of an element as a one-call read just found them.
    std::optional<std::vector<AXElement>> recentChildren(const AXElement& element) {
        std::lock_guard lock(factsMutex_);
        if (recentChildren_.key != key(element.busName(), element.path()) ||
            Clock::now() - recentChildren_.at >= childrenFresh)
            return std::nullopt;
        return recentChildren_.children;
    }

    void rememberChildren(AtspiAccessible* object, std::vector<AXElement> children) {
        std::vector<AXElement> previous;
        std::lock_guard lock(factsMutex_);
        previous.swap(recentChildren_.children); // released after the lock: on this thread, at once
        recentChildren_ = {key(busOf(object), pathOf(object)), std::move(children), Clock::now()};
    }

    // Owner thread: what a failed call means, and what it says about its application.
    AXError classify(GError* error, const QString& bus) {
        const QString message = QString::fromUtf8(error->message);
        g_error_free(error);
        if (message.contains(QLatin1String("NoReply")) ||
            message.contains(QLatin1String("Did not receive a reply")) ||
            message.contains(QLatin1String("imed out")) ||
            message.contains(QLatin1String("timeout"), Qt::CaseInsensitive)) { // "timeout from dbind" too
            markHung(bus);
            return AXError::cannotComplete;
        }
        if (message.contains(QLatin1String("ServiceUnknown")) ||
            message.contains(QLatin1String("not provided by any")) ||
            message.contains(QLatin1String("NameHasNoOwner")) ||
            message.contains(QLatin1String("no longer exists")) ||
            message.contains(QLatin1String("does not exist"))) {
            markGone(bus);
            return AXError::invalidUIElement;
        }
        if (message.contains(QLatin1String("UnknownObject")) ||
            message.contains(QLatin1String("No such object")))
            return AXError::invalidUIElement;
        if (message.contains(QLatin1String("UnknownMethod")) ||
            message.contains(QLatin1String("No such method")) ||
            message.contains(QLatin1String("No such interface")) ||
            message.contains(QLatin1String("UnknownInterface")) ||
            message.contains(QLatin1String("UnknownProperty")))
            return AXError::attributeUnsupported;
        return AXError::failure;
    }

    void markHung(const QString& bus) {
        std::lock_guard lock(stateMutex_);
        hungUntil_[bus] = Clock::now() + hungPause;
    }

    bool isHung(const QString& bus) {
        if (bus.isEmpty())
            return false;
        std::lock_guard lock(stateMutex_);
        const auto hung = hungUntil_.constFind(bus);
        return hung != hungUntil_.cend() && Clock::now() < hung.value();
    }

    bool isGone(const QString& bus) {
        std::lock_guard lock(stateMutex_);
        return gone_.contains(bus);
    }

    void markGone(const QString& bus) {
        std::lock_guard lock(stateMutex_);
        gone_.insert(bus);
    }

    // Owner thread: an element for an object; takes over one reference.
    AXElement wrap(AtspiAccessible* object) {
        if (!object)
            return {};
        adoptConnection(object);
        const QString bus = busOf(object);
        const pid_t processId = pidForBus(object, bus);
        std::weak_ptr<std::mutex> weakMutex = unrefMutex_;
        auto ref = std::shared_ptr<void>(object, [this, weakMutex](void* p) {
            if (std::this_thread::get_id() == threadId_) {
                g_object_unref(p);
                return;
            }
            if (auto mutex = weakMutex.lock()) {
                std::lock_guard lock(*mutex);
                pendingUnrefs_.push_back(static_cast<AtspiAccessible*>(p));
            }
        });
        return AXElement(bus, pathOf(object), processId, std::move(ref));
    }

    // Owner thread: libatspi talks to an application over a connection of its own once it knows the
    // application's address, and watches that connection from GLib's default context, which is the
    // GUI thread's: every answer and event of the application would wake that thread, and a message
    // it took in would run libatspi there. The connection is watched from this thread's context instead.
    // The move is made where the default context is iterated: it frees the watches that thread may be
    // dispatching at that very moment.
    void adoptConnection(AtspiAccessible* object) {
        const AtspiObject* base = reinterpret_cast<const AtspiObject*>(object);
        DBusConnection* connection = base->app ? base->app->bus : nullptr;
        if (!connection || adopted_.contains(connection))
            return;
        adopted_.insert(dbus_connection_ref(connection)); // kept, so the address names only it
        struct Move {
            DBusConnection* connection;
            GMainContext* context;
        };
        g_main_context_invoke_full(
            g_main_context_default(), G_PRIORITY_DEFAULT,
            [](gpointer data) -> gboolean {
                const auto* move = static_cast<const Move*>(data);
                atspi_dbus_connection_setup_with_g_main(move->connection, move->context);
                return G_SOURCE_REMOVE;
            },
            new Move{connection, context_}, [](gpointer data) { delete static_cast<Move*>(data); });
    }

    // Owner thread: a new reference to the object behind an element, or null.
    static AtspiAccessible* object(const AXElement& element) {
        return static_cast<AtspiAccessible*>(element.backendRef());
    }

    pid_t pidForBus(AtspiAccessible* object, const QString& bus) {
        auto it = pidByBus_.find(bus);
        if (it != pidByBus_.end())
            return it.value();
        // The bus daemon answers this, never the application: a short bound of its own.
        atspi_set_timeout(100, -1);
        GError* error = nullptr;
        const guint processId = atspi_accessible_get_process_id(object, &error);
        arm();
        if (error) {
            g_error_free(error);
            return 0;
        }
        if (processId == 0)
            return 0;
        pidByBus_.insert(bus, pid_t(processId));
        return pid_t(processId);
    }

    // Owner thread: the application of a process (a new reference), or null.
    AtspiAccessible* applicationOf(pid_t processId) {
        auto known = appByPid_.find(processId);
        if (known != appByPid_.end()) {
            {
                std::lock_guard lock(stateMutex_);
                if (gone_.contains(busOf(known.value())))
                    known = appByPid_.end();
            }
            if (known != appByPid_.end())
                return static_cast<AtspiAccessible*>(g_object_ref(known.value()));
            g_object_unref(appByPid_.take(processId));
        }
        auto miss = unknownUntil_.find(processId);
        if (miss != unknownUntil_.end() && Clock::now() < miss.value())
            return nullptr;
        AtspiAccessible* desktop = atspi_get_desktop(0);
        if (!desktop)
            return nullptr;
        AtspiAccessible* found = nullptr;
        GError* error = nullptr;
        const int count = arm() ? atspi_accessible_get_child_count(desktop, &error) : 0;
        if (error)
            g_clear_error(&error);
        for (int i = 0; i < count && !found && arm(); ++i) {
            AtspiAccessible* app = atspi_accessible_get_child_at_index(desktop, i, &error);
            if (error)
                g_clear_error(&error);
            if (!app)
                continue;
            const QString bus = busOf(app);
            bool dead;
            {
                std::lock_guard lock(stateMutex_);
                dead = gone_.contains(bus);
            }
            if (!dead && pidForBus(app, bus) == processId)
                found = app;
            else
                g_object_unref(app);
        }
        g_object_unref(desktop);
        if (!found) {
            unknownUntil_.insert(processId, Clock::now() + unknownAppPause);
            return nullptr;
        }
        appByPid_.insert(processId, static_cast<AtspiAccessible*>(g_object_ref(found)));
        return found;
    }

    // Owner thread: a focused element found by searching, kept until focus events say otherwise.
    void rememberFocus(const QString& bus, AtspiAccessible* focused) {
        if (auto* old = focusByBus_.take(bus))
            g_object_unref(old);
        focusByBus_.insert(bus, static_cast<AtspiAccessible*>(g_object_ref(focused)));
        mirrorFocus(bus, wrap(static_cast<AtspiAccessible*>(g_object_ref(focused))));
    }

    // Any thread: the focused element of an application's bus as focus events keep it.
    std::optional<AXElement> knownFocus(const QString& bus) {
        std::lock_guard lock(factsMutex_);
        auto it = focusMirror_.find(bus);
        if (it == focusMirror_.end())
            return std::nullopt;
        return it.value();
    }

    void mirrorFocus(const QString& bus, const AXElement& element) {
        std::lock_guard lock(factsMutex_);
        if (element.isNull())
            focusMirror_.remove(bus);
        else
            focusMirror_.insert(bus, element);
    }

    // Owner thread: the focused element of an application as focus events last told (new ref).
    AtspiAccessible* eventFocus(const QString& bus) {
        auto it = focusByBus_.find(bus);
        return it == focusByBus_.end() ? nullptr : static_cast<AtspiAccessible*>(g_object_ref(it.value()));
    }

    // Any thread: the answers kept from earlier reads (facts, and recent answers events keep true).
    AtspiReadCache& cache() { return cache_; }

    // Any thread: whether everything the applications sent so far has been handled, so that an answer
    // kept under the watch of their events is as true as a fresh read. So only while this thread
    // waits for input outside any call, with no event left to handle and nothing to read.
    bool settled() {
        // Just after a call it made, this thread is on its way back to its wait: a moment is allowed.
        const auto giveUp = Clock::now() + settleAllowance;
        while (!waiting_.load(std::memory_order_acquire) && Clock::now() < giveUp)
            std::this_thread::yield();
        if (!waiting_.load(std::memory_order_acquire) || unhandled_.load(std::memory_order_acquire) != 0)
            return false;
        std::vector<pollfd> fds;
        {
            std::lock_guard lock(pollMutex_);
            fds = pollFds_;
        }
        if (::poll(fds.data(), nfds_t(fds.size()), 0) != 0)
            return false;
        return waiting_.load(std::memory_order_acquire);
    }

    // Owner thread: whether a text event of the application is queued but not handled yet.
    bool textEventQueued(const QString& bus) const {
        for (AtspiEvent* event : events_)
            if (event->source && event->type && g_str_has_prefix(event->type, "object:text-changed") &&
                busOf(event->source) == bus)
                return true;
        return false;
    }

    std::optional<AXElement> knownApplication(pid_t processId) {
        std::lock_guard lock(factsMutex_);
        auto it = applications_.find(processId);
        if (it == applications_.end())
            return std::nullopt;
        return it.value();
    }

    void rememberApplication(pid_t processId, const AXElement& app) {
        std::lock_guard lock(factsMutex_);
        applications_.insert(processId, app);
    }

    void forgetApplication(pid_t processId) {
        std::lock_guard lock(factsMutex_);
        applications_.remove(processId);
    }

    void addObserver(const std::shared_ptr<ObserverImpl>& observer) {
        std::lock_guard lock(observersMutex_);
        observers_.push_back(observer);
    }

    void setWindowActivationHandler(AtspiAccessibility::WindowActivationHandler handler) {
        std::lock_guard lock(observersMutex_);
        windowActivation_ = std::move(handler);
    }

    std::thread::id threadId() const { return threadId_; }

private:
    Owner() {
        instance_ = this;
        std::unique_lock lock(stateMutex_);
        thread_ = std::thread([this] { loop(); });
        thread_.detach();
        started_.wait(lock, [this] { return ready_; });
    }

    void post(const std::shared_ptr<Job>& job) {
        {
            std::lock_guard lock(queueMutex_);
            jobs_.push_back(job);
        }
        g_main_context_wakeup(context_);
    }

    void loop() {
        threadId_ = std::this_thread::get_id();
        context_ = g_main_context_new();
        g_main_context_set_poll_func(context_, &Owner::pollNoting);
        g_main_context_push_thread_default(context_);
        const int init = atspi_init();
        bool ok = init == 0 || init == 1;
        if (ok) {
            atspi_set_main_context(context_);
            if (DBusConnection* bus = atspi_get_a11y_bus()) {
                dbus_bus_add_match(
                    bus,
                    "type='signal',sender='org.freedesktop.DBus',interface='org.freedesktop.DBus',"
                    "member='NameOwnerChanged'",
                    nullptr);
                dbus_connection_add_filter(bus, &Owner::onBusMessage, this, nullptr);
            }
            listener_ = atspi_event_listener_new(&Owner::onEvent, this, nullptr);
            for (const char* type : {"object:text-changed", "object:state-changed:focused",
                                     "object:bounds-changed", "window:activate", "window:deactivate"}) {
                GError* error = nullptr;
                atspi_event_listener_register(listener_, type, &error);
                if (error)
                    g_error_free(error);
            }
        }
        {
            std::lock_guard lock(stateMutex_);
            initialized_ = ok;
            ready_ = true;
        }
        started_.notify_all();
        for (;;) {
            g_main_context_iteration(context_, TRUE);
            handleEvents();
            runJobs();
            releasePending();
        }
    }

    void runJobs() {
        for (;;) {
            std::shared_ptr<Job> job;
            {
                std::lock_guard lock(queueMutex_);
                if (jobs_.empty())
                    return;
                job = jobs_.front();
                jobs_.pop_front();
            }
            if (!job->abandoned && Clock::now() < job->deadline && !isHung(job->bus)) {
                deadline_ = job->deadline;
                inJob_ = true;
                job->work();
                inJob_ = false;
            }
            {
                std::lock_guard lock(job->mutex);
                job->done = true;
            }
            job->finished.notify_all();
            handleEvents();
        }
    }

    void releasePending() {
        std::vector<AtspiAccessible*> list;
        {
            std::lock_guard lock(*unrefMutex_);
            list.swap(pendingUnrefs_);
        }
        for (AtspiAccessible* object : list)
            g_object_unref(object);
    }

    // A name that leaves the bus is an application that quit: its elements are invalid from now on.
    static DBusHandlerResult onBusMessage(DBusConnection*, DBusMessage* message, void* data) {
        if (dbus_message_is_signal(message, "org.freedesktop.DBus", "NameOwnerChanged")) {
            const char* name = nullptr;
            const char* before = nullptr;
            const char* after = nullptr;
            if (dbus_message_get_args(message, nullptr, DBUS_TYPE_STRING, &name, DBUS_TYPE_STRING, &before,
                                      DBUS_TYPE_STRING, &after, DBUS_TYPE_INVALID) &&
                name && name[0] == ':' && after && !after[0])
                static_cast<Owner*>(data)->markGone(QString::fromUtf8(name));
        }
        return DBUS_HANDLER_RESULT_NOT_YET_HANDLED;
    }

    // libatspi delivers events from inside its own calls: only queue them here.
    static void onEvent(AtspiEvent* event, void* data) {
        auto* self = static_cast<Owner*>(data);
        self->events_.push_back(event);
        self->unhandled_.fetch_add(1, std::memory_order_release);
    }

    // The context's poll, noting when this thread waits for input with nothing else to do (a call
    // in progress iterates the context too: that wait does not count).
    static gint pollNoting(GPollFD* fds, guint count, gint timeout) {
        Owner* self = instance_;
        const bool waiting = timeout != 0 && !self->inJob_;
        if (waiting) {
            std::vector<pollfd> watched;
            for (guint i = 0; i < count; ++i)
                watched.push_back({fds[i].fd, short(fds[i].events), 0});
            std::lock_guard lock(self->pollMutex_);
            self->pollFds_ = std::move(watched);
        }
        self->waiting_.store(waiting, std::memory_order_release);
        const gint ready = g_poll(fds, count, timeout);
        self->waiting_.store(false, std::memory_order_release);
        return ready;
    }

    void handleEvents();

    std::mutex stateMutex_;
    std::condition_variable started_;
    bool ready_ = false;
    bool initialized_ = false;
    QHash<QString, Clock::time_point> hungUntil_;
    QSet<QString> gone_;
    QSet<DBusConnection*> adopted_; // owner thread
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
    std::mutex factsMutex_;
    QHash<pid_t, AXElement> applications_;
    QHash<QString, AXElement> focusMirror_;
    struct {
        QString key; // bus + path; empty: none
        std::vector<AXElement> children;
        Clock::time_point at;
    } recentChildren_;

    std::mutex observersMutex_;
    std::vector<std::weak_ptr<ObserverImpl>> observers_;
    AtspiAccessibility::WindowActivationHandler windowActivation_;
};

// Owner thread helpers ----------------------------------------------------------------------------

Owner& owner() {
    return Owner::shared();
}

// The read cache's name for an object (it needs no reference to it).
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

// A new reference to the parent, or null (with the reason).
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

// The role and subrole the rest of the program knows, from the AT-SPI role and states.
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

QHash<QString, QString> objectAttributes(AtspiAccessible* object, AXError& error) {
    QHash<QString, QString> result;
    if (!owner().arm()) {
        error = AXError::cannotComplete;
        return result;
    }
    GError* gerror = nullptr;
    GHashTable* table = atspi_accessible_get_attributes(object, &gerror);
    if (gerror) {
        error = owner().classify(gerror, busOf(object));
        if (table)
            g_hash_table_unref(table);
        return result;
    }
    error = AXError::success;
    if (!table)
        return result;
    GHashTableIter it;
    gpointer key;
    gpointer value;
    g_hash_table_iter_init(&it, table);
    while (g_hash_table_iter_next(&it, &key, &value))
        result.insert(QString::fromUtf8(static_cast<const char*>(key)),
                      QString::fromUtf8(static_cast<const char*>(value)));
    g_hash_table_unref(table);
    return result;
}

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

// Whoever reads a list of children reads their roles next (a walk decides by them where to go): the
// roles not known yet are asked together, one wait for the lot. A role never changes in an element's
// life; one that does not come this way is read on its own when needed.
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

// The children, each a new reference: in one call where the application answers it, otherwise one
// call each.
AXResult<std::vector<AtspiAccessible*>> childrenOf(AtspiAccessible* object, int from = 0, int max = -1) {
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

// The nearest window at or above an object (new reference), or null.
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

// The application an object belongs to (new reference), or null.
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

// The active window of an application (new reference), or null.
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

// The focused element below a window, or of an application's active window (new ref), or null.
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

// The text of an element, with embedded objects (U+FFFC) replaced by their own text: a run of
// embedded blocks (paragraphs of a content-editable field) joins with line feeds.
AXResult<QString> textOf(AtspiAccessible* object, int depth) {
    AtspiText* text = atspi_accessible_get_text_iface(object);
    if (!text)
        return {AXError::attributeUnsupported, {}};
    if (!owner().arm()) {
        g_object_unref(text);
        return {AXError::cannotComplete, {}};
    }
    GError* error = nullptr;
    QString raw = takeString(atspi_text_get_text(text, 0, -1, &error));
    g_object_unref(text);
    if (error)
        return {owner().classify(error, busOf(object)), {}};
    if (!raw.contains(objectReplacement) || depth >= valueDepth)
        return {AXError::success, raw};
    auto children = childrenOf(object);
    if (!children.ok())
        return {AXError::success, raw};
    QString out;
    std::size_t next = 0;
    bool previousEmbedded = false;
    for (const QChar c : raw) {
        if (c != objectReplacement) {
            out += c;
            previousEmbedded = false;
            continue;
        }
        if (previousEmbedded)
            out += QLatin1Char('\n');
        if (next < children.value.size()) {
            const auto inner = textOf(children.value[next], depth + 1);
            if (inner.ok())
                out += inner.value;
        }
        ++next;
        previousEmbedded = true;
    }
    unrefAll(children.value);
    return {AXError::success, out};
}

// The pixel ratio of the primary screen: device pixels per point.
double screenRatio() {
    if (const auto primary = ScreenGeometry::current()->primaryScreen())
        return primary->devicePixelRatio > 0 ? primary->devicePixelRatio : 1;
    return 1;
}

// The X windows of a process with their geometry in root pixels.
std::vector<QRect> xWindowsOf(pid_t processId) {
    std::vector<QRect> out;
    static xcb_connection_t* connection = [] {
        xcb_connection_t* c = xcb_connect(nullptr, nullptr);
        if (c && xcb_connection_has_error(c)) {
            xcb_disconnect(c);
            c = nullptr;
        }
        return c;
    }();
    if (!connection)
        return out;
    auto atom = [](const char* name) {
        xcb_intern_atom_reply_t* r = xcb_intern_atom_reply(
            connection, xcb_intern_atom(connection, 0, uint16_t(strlen(name)), name), nullptr);
        const xcb_atom_t a = r ? r->atom : xcb_atom_t(XCB_ATOM_NONE);
        free(r);
        return a;
    };
    static const xcb_atom_t clientList = atom("_NET_CLIENT_LIST");
    static const xcb_atom_t wmPid = atom("_NET_WM_PID");
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    xcb_get_property_reply_t* list = xcb_get_property_reply(
        connection, xcb_get_property(connection, 0, root, clientList, XCB_ATOM_WINDOW, 0, 4096), nullptr);
    if (!list)
        return out;
    const auto* windows = static_cast<const xcb_window_t*>(xcb_get_property_value(list));
    const int count = xcb_get_property_value_length(list) / 4;
    for (int i = 0; i < count; ++i) {
        xcb_get_property_reply_t* p = xcb_get_property_reply(
            connection, xcb_get_property(connection, 0, windows[i], wmPid, XCB_ATOM_CARDINAL, 0, 1), nullptr);
        const bool mine =
            p && xcb_get_property_value_length(p) == 4 &&
            *static_cast<const std::uint32_t*>(xcb_get_property_value(p)) == std::uint32_t(processId);
        free(p);
        if (!mine)
            continue;
        xcb_get_geometry_reply_t* g =
            xcb_get_geometry_reply(connection, xcb_get_geometry(connection, windows[i]), nullptr);
        xcb_translate_coordinates_reply_t* t = xcb_translate_coordinates_reply(
            connection, xcb_translate_coordinates(connection, windows[i], root, 0, 0), nullptr);
        if (g && t)
            out.push_back(QRect(t->dst_x, t->dst_y, g->width, g->height));
        free(g);
        free(t);
    }
    free(list);
    return out;
}

// How many of an application's AT-SPI pixels make one point. On a scaled screen toolkits differ:
// some report logical pixels, some device pixels. An application reports logical pixels when its
// window's extents times the ratio match its X window; device pixels otherwise.
double pixelsPerPoint(AtspiAccessible* object) {
    const double ratio = screenRatio();
    if (std::abs(ratio - 1) < 0.01)
        return 1;
    static auto& byBus = *new QHash<QString, double>; // owner thread only; kept to the end
    const QString bus = busOf(object);
    if (auto it = byBus.find(bus); it != byBus.end())
        return it.value();
    double perPoint = 1;
    const pid_t processId = owner().pidForBus(object, bus);
    const auto windows = xWindowsOf(processId);
    AtspiAccessible* app = applicationRootOfBus(object);
    if (app && !windows.empty()) {
        auto children = childrenOf(app);
        if (children.ok()) {
            for (auto* child : children.value) {
                AtspiComponent* component = atspi_accessible_get_component_iface(child);
                if (!component)
                    continue;
                AtspiRect* r = owner().arm()
                                   ? atspi_component_get_extents(component, ATSPI_COORD_TYPE_SCREEN, nullptr)
                                   : nullptr;
                g_object_unref(component);
                if (!r)
                    continue;
                const double w = r->width;
                g_free(r);
                if (w <= 0)
                    continue;
                for (const QRect& x : windows) {
                    if (std::abs(w * ratio - x.width()) <= 0.1 * x.width()) {
                        perPoint = 1; // logical
                        goto decided;
                    }
                    if (std::abs(w - x.width()) <= 0.1 * x.width()) {
                        perPoint = ratio; // device
                        goto decided;
                    }
                }
            }
        decided:
            unrefAll(children.value);
        }
    }
    if (app)
        g_object_unref(app);
    byBus.insert(bus, perPoint);
    return perPoint;
}

// Web content may be in another unit than its browser's own interface (Chromium reports its pages
// in device pixels and its toolbar in logical ones): a document wider, in logical pixels, than any
// window of its process can hold is in device pixels.
std::optional<double> documentPixelsPerPoint(AtspiAccessible* object) {
    const double ratio = screenRatio();
    if (std::abs(ratio - 1) < 0.01)
        return std::nullopt;
    AtspiAccessible* current = static_cast<AtspiAccessible*>(g_object_ref(object));
    AtspiAccessible* document = nullptr;
    for (int i = 0; i < 40 && current; ++i) {
        const auto role = roleOf(current);
        if (!role.ok())
            break;
        if (role.value == ATSPI_ROLE_DOCUMENT_WEB) {
            document = current;
            current = nullptr;
            break;
        }
        if (role.value == ATSPI_ROLE_APPLICATION)
            break;
        const auto parent = parentOf(current);
        g_object_unref(current);
        current = parent.ok() ? parent.value : nullptr;
    }
    if (current)
        g_object_unref(current);
    if (!document)
        return std::nullopt;
    static auto& byDocument = *new QHash<QString, double>; // owner thread only; kept to the end
    const QString key = busOf(document) + pathOf(document);
    if (auto it = byDocument.find(key); it != byDocument.end()) {
        g_object_unref(document);
        return it.value();
    }
    std::optional<double> result;
    AtspiComponent* component = atspi_accessible_get_component_iface(document);
    AtspiRect* r = component && owner().arm()
                       ? atspi_component_get_extents(component, ATSPI_COORD_TYPE_SCREEN, nullptr)
                       : nullptr;
    if (component)
        g_object_unref(component);
    if (r && r->width > 0) {
        int widest = 0;
        for (const QRect& x : xWindowsOf(owner().pidForBus(document, busOf(document))))
            widest = std::max(widest, x.width());
        if (widest > 0) {
            result = r->width * ratio > widest * 1.1 ? ratio : 1.0;
            byDocument.insert(key, *result);
        }
    }
    g_free(r);
    g_object_unref(document);
    return result;
}

// AT-SPI screen pixels become points at the primary screen's top-left.
QRectF toAccessibilityPoints(AtspiAccessible* object, const AtspiRect& r) {
    const double perPoint = documentPixelsPerPoint(object).value_or(pixelsPerPoint(object));
    return QRectF(r.x / perPoint, r.y / perPoint, r.width / perPoint, r.height / perPoint);
}

AXResult<QRectF> extentsOf(AtspiAccessible* object) {
    if (!ScreenGeometry::current()->globalPositionsAvailable())
        return {AXError::noValue, {}};
    AtspiComponent* component = atspi_accessible_get_component_iface(object);
    if (!component)
        return {AXError::attributeUnsupported, {}};
    if (!owner().arm()) {
        g_object_unref(component);
        return {AXError::cannotComplete, {}};
    }
    GError* error = nullptr;
    AtspiRect* rect = atspi_component_get_extents(component, ATSPI_COORD_TYPE_SCREEN, &error);
    g_object_unref(component);
    if (error) {
        if (rect)
            g_free(rect);
        return {owner().classify(error, busOf(object)), {}};
    }
    if (!rect)
        return {AXError::noValue, {}};
    const QRectF result = toAccessibilityPoints(object, *rect);
    g_free(rect);
    return {AXError::success, result};
}

// The web document below a window (new ref), or null when there is none to find.
AtspiAccessible* webDocumentIn(AtspiAccessible* window) {
    AtspiCollection* collection = atspi_accessible_get_collection_iface(window);
    if (!collection)
        return nullptr;
    GArray* roles = g_array_new(FALSE, FALSE, sizeof(AtspiRole));
    AtspiRole web = ATSPI_ROLE_DOCUMENT_WEB;
    g_array_append_val(roles, web);
    AtspiStateSet* states = atspi_state_set_new(nullptr);
    atspi_state_set_add(states, ATSPI_STATE_SHOWING);
    AtspiMatchRule* rule =
        atspi_match_rule_new(states, ATSPI_Collection_MATCH_ALL, nullptr, ATSPI_Collection_MATCH_ALL, roles,
                             ATSPI_Collection_MATCH_ANY, nullptr, ATSPI_Collection_MATCH_ALL, FALSE);
    GError* error = nullptr;
    GArray* matches =
        owner().arm() ? atspi_collection_get_matches(collection, rule, ATSPI_Collection_SORT_ORDER_CANONICAL,
                                                     1, TRUE, &error)
                      : nullptr;
    g_object_unref(rule);
    g_object_unref(states);
    g_array_free(roles, TRUE);
    g_object_unref(collection);
    if (error)
        g_error_free(error);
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

AXResult<QString> documentURI(AtspiAccessible* document) {
    AtspiDocument* iface = atspi_accessible_get_document_iface(document);
    if (!iface)
        return {AXError::attributeUnsupported, {}};
    if (!owner().arm()) {
        g_object_unref(iface);
        return {AXError::cannotComplete, {}};
    }
    GError* error = nullptr;
    gchar name[] = "URI";
    QString uri = takeString(atspi_document_get_document_attribute_value(iface, name, &error));
    g_object_unref(iface);
    if (error)
        return {owner().classify(error, busOf(document)), {}};
    if (uri.isEmpty())
        return {AXError::noValue, {}};
    return {AXError::success, uri};
}

// How the element's value lines up with the offsets its application counts: read from its text (one
// call; one more where the text holds a character beyond the basic plane, and the embedded objects'
// own values where it holds any). None, with `error`, when the text cannot be read.
std::optional<AtspiTextOffsets> textOffsetsOf(AtspiAccessible* object, AtspiText* text, AXError& error) {
    const auto role = roleOf(object);
    if (!role.ok()) {
        error = role.error;
        return std::nullopt;
    }
    // A secret is never read, not even to count it: its offsets stay as they are.
    if (role.value == ATSPI_ROLE_PASSWORD_TEXT)
        return AtspiTextOffsets(QString(), 0);
    if (!owner().arm()) {
        error = AXError::cannotComplete;
        return std::nullopt;
    }
    GError* gerror = nullptr;
    const QString raw = takeString(atspi_text_get_text(text, 0, -1, &gerror));
    if (gerror) {
        error = owner().classify(gerror, busOf(object));
        return std::nullopt;
    }
    // Without a surrogate both units count alike: the count would tell nothing.
    int count = int(raw.size());
    if (std::any_of(raw.begin(), raw.end(), [](QChar c) { return c.isSurrogate(); })) {
        if (!owner().arm()) {
            error = AXError::cannotComplete;
            return std::nullopt;
        }
        count = atspi_text_get_character_count(text, &gerror);
        if (gerror) {
            error = owner().classify(gerror, busOf(object));
            return std::nullopt;
        }
    }
    std::optional<std::vector<QString>> embedded;
    if (raw.contains(objectReplacement)) {
        auto children = childrenOf(object);
        if (children.ok()) {
            embedded.emplace();
            for (AtspiAccessible* child : children.value) {
                const auto inner = textOf(child, 1);
                embedded->push_back(inner.ok() ? inner.value : QString());
            }
            unrefAll(children.value);
        }
    }
    return AtspiTextOffsets(raw, count, embedded);
}

std::vector<AXElement> wrapAll(std::vector<AtspiAccessible*>& list) {
    std::vector<AXElement> out;
    out.reserve(list.size());
    for (auto* o : list)
        out.push_back(owner().wrap(o));
    list.clear();
    return out;
}

// Reads an attribute of `object` (named `self`), telling the read cache what it learnt.
AXResult<AXValue> readAttribute(AtspiAccessible* object, const AXElement& self, const QString& attribute,
                                bool useEvents) {
    using R = AXResult<AXValue>;
    AtspiReadCache& kept = owner().cache();
    if (attribute == QLatin1String("AXManualAccessibility") ||
        attribute == QLatin1String("AXEnhancedUserInterface"))
        return {AXError::attributeUnsupported, {}};
    if (attribute == QLatin1String("AXRole") || attribute == QLatin1String("AXSubrole")) {
        const auto role = axRoleOf(object);
        if (!role.ok())
            return {role.error, {}};
        const QString& value = attribute == QLatin1String("AXRole") ? role.value.first : role.value.second;
        if (value.isEmpty())
            return {AXError::noValue, {}};
        return {AXError::success, AXValue(value)};
    }
    const auto role = roleOf(object);
    if (!role.ok())
        return {role.error, {}};
    const bool isApplication = role.value == ATSPI_ROLE_APPLICATION;
    if (ObjectCache& facts = cacheOf(object); !facts.documentNoted) {
        // Only a web document has an address: no later read of another element's AXURL asks for one.
        facts.documentNoted = true;
        kept.noteDocument(self,
                          role.value == ATSPI_ROLE_DOCUMENT_WEB || role.value == ATSPI_ROLE_DOCUMENT_FRAME);
    }
    if (attribute == QLatin1String("AXParent")) {
        if (isApplication) {
            kept.noteParent(self, AXElement());
            return {AXError::noValue, {}};
        }
        const auto parent = parentOf(object);
        if (parent.ok() || parent.error == AXError::noValue) {
            const AXElement wrapped = parent.ok() ? owner().wrap(parent.value) : AXElement();
            kept.noteParent(self, wrapped);
            if (wrapped.isNull())
                return {AXError::noValue, {}};
            return {AXError::success, AXValue(wrapped)};
        }
        return {parent.error, {}};
    }
    if (attribute == QLatin1String("AXChildren")) {
        auto children = childrenOf(object);
        if (!children.ok())
            return {children.error, {}};
        return {AXError::success, AXValue(wrapAll(children.value))};
    }
    if (attribute == QLatin1String("AXRoleDescription")) {
        if (!owner().arm())
            return {AXError::cannotComplete, {}};
        GError* error = nullptr;
        QString text = takeString(atspi_accessible_get_localized_role_name(object, &error));
        if (error)
            return {owner().classify(error, busOf(object)), {}};
        kept.noteRoleDescription(self, text);
        return {AXError::success, AXValue(text)};
    }
    if (attribute == QLatin1String("AXTitle") || attribute == QLatin1String("AXDescription")) {
        if (!owner().arm())
            return {AXError::cannotComplete, {}};
        GError* error = nullptr;
        QString text = takeString(attribute == QLatin1String("AXTitle")
                                      ? atspi_accessible_get_name(object, &error)
                                      : atspi_accessible_get_description(object, &error));
        if (error)
            return {owner().classify(error, busOf(object)), {}};
        return {AXError::success, AXValue(text)};
    }
    if (attribute == QLatin1String("AXIdentifier")) {
        if (!owner().arm())
            return {AXError::cannotComplete, {}};
        GError* error = nullptr;
        QString id = takeString(atspi_accessible_get_accessible_id(object, &error));
        if (error)
            return {owner().classify(error, busOf(object)), {}};
        if (id.isEmpty())
            return {AXError::noValue, {}};
        return {AXError::success, AXValue(id)};
    }
    if (attribute == QLatin1String("AXPlaceholderValue") || attribute == QLatin1String("AXDOMIdentifier")) {
        AXError error;
        const auto attributes = objectAttributes(object, error);
        if (error != AXError::success)
            return {error, {}};
        auto pick = [&](const QString& key) -> AXResult<AXValue> {
            const auto it = attributes.find(key);
            if (it != attributes.end() && !it.value().isEmpty())
                return {AXError::success, AXValue(it.value())};
            // Chromium names a field after its placeholder and says so instead of giving it apart.
            if (key == QLatin1String("placeholder-text") &&
                attributes.value(QStringLiteral("name-from")) == QLatin1String("placeholder")) {
                GError* gerror = nullptr;
                const QString name =
                    owner().arm() ? takeString(atspi_accessible_get_name(object, &gerror)) : QString();
                if (gerror)
                    return {owner().classify(gerror, busOf(object)), {}};
                if (!name.isEmpty())
                    return {AXError::success, AXValue(name)};
            }
            return {AXError::noValue, {}};
        };
        const auto placeholder = pick(QStringLiteral("placeholder-text"));
        const auto domIdentifier = pick(QStringLiteral("id"));
        kept.noteAttributes(self, placeholder, domIdentifier, Clock::now());
        return attribute == QLatin1String("AXDOMIdentifier") ? domIdentifier : placeholder;
    }
    if (attribute == QLatin1String("AXValue")) {
        if (role.value == ATSPI_ROLE_PASSWORD_TEXT)
            return {AXError::noValue, {}}; // a secret is never read
        if (role.value == ATSPI_ROLE_PUSH_BUTTON || role.value == ATSPI_ROLE_MENU_ITEM)
            return {AXError::attributeUnsupported, {}}; // a button's label is its title
        const auto text = textOf(object, 0);
        if (text.ok()) {
            // Only editable text is kept: toolkits tell of each of its changes (screen readers echo
            // typing from them), where a label may change with no text event at all.
            const QString& known = cacheOf(object).axRole;
            if (known == QLatin1String("AXTextArea") || known == QLatin1String("AXTextField")) {
                // A change told while this read waited is handled after it: this text may already be
                // the changed one, or not.
                if (owner().textEventQueued(self.busName()))
                    kept.textChanged(self.busName());
                kept.noteText(self, text.value, Clock::now());
            }
            return {AXError::success, AXValue(text.value)};
        }
        if (text.error != AXError::attributeUnsupported)
            return {text.error, {}};
        AtspiValue* value = atspi_accessible_get_value_iface(object);
        if (!value)
            return {AXError::attributeUnsupported, {}};
        GError* error = nullptr;
        const double number = owner().arm() ? atspi_value_get_current_value(value, &error) : 0;
        g_object_unref(value);
        if (error)
            return {owner().classify(error, busOf(object)), {}};
        return {AXError::success, AXValue(number)};
    }
    if (attribute == QLatin1String("AXURL")) {
        if (role.value != ATSPI_ROLE_DOCUMENT_WEB && role.value != ATSPI_ROLE_DOCUMENT_FRAME)
            return {AXError::attributeUnsupported, {}};
        const auto uri = documentURI(object);
        if (!uri.ok())
            return {uri.error, {}};
        const R address{AXError::success, AXValue(QUrl(uri.value))};
        kept.noteDocumentURI(self, address, Clock::now());
        return address;
    }
    const bool window = !isApplication && isWindow(object).value;
    if (attribute == QLatin1String("AXDocument")) {
        if (!window)
            return {AXError::attributeUnsupported, {}};
        AtspiAccessible* document = webDocumentIn(object);
        if (!document)
            return {AXError::attributeUnsupported, {}};
        const auto uri = documentURI(document);
        g_object_unref(document);
        if (!uri.ok())
            return {uri.error, {}};
        return {AXError::success, AXValue(uri.value)};
    }
    if (attribute == QLatin1String("AXWindow")) {
        if (isApplication)
            return {AXError::attributeUnsupported, {}};
        const auto found = windowOf(object);
        if (!found.ok())
            return {found.error, {}};
        const AXElement window = owner().wrap(found.value);
        kept.noteWindow(self, window);
        return {AXError::success, AXValue(window)};
    }
    if (attribute == QLatin1String("AXWindows") || attribute == QLatin1String("AXFocusedWindow")) {
        if (!isApplication)
            return {AXError::attributeUnsupported, {}};
        if (attribute == QLatin1String("AXFocusedWindow")) {
            // The window active last time, when it still is, without looking at every window.
            if (const auto previous = kept.lastActiveWindow(self)) {
                if (AtspiAccessible* last = Owner::object(*previous);
                    last && States(last).has(ATSPI_STATE_ACTIVE)) {
                    kept.noteActiveWindow(self, *previous, Clock::now());
                    return {AXError::success, AXValue(*previous)};
                }
            }
            AtspiAccessible* window = activeWindowOf(object);
            if (!window)
                return {AXError::noValue, {}};
            const AXElement active = owner().wrap(window);
            kept.noteActiveWindow(self, active, Clock::now());
            return {AXError::success, AXValue(active)};
        }
        auto children = childrenOf(object);
        if (!children.ok())
            return {children.error, {}};
        std::vector<AtspiAccessible*> windows;
        for (auto* child : children.value) {
            if (isWindow(child).value)
                windows.push_back(child);
            else
                g_object_unref(child);
        }
        children.value.clear();
        return {AXError::success, AXValue(wrapAll(windows))};
    }
    if (attribute == QLatin1String("AXFocusedUIElement")) {
        if (!isApplication && !window)
            return {AXError::attributeUnsupported, {}};
        AtspiAccessible* focused = focusedIn(object, isApplication, useEvents);
        if (!focused)
            return {owner().arm() ? AXError::noValue : AXError::cannotComplete, {}};
        return {AXError::success, AXValue(owner().wrap(focused))};
    }
    if (attribute == QLatin1String("AXFocused")) {
        return {AXError::success, AXValue(States(object).has(ATSPI_STATE_FOCUSED))};
    }
    if (attribute == QLatin1String("AXMinimized")) {
        if (!window)
            return {AXError::attributeUnsupported, {}};
        const States states(object);
        const bool minimized = states.has(ATSPI_STATE_ICONIFIED);
        if (states.set)
            kept.noteMinimized(self, minimized, Clock::now());
        return {AXError::success, AXValue(minimized)};
    }
    if (attribute == QLatin1String("AXPosition") || attribute == QLatin1String("AXSize")) {
        const auto extents = extentsOf(object);
        if (!extents.ok())
            return {extents.error, {}};
        kept.noteExtents(self, extents.value, Clock::now());
        if (attribute == QLatin1String("AXPosition"))
            return {AXError::success, AXValue(extents.value.topLeft())};
        return {AXError::success, AXValue(extents.value.size())};
    }
    if (attribute == QLatin1String("AXSelectedTextRange")) {
        AtspiText* text = atspi_accessible_get_text_iface(object);
        if (!text)
            return {AXError::attributeUnsupported, {}};
        GError* error = nullptr;
        const int selections = owner().arm() ? atspi_text_get_n_selections(text, &error) : -1;
        int start = 0;
        int end = 0;
        if (!error && selections > 0 && owner().arm()) {
            AtspiRange* r = atspi_text_get_selection(text, 0, &error);
            if (r) {
                start = r->start_offset;
                end = r->end_offset;
                g_free(r);
            }
        } else if (!error && owner().arm()) {
            start = end = atspi_text_get_caret_offset(text, &error);
        }
        if (error) {
            g_object_unref(text);
            return {owner().classify(error, busOf(object)), {}};
        }
        if (selections < 0) {
            g_object_unref(text);
            return {AXError::cannotComplete, {}};
        }
        AXError offsetsError = AXError::success;
        const auto offsets = textOffsetsOf(object, text, offsetsError);
        g_object_unref(text);
        if (!offsets)
            return {offsetsError, {}};
        const qint64 location = offsets->startToValue(start);
        const qint64 length = end > start ? std::max<qint64>(0, offsets->endToValue(end) - location) : 0;
        return {AXError::success, AXValue(AXTextRange{location, length})};
    }
    return {AXError::attributeUnsupported, {}};
}

AXError writeAttribute(AtspiAccessible* object, const QString& attribute, const AXValue& value) {
    if (attribute == QLatin1String("AXValue")) {
        const auto text = value.text();
        if (!text)
            return AXError::illegalArgument;
        AtspiEditableText* editable = atspi_accessible_get_editable_text_iface(object);
        if (!editable)
            return AXError::attributeUnsupported;
        if (!owner().arm()) {
            g_object_unref(editable);
            return AXError::cannotComplete;
        }
        GError* error = nullptr;
        const gboolean ok =
            atspi_editable_text_set_text_contents(editable, text->toUtf8().constData(), &error);
        g_object_unref(editable);
        owner().cache().textChanged(busOf(object)); // whatever came of it, the kept text is old
        if (error)
            return owner().classify(error, busOf(object));
        return ok ? AXError::success : AXError::failure;
    }
    if (attribute == QLatin1String("AXFocused")) {
        const auto flag = value.boolean();
        if (!flag)
            return AXError::illegalArgument;
        if (!*flag)
            return AXError::success;
        AtspiComponent* component = atspi_accessible_get_component_iface(object);
        if (!component)
            return AXError::attributeUnsupported;
        GError* error = nullptr;
        const gboolean ok = owner().arm() ? atspi_component_grab_focus(component, &error) : FALSE;
        g_object_unref(component);
        if (error)
            return owner().classify(error, busOf(object));
        return ok ? AXError::success : AXError::cannotComplete;
    }
    if (attribute == QLatin1String("AXSelectedTextRange")) {
        const auto range = value.range();
        if (!range || range->location < 0 || range->length < 0)
            return AXError::illegalArgument;
        AtspiText* text = atspi_accessible_get_text_iface(object);
        if (!text)
            return AXError::attributeUnsupported;
        AXError offsetsError = AXError::success;
        const auto offsets = textOffsetsOf(object, text, offsetsError);
        if (!offsets) {
            g_object_unref(text);
            return offsetsError;
        }
        const qint64 from = offsets->startToApplication(range->location);
        const qint64 to =
            range->length == 0 ? from : offsets->endToApplication(range->location + range->length);
        if (to > std::numeric_limits<int>::max()) {
            g_object_unref(text);
            return AXError::illegalArgument;
        }
        GError* error = nullptr;
        gboolean ok = FALSE;
        const int start = int(from);
        const int end = int(to);
        if (owner().arm()) {
            if (range->length == 0) {
                ok = atspi_text_set_caret_offset(text, start, &error);
            } else {
                const int selections = atspi_text_get_n_selections(text, &error);
                if (!error && owner().arm())
                    ok = selections > 0 ? atspi_text_set_selection(text, 0, start, end, &error)
                                        : atspi_text_add_selection(text, start, end, &error);
            }
        }
        g_object_unref(text);
        if (error)
            return owner().classify(error, busOf(object));
        return ok ? AXError::success : AXError::failure;
    }
    return AXError::attributeUnsupported;
}

AXResult<bool> settable(AtspiAccessible* object, const QString& attribute) {
    if (attribute == QLatin1String("AXValue")) {
        const auto role = roleOf(object);
        if (!role.ok())
            return {role.error, false};
        AtspiEditableText* editable = atspi_accessible_get_editable_text_iface(object);
        if (editable)
            g_object_unref(editable);
        return {AXError::success, editable != nullptr && States(object).has(ATSPI_STATE_EDITABLE)};
    }
    if (attribute == QLatin1String("AXSelectedTextRange")) {
        AtspiText* text = atspi_accessible_get_text_iface(object);
        if (text)
            g_object_unref(text);
        return {AXError::success, text != nullptr && States(object).has(ATSPI_STATE_EDITABLE)};
    }
    if (attribute == QLatin1String("AXFocused"))
        return {AXError::success, States(object).has(ATSPI_STATE_FOCUSABLE)};
    return {AXError::success, false};
}

// Observers -----------------------------------------------------------------------------------------

class ObserverImpl : public AXObserver, public std::enable_shared_from_this<ObserverImpl> {
public:
    ObserverImpl(pid_t pid, Callback callback) : pid_(pid), callback_(std::move(callback)) {}

    pid_t pid() const override { return pid_; }

    static bool supported(const QString& name) {
        return name == QLatin1String("AXValueChanged") || name == QLatin1String("AXWindowMoved") ||
               name == QLatin1String("AXWindowResized");
    }

    AXError addNotification(const AXElement& element, const QString& notification) override {
        if (element.isNull())
            return AXError::invalidUIElement;
        if (!supported(notification))
            return AXError::notificationUnsupported;
        if (element.pid() != pid_)
            return AXError::invalidUIElement;
        std::lock_guard lock(mutex_);
        for (const auto& r : registrations_)
            if (r.first == element && r.second == notification)
                return AXError::notificationAlreadyRegistered;
        registrations_.push_back({element, notification});
        return AXError::success;
    }

    AXError removeNotification(const AXElement& element, const QString& notification) override {
        std::lock_guard lock(mutex_);
        for (auto it = registrations_.begin(); it != registrations_.end(); ++it) {
            if (it->first == element && it->second == notification) {
                registrations_.erase(it);
                return AXError::success;
            }
        }
        return AXError::notificationNotRegistered;
    }

    // Owner thread: the registered elements for a notification.
    std::vector<AXElement> registered(const QString& notification) {
        std::lock_guard lock(mutex_);
        std::vector<AXElement> out;
        for (const auto& r : registrations_)
            if (r.second == notification)
                out.push_back(r.first);
        return out;
    }

    bool isRegistered(const AXElement& element, const QString& notification) {
        std::lock_guard lock(mutex_);
        for (const auto& r : registrations_)
            if (r.first == element && r.second == notification)
                return true;
        return false;
    }

    void deliver(const AXElement& element, const QString& notification) {
        std::weak_ptr<ObserverImpl> weak = weak_from_this();
        runOnMain([weak, element, notification] {
            auto self = weak.lock();
            if (self && self->isRegistered(element, notification))
                self->callback_(element, notification);
        });
    }

private:
    pid_t pid_;
    Callback callback_;
    std::mutex mutex_;
    std::vector<std::pair<AXElement, QString>> registrations_;
};

void Owner::handleEvents() {
    while (!events_.empty()) {
        std::vector<AtspiEvent*> batch;
        batch.swap(events_);
        std::vector<std::shared_ptr<ObserverImpl>> observers;
        AtspiAccessibility::WindowActivationHandler activation;
        {
            std::lock_guard lock(observersMutex_);
            for (auto it = observers_.begin(); it != observers_.end();) {
                if (auto o = it->lock()) {
                    observers.push_back(o);
                    ++it;
                } else {
                    it = observers_.erase(it);
                }
            }
            activation = windowActivation_;
        }
        // Events are handled with a short budget of their own: they must not hold up callers.
        const auto savedDeadline = deadline_;
        deadline_ = Clock::now() + std::chrono::milliseconds(50);
        for (AtspiEvent* event : batch) {
            if (!event->source) {
                g_boxed_free(ATSPI_TYPE_EVENT, event);
                continue;
            }
            adoptConnection(event->source);
            const QString type = QString::fromUtf8(event->type);
            const QString bus = busOf(event->source);
            // What the event changes is read afresh from now on.
            if (type.startsWith(QLatin1String("object:text-changed")))
                cache_.textChanged(bus);
            else if (type.startsWith(QLatin1String("object:bounds-changed")))
                cache_.boundsChanged(bus);
            else if (type.startsWith(QLatin1String("window:")))
                cache_.windowChanged(bus);
            if (type.startsWith(QLatin1String("window:activate")))
                cache_.noteActiveWindow(AXElement(bus, rootPath, 0),
                                        wrap(static_cast<AtspiAccessible*>(g_object_ref(event->source))),
                                        Clock::now());
            if (type.startsWith(QLatin1String("object:state-changed:focused"))) {
                if (event->detail1) {
                    rememberFocus(bus, event->source);
                } else {
                    auto it = focusByBus_.find(bus);
                    if (it != focusByBus_.end() && it.value() == event->source) {
                        g_object_unref(it.value());
                        focusByBus_.erase(it);
                        mirrorFocus(bus, AXElement());
                    }
                }
            } else if (type.startsWith(QLatin1String("window:activate")) ||
                       type.startsWith(QLatin1String("window:deactivate"))) {
                if (activation) {
                    const pid_t processId = pidForBus(event->source, bus);
                    if (processId <= 0) {
                        g_boxed_free(ATSPI_TYPE_EVENT, event);
                        continue;
                    }
                    const bool active = type.startsWith(QLatin1String("window:activate"));
                    runOnMain([activation, processId, active] { activation(processId, active); });
                }
            } else if (!observers.empty()) {
                const pid_t processId = pidForBus(event->source, bus);
                std::vector<std::shared_ptr<ObserverImpl>> mine;
                for (auto& o : observers)
                    if (o->pid() == processId)
                        mine.push_back(o);
                if (!mine.empty()) {
                    if (type.startsWith(QLatin1String("object:text-changed"))) {
                        // The registered element, or the nearest registered ancestor of the source.
                        AtspiAccessible* node = static_cast<AtspiAccessible*>(g_object_ref(event->source));
                        for (int depth = 0; node && depth < 8; ++depth) {
                            const AXElement candidate(bus, pathOf(node), processId);
                            bool matched = false;
                            for (auto& o : mine) {
                                for (const AXElement& e : o->registered(QStringLiteral("AXValueChanged"))) {
                                    if (e == candidate) {
                                        o->deliver(e, QStringLiteral("AXValueChanged"));
                                        matched = true;
                                    }
                                }
                            }
                            if (matched)
                                break;
                            const auto parent = parentOf(node);
                            g_object_unref(node);
                            node = parent.ok() ? parent.value : nullptr;
                        }
                        if (node)
                            g_object_unref(node);
                    } else if (type.startsWith(QLatin1String("object:bounds-changed"))) {
                        if (isWindow(event->source).value && G_VALUE_HOLDS_BOXED(&event->any_data)) {
                            const auto* r =
                                static_cast<const AtspiRect*>(g_value_get_boxed(&event->any_data));
                            const QString key = bus + pathOf(event->source);
                            const QRect now = r ? QRect(r->x, r->y, r->width, r->height) : QRect();
                            const QRect before = windowBounds_.value(key);
                            windowBounds_.insert(key, now);
                            const AXElement window(bus, pathOf(event->source), processId);
                            const AXElement app(bus, rootPath, processId);
                            auto send = [&](const QString& name) {
                                for (auto& o : mine)
                                    for (const AXElement& e : o->registered(name))
                                        if (e == window || e == app)
                                            o->deliver(e, name);
                            };
                            if (before.isNull() || before.topLeft() != now.topLeft())
                                send(QStringLiteral("AXWindowMoved"));
                            if (before.isNull() || before.size() != now.size())
                                send(QStringLiteral("AXWindowResized"));
                        }
                    }
                }
            }
            g_boxed_free(ATSPI_TYPE_EVENT, event);
        }
        unhandled_.fetch_sub(int(batch.size()), std::memory_order_release);
        deadline_ = savedDeadline;
    }
}

// Trust ----------------------------------------------------------------------------------------------

struct TrustState {
    std::mutex mutex;
    Clock::time_point checkedAt;
    bool checked = false;
    bool enabled = false;
    bool watchTried = false;
    bool watching = false;    // the bus launcher's change signals reach us
    QObject* relay = nullptr; // their receiver, kept for the program's life
};

TrustState& trustState() {
    static auto& state = *new TrustState; // other threads may ask while the program ends
    return state;
}

std::optional<bool> readIsEnabled() {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return std::nullopt;
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.a11y.Bus"), QStringLiteral("/org/a11y/bus"),
        QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    call << QStringLiteral("org.a11y.Status") << QStringLiteral("IsEnabled");
    const QDBusMessage reply = bus.call(call, QDBus::Block, 500);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return std::nullopt;
    return reply.arguments().first().value<QDBusVariant>().variant().toBool();
}

// Asks the bus launcher to tell of changes of its status, so that trust needs no question per poll.
// The signals are handled on the main thread; without a Qt application nothing is watched.
void watchTrust(TrustState& state) {
    QCoreApplication* app = QCoreApplication::instance();
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!app || !bus.isConnected())
        return;
    auto* relay = new DBusSignalRelay(nullptr, [&state](const QDBusMessage& message) {
        if (message.arguments().value(0).toString() != QLatin1String("org.a11y.Status"))
            return;
        std::lock_guard lock(state.mutex);
        state.checked = false; // asked again at the next use
    });
    relay->moveToThread(app->thread()); // kept for the program's life, like the state it writes
    const bool connected = bus.connect(QStringLiteral("org.a11y.Bus"), QStringLiteral("/org/a11y/bus"),
                                       QStringLiteral("org.freedesktop.DBus.Properties"),
                                       QStringLiteral("PropertiesChanged"), relay, SLOT(relay(QDBusMessage)));
    std::lock_guard lock(state.mutex);
    state.watching = connected;
    state.relay = relay;
}

bool enableAccessibility() {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return false;
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.a11y.Bus"), QStringLiteral("/org/a11y/bus"),
        QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Set"));
    // IsEnabled only: ScreenReaderEnabled would start a screen reader.
    call << QStringLiteral("org.a11y.Status") << QStringLiteral("IsEnabled")
         << QVariant::fromValue(QDBusVariant(true));
    return bus.call(call, QDBus::Block, 500).type() == QDBusMessage::ReplyMessage;
}

Clock::time_point deadlineFor(const AXElement& element) {
    return Clock::now() + std::chrono::microseconds(qint64(element.messagingTimeout() * 1e6));
}

} // namespace

AtspiAccessibility::AtspiAccessibility() : AtspiAccessibility(Options{}) {}

AtspiAccessibility::AtspiAccessibility(Options options) : options_(options) {}

AtspiAccessibility::~AtspiAccessibility() = default;

void AtspiAccessibility::setWindowActivationHandler(WindowActivationHandler handler) {
    owner().setWindowActivationHandler(std::move(handler));
}

bool AtspiAccessibility::isProcessTrusted(bool prompt) {
    TrustState& state = trustState();
    bool watch = false;
    {
        std::lock_guard lock(state.mutex);
        watch = !state.watchTried;
        state.watchTried = true;
    }
    if (watch)
        watchTrust(state);
    bool enabled;
    {
        std::unique_lock lock(state.mutex);
        const auto refresh = state.watching ? watchedTrustRefresh : trustRefresh;
        if (!state.checked || Clock::now() - state.checkedAt >= refresh || prompt) {
            lock.unlock();
            const auto read = readIsEnabled();
            lock.lock();
            state.enabled = read.value_or(false);
            state.checked = true;
            state.checkedAt = Clock::now();
        }
        enabled = state.enabled;
    }
    if (!enabled && prompt && enableAccessibility()) {
        std::lock_guard lock(state.mutex);
        state.checked = false;
    }
    return enabled && owner().initialized();
}

AXElement AtspiAccessibility::application(pid_t pid) {
    if (pid <= 0)
        return {};
    if (pid == getpid() || !isProcessTrusted())
        return AXElement(QString(), QString(), pid);
    if (const auto known = owner().knownApplication(pid)) {
        if (!owner().precheck(*known) || *owner().precheck(*known) == AXError::cannotComplete)
            return *known;
        owner().forgetApplication(pid); // it quit: look again
    }
    const auto deadline =
        Clock::now() + std::chrono::microseconds(qint64(AXElement::defaultMessagingTimeout * 1e6));
    auto result = owner().run<AXElement>(deadline, [pid]() -> AXElement {
        AtspiAccessible* app = owner().applicationOf(pid);
        if (!app)
            return AXElement(QString(), QString(), pid);
        AXElement element = owner().wrap(app);
        owner().rememberApplication(pid, element);
        return element;
    });
    return result.value_or(AXElement(QString(), QString(), pid));
}

AXResult<pid_t> AtspiAccessibility::pid(const AXElement& element) {
    if (element.isNull() || element.pid() <= 0)
        return {AXError::invalidUIElement, 0};
    return {AXError::success, element.pid()};
}

namespace {

template <typename R, typename F> R onOwner(const AXElement& element, F work, R timedOut) {
    auto result = owner().run<R>(
        deadlineFor(element),
        [element, work]() -> R {
            AtspiAccessible* object = Owner::object(element);
            R answer = work(object);
            if (object)
                owner().adoptConnection(object); // the call may have opened the application's own
            return answer;
        },
        element.busName());
    return result ? *result : timedOut;
}

} // namespace

AXResult<AXValue> AtspiAccessibility::copyAttributeValue(const AXElement& element, const QString& attribute) {
    if (!isProcessTrusted())
        return {AXError::apiDisabled, {}};
    if (auto early = owner().precheck(element))
        return {*early, {}};
    if (!element.backendRef())
        return {AXError::invalidUIElement, {}};
    if (attribute == QLatin1String("AXManualAccessibility") ||
        attribute == QLatin1String("AXEnhancedUserInterface"))
        return {AXError::attributeUnsupported, {}};
    const bool events = options_.focusFromEvents;
    if (events && attribute == QLatin1String("AXFocusedUIElement") && element.path() == rootPath) {
        if (auto focused = owner().knownFocus(element.busName()); focused && !owner().precheck(*focused))
            return {AXError::success, AXValue(*focused)};
    }
    // Where nothing tells where another application's elements are, no extents are kept either.
    const bool placeless =
        (attribute == QLatin1String("AXPosition") || attribute == QLatin1String("AXSize")) &&
        !ScreenGeometry::current()->globalPositionsAvailable();
    // What events keep true is given only once every event sent so far has been handled.
    const bool watched = attribute == QLatin1String("AXValue") || attribute == QLatin1String("AXPosition") ||
                         attribute == QLatin1String("AXSize") || attribute == QLatin1String("AXMinimized") ||
                         attribute == QLatin1String("AXFocusedWindow");
    if (!placeless && (!watched || owner().settled()))
        if (auto kept = owner().cache().answer(element, attribute, Clock::now()))
            return *kept;
    return onOwner<AXResult<AXValue>>(element,
                                      [element, attribute, events](AtspiAccessible* object) {
                                          return readAttribute(object, element, attribute, events);
                                      },
                                      {AXError::cannotComplete, {}});
}

AXResult<int> AtspiAccessibility::attributeValueCount(const AXElement& element, const QString& attribute) {
    if (!isProcessTrusted())
        return {AXError::apiDisabled, 0};
    if (auto early = owner().precheck(element))
        return {*early, 0};
    if (!element.backendRef())
        return {AXError::invalidUIElement, 0};
    if (attribute != QLatin1String("AXChildren")) {
        const auto value = copyAttributeValue(element, attribute);
        if (!value.ok())
            return {value.error, 0};
        if (const auto list = value.value.list())
            return {AXError::success, int(list->size())};
        return {AXError::illegalArgument, 0};
    }
    // The list a count just read in one call answers for its own length, too: count, members and
    // count again all describe the one moment it was read.
    if (const auto recent = owner().recentChildren(element))
        return {AXError::success, int(recent->size())};
    return onOwner<AXResult<int>>(element,
                                  [](AtspiAccessible* object) -> AXResult<int> {
                                      if (!owner().arm())
                                          return {AXError::cannotComplete, 0};
                                      // Counted from the list itself where one call hands it over: the reads
                                      // of its members that follow are answered from that list.
                                      if (owner().answersChildrenCall(busOf(object))) {
                                          auto children = childrenOf(object);
                                          if (!children.ok())
                                              return {children.error, 0};
                                          const int count = int(children.value.size());
                                          owner().rememberChildren(object, wrapAll(children.value));
                                          return {AXError::success, count};
                                      }
                                      GError* error = nullptr;
                                      const int count = atspi_accessible_get_child_count(object, &error);
                                      if (error)
                                          return {owner().classify(error, busOf(object)), 0};
                                      return {AXError::success, count};
                                  },
                                  {AXError::cannotComplete, 0});
}

AXResult<std::vector<AXElement>> AtspiAccessibility::copyAttributeValues(const AXElement& element,
                                                                         const QString& attribute, int index,
                                                                         int maxValues) {
    if (!isProcessTrusted())
        return {AXError::apiDisabled, {}};
    if (auto early = owner().precheck(element))
        return {*early, {}};
    if (!element.backendRef())
        return {AXError::invalidUIElement, {}};
    if (index < 0 || maxValues < 0)
        return {AXError::illegalArgument, {}};
    if (attribute != QLatin1String("AXChildren")) {
        const auto value = copyAttributeValue(element, attribute);
        if (!value.ok())
            return {value.error, {}};
        auto list = value.value.list();
        if (!list)
            return {AXError::illegalArgument, {}};
        std::vector<AXElement> out;
        for (int i = index; i < int(list->size()) && int(out.size()) < maxValues; ++i)
            out.push_back((*list)[i]);
        return {AXError::success, out};
    }
    if (const auto recent = owner().recentChildren(element)) {
        std::vector<AXElement> out;
        for (int i = index; i < int(recent->size()) && int(out.size()) < maxValues; ++i)
            out.push_back((*recent)[i]);
        return {AXError::success, out};
    }
    return onOwner<AXResult<std::vector<AXElement>>>(
        element,
        [index, maxValues](AtspiAccessible* object) -> AXResult<std::vector<AXElement>> {
            auto children = childrenOf(object, index, maxValues);
            if (!children.ok())
                return {children.error, {}};
            return {AXError::success, wrapAll(children.value)};
        },
        {AXError::cannotComplete, {}});
}

AXResult<bool> AtspiAccessibility::isAttributeSettable(const AXElement& element, const QString& attribute) {
    if (!isProcessTrusted())
        return {AXError::apiDisabled, false};
    if (auto early = owner().precheck(element))
        return {*early, false};
    if (!element.backendRef())
        return {AXError::invalidUIElement, false};
    return onOwner<AXResult<bool>>(
        element, [attribute](AtspiAccessible* object) { return settable(object, attribute); },
        {AXError::cannotComplete, false});
}

AXError AtspiAccessibility::setAttributeValue(const AXElement& element, const QString& attribute,
                                              const AXValue& value) {
    if (!isProcessTrusted())
        return AXError::apiDisabled;
    if (auto early = owner().precheck(element))
        return *early;
    if (!element.backendRef())
        return AXError::invalidUIElement;
    if (attribute == QLatin1String("AXManualAccessibility") ||
        attribute == QLatin1String("AXEnhancedUserInterface"))
        return AXError::attributeUnsupported;
    return onOwner<AXError>(
        element,
        [attribute, value](AtspiAccessible* object) { return writeAttribute(object, attribute, value); },
        AXError::cannotComplete);
}

AXResult<AXElement> AtspiAccessibility::elementAtPosition(const AXElement& application, float x, float y) {
    if (!isProcessTrusted())
        return {AXError::apiDisabled, {}};
    if (auto early = owner().precheck(application))
        return {*early, {}};
    if (!application.backendRef())
        return {AXError::invalidUIElement, {}};
    if (!std::isfinite(x) || !std::isfinite(y))
        return {AXError::illegalArgument, {}};
    if (!ScreenGeometry::current()->globalPositionsAvailable())
        return {AXError::noValue, {}};
    return onOwner<AXResult<AXElement>>(
        application,
        [x, y](AtspiAccessible* object) -> AXResult<AXElement> {
            double perPoint = pixelsPerPoint(object);
            int px = int(std::floor(x * perPoint));
            int py = int(std::floor(y * perPoint));
            // Start at the application's windows that hold the point, the active one first.
            AtspiAccessible* start = nullptr;
            const auto role = roleOf(object);
            if (!role.ok())
                return {role.error, {}};
            if (role.value == ATSPI_ROLE_APPLICATION) {
                auto windows = childrenOf(object);
                if (!windows.ok())
                    return {windows.error, {}};
                AtspiAccessible* fallback = nullptr;
                for (auto* w : windows.value) {
                    const auto extents = extentsOf(w);
                    if (!extents.ok() || !extents.value.contains(QPointF(x, y)))
                        continue;
                    States states(w);
                    if (!states.has(ATSPI_STATE_SHOWING))
                        continue;
                    if (states.has(ATSPI_STATE_ACTIVE) && !start)
                        start = static_cast<AtspiAccessible*>(g_object_ref(w));
                    else if (!fallback)
                        fallback = static_cast<AtspiAccessible*>(g_object_ref(w));
                }
                unrefAll(windows.value);
                if (!start)
                    start = fallback;
                else if (fallback)
                    g_object_unref(fallback);
            } else {
                start = static_cast<AtspiAccessible*>(g_object_ref(object));
            }
            if (!start)
                return {AXError::noValue, {}};
            AtspiAccessible* current = start;
            for (int depth = 0; depth < 32; ++depth) {
                AtspiComponent* component = atspi_accessible_get_component_iface(current);
                if (!component || !owner().arm()) {
                    if (component)
                        g_object_unref(component);
                    break;
                }
                GError* error = nullptr;
                AtspiAccessible* child = atspi_component_get_accessible_at_point(
                    component, px, py, ATSPI_COORD_TYPE_SCREEN, &error);
                g_object_unref(component);
                if (error) {
                    g_error_free(error);
                    if (child)
                        g_object_unref(child);
                    break;
                }
                if (!child || child == current) {
                    if (child)
                        g_object_unref(child);
                    break;
                }
                g_object_unref(current);
                current = child;
                // Entering web content may change the unit of what lies below.
                if (const auto inDocument = documentPixelsPerPoint(current);
                    inDocument && *inDocument != perPoint) {
                    perPoint = *inDocument;
                    px = int(std::floor(x * perPoint));
                    py = int(std::floor(y * perPoint));
                }
            }
            return {AXError::success, owner().wrap(current)};
        },
        {AXError::cannotComplete, {}});
}

AXResult<std::shared_ptr<AXObserver>> AtspiAccessibility::createObserver(pid_t pid,
                                                                         AXObserver::Callback callback) {
    if (!isProcessTrusted())
        return {AXError::apiDisabled, nullptr};
    if (pid <= 0 || !callback)
        return {AXError::illegalArgument, nullptr};
    if (pid == getpid())
        return {AXError::invalidUIElement, nullptr};
    auto observer = std::make_shared<ObserverImpl>(pid, std::move(callback));
    owner().addObserver(observer);
    return {AXError::success, observer};
}
