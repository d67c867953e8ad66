#include "AtspiOwner.h"

#include "AtspiObserver.h"
#include "AtspiWindowWatch.h"

#include <glib-unix.h>

#include <algorithm>
#include <unistd.h>

namespace Atspi {
namespace {

constexpr auto hungPause = std::chrono::seconds(2);
constexpr auto unknownAppPause = std::chrono::seconds(1);
constexpr auto settleAllowance = std::chrono::microseconds(200);
// How long the GUI thread waits for a connection's move, and how soon it asks again when this thread
// was in a call meanwhile.
constexpr auto moveWait = std::chrono::milliseconds(20);
constexpr guint moveRetryMs = 50;

// A children list read in one call answers the reads of that list that follow it at once (a count,
// then the members in runs) without asking again.
constexpr auto childrenFresh = std::chrono::milliseconds(50);

GQuark cacheQuark() {
    static const GQuark quark = g_quark_from_static_string("pondrel-ax-cache");
    return quark;
}

} // namespace

ObjectCache& cacheOf(AtspiAccessible* object) {
    auto* cache = static_cast<ObjectCache*>(g_object_get_qdata(G_OBJECT(object), cacheQuark()));
    if (!cache) {
        cache = new ObjectCache;
        g_object_set_qdata_full(G_OBJECT(object), cacheQuark(), cache,
                                [](gpointer p) { delete static_cast<ObjectCache*>(p); });
    }
    return *cache;
}

QString takeString(gchar* text) {
    QString s = text ? QString::fromUtf8(text) : QString();
    g_free(text);
    return s;
}

bool Owner::initialized() {
    std::lock_guard lock(stateMutex_);
    return initialized_;
}

std::optional<AXError> Owner::precheck(const AXElement& element) {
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

bool Owner::arm() {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline_ - Clock::now()).count();
    if (left <= 0)
        return false;
    atspi_set_timeout(int(left), -1);
    return true;
}

int Owner::millisecondsLeft() const {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline_ - Clock::now()).count();
    return int(std::clamp<long long>(left, 1, 1 << 30));
}

std::optional<std::vector<AXElement>> Owner::recentChildren(const AXElement& element) {
    std::lock_guard lock(factsMutex_);
    if (recentChildren_.key != key(element.busName(), element.path()) ||
        Clock::now() - recentChildren_.at >= childrenFresh)
        return std::nullopt;
    return recentChildren_.children;
}

void Owner::rememberChildren(AtspiAccessible* object, std::vector<AXElement> children) {
    std::vector<AXElement> previous;
    std::lock_guard lock(factsMutex_);
    previous.swap(recentChildren_.children); // released after the lock: on this thread, at once
    recentChildren_ = {key(busOf(object), pathOf(object)), std::move(children), Clock::now()};
}

void Owner::rememberChildren(const AXElement& element, std::vector<AXElement> children) {
    std::vector<AXElement> previous;
    std::lock_guard lock(factsMutex_);
    previous.swap(recentChildren_.children);
    recentChildren_ = {key(element.busName(), element.path()), std::move(children), Clock::now()};
}

AXError Owner::classify(GError* error, const QString& bus) {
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
    if (message.contains(QLatin1String("UnknownObject")) || message.contains(QLatin1String("No such object")))
        return AXError::invalidUIElement;
    if (message.contains(QLatin1String("UnknownMethod")) ||
        message.contains(QLatin1String("No such method")) ||
        message.contains(QLatin1String("No such interface")) ||
        message.contains(QLatin1String("UnknownInterface")) ||
        message.contains(QLatin1String("UnknownProperty")))
        return AXError::attributeUnsupported;
    return AXError::failure;
}

void Owner::markHung(const QString& bus) {
    std::lock_guard lock(stateMutex_);
    hungUntil_[bus] = Clock::now() + hungPause;
}

bool Owner::isHung(const QString& bus) {
    if (bus.isEmpty())
        return false;
    std::lock_guard lock(stateMutex_);
    const auto hung = hungUntil_.constFind(bus);
    return hung != hungUntil_.cend() && Clock::now() < hung.value();
}

bool Owner::isGone(const QString& bus) {
    std::lock_guard lock(stateMutex_);
    return gone_.contains(bus);
}

void Owner::markGone(const QString& bus) {
    std::lock_guard lock(stateMutex_);
    gone_.insert(bus);
}

AXElement Owner::wrap(AtspiAccessible* object) {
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

void Owner::adoptConnection(AtspiAccessible* object) {
    const AtspiObject* base = reinterpret_cast<const AtspiObject*>(object);
    DBusConnection* connection = base->app ? base->app->bus : nullptr;
    if (!connection || adopted_.contains(connection))
        return;
    adopted_.insert(dbus_connection_ref(connection)); // kept, so the address names only it
    std::lock_guard lock(moves_.mutex);
    moves_.waiting.push_back(connection);
    if (moves_.asked)
        return;
    moves_.asked = true;
    // The default context is never this thread's: the wait runs where it is iterated.
    g_main_context_invoke_full(g_main_context_default(), G_PRIORITY_DEFAULT, &Owner::parkForMoves, this,
                               nullptr);
}

gboolean Owner::parkForMoves(gpointer data) {
    auto* self = static_cast<Owner*>(data);
    ConnectionMoves& moves = self->moves_;
    std::unique_lock lock(moves.mutex);
    const unsigned before = moves.rounds;
    moves.parked = true;
    g_main_context_wakeup(self->context_);
    moves.made.wait_for(lock, moveWait, [&] { return moves.rounds != before; });
    moves.parked = false;
    if (moves.waiting.empty())
        moves.asked = false;
    else
        g_timeout_add(moveRetryMs, &Owner::parkForMoves, self);
    return G_SOURCE_REMOVE;
}

void Owner::moveParkedConnections() {
    std::lock_guard lock(moves_.mutex);
    if (!moves_.parked || moves_.waiting.empty())
        return;
    // The GUI thread cannot leave its wait before this lock is released.
    for (DBusConnection* connection : moves_.waiting)
        atspi_dbus_connection_setup_with_g_main(connection, context_);
    moves_.waiting.clear();
    ++moves_.rounds;
    moves_.made.notify_all();
}

pid_t Owner::pidForBus(AtspiAccessible* object, const QString& bus) {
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

AtspiAccessible* Owner::applicationOf(pid_t processId) {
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

void Owner::rememberFocus(const QString& bus, AtspiAccessible* focused) {
    if (auto* old = focusByBus_.take(bus))
        g_object_unref(old);
    focusByBus_.insert(bus, static_cast<AtspiAccessible*>(g_object_ref(focused)));
    mirrorFocus(bus, wrap(static_cast<AtspiAccessible*>(g_object_ref(focused))));
}

std::optional<AXElement> Owner::knownFocus(const QString& bus) {
    std::lock_guard lock(factsMutex_);
    auto it = focusMirror_.find(bus);
    if (it == focusMirror_.end())
        return std::nullopt;
    return it.value();
}

void Owner::mirrorFocus(const QString& bus, const AXElement& element) {
    std::lock_guard lock(factsMutex_);
    if (element.isNull())
        focusMirror_.remove(bus);
    else
        focusMirror_.insert(bus, element);
}

AtspiAccessible* Owner::eventFocus(const QString& bus) {
    auto it = focusByBus_.find(bus);
    return it == focusByBus_.end() ? nullptr : static_cast<AtspiAccessible*>(g_object_ref(it.value()));
}

bool Owner::settled() {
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

bool Owner::textEventQueued(const QString& bus) const {
    for (AtspiEvent* event : events_)
        if (event->source && event->type && g_str_has_prefix(event->type, "object:text-changed") &&
            busOf(event->source) == bus)
            return true;
    return false;
}

std::optional<AXElement> Owner::knownApplication(pid_t processId) {
    std::lock_guard lock(factsMutex_);
    auto it = applications_.find(processId);
    if (it == applications_.end())
        return std::nullopt;
    return it.value();
}

void Owner::rememberApplication(pid_t processId, const AXElement& app) {
    std::lock_guard lock(factsMutex_);
    applications_.insert(processId, app);
}

void Owner::forgetApplication(pid_t processId) {
    std::lock_guard lock(factsMutex_);
    applications_.remove(processId);
}

void Owner::addObserver(const std::shared_ptr<Observer>& observer) {
    std::lock_guard lock(observersMutex_);
    observers_.push_back(observer);
}

void Owner::setWindowActivationHandler(AtspiAccessibility::WindowActivationHandler handler) {
    std::lock_guard lock(observersMutex_);
    windowActivation_ = std::move(handler);
}

Owner::Owner() {
    instance_ = this;
    std::unique_lock lock(stateMutex_);
    thread_ = std::thread([this] { loop(); });
    thread_.detach();
    started_.wait(lock, [this] { return ready_; });
}

void Owner::post(const std::shared_ptr<Job>& job) {
    {
        std::lock_guard lock(queueMutex_);
        jobs_.push_back(job);
    }
    g_main_context_wakeup(context_);
}

void Owner::loop() {
    threadId_ = std::this_thread::get_id();
    context_ = g_main_context_new();
    g_main_context_set_poll_func(context_, &Owner::pollNoting);
    g_main_context_push_thread_default(context_);
    const int init = atspi_init();
    bool ok = init == 0 || init == 1;
    if (ok) {
        atspi_set_main_context(context_);
        if (DBusConnection* bus = atspi_get_a11y_bus()) {
            dbus_bus_add_match(bus,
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
        watchWindows();
    }
    {
        std::lock_guard lock(stateMutex_);
        initialized_ = ok;
        ready_ = true;
    }
    started_.notify_all();
    for (;;) {
        g_main_context_iteration(context_, TRUE);
        moveParkedConnections();
        handleEvents();
        runJobs();
        releasePending();
    }
}

void Owner::runJobs() {
    for (;;) {
        moveParkedConnections();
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

void Owner::releasePending() {
    std::vector<AtspiAccessible*> list;
    {
        std::lock_guard lock(*unrefMutex_);
        list.swap(pendingUnrefs_);
    }
    for (AtspiAccessible* object : list)
        g_object_unref(object);
}

DBusHandlerResult Owner::onBusMessage(DBusConnection*, DBusMessage* message, void* data) {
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

void Owner::onEvent(AtspiEvent* event, void* data) {
    auto* self = static_cast<Owner*>(data);
    self->events_.push_back(event);
    self->unhandled_.fetch_add(1, std::memory_order_release);
}

gint Owner::pollNoting(GPollFD* fds, guint count, gint timeout) {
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

void Owner::watchWindows() {
    windowWatch_ = std::make_unique<AtspiWindowWatch>();
    if (windowWatch_->fd() < 0)
        return;
    GSource* source = g_unix_fd_source_new(windowWatch_->fd(), GIOCondition(G_IO_IN | G_IO_HUP | G_IO_ERR));
    GUnixFDSourceFunc ready = [](gint, GIOCondition, gpointer data) -> gboolean {
        return static_cast<Owner*>(data)->onWindowEvents();
    };
    g_source_set_callback(source, G_SOURCE_FUNC(ready), this, nullptr);
    g_source_attach(source, context_);
    g_source_unref(source);
    cache_.watchWindows(true);
}

gboolean Owner::onWindowEvents() {
    if (windowWatch_->drain())
        cache_.windowsMoved();
    if (!windowWatch_->broken())
        return G_SOURCE_CONTINUE;
    cache_.watchWindows(false); // moves are no longer told: extents are kept only briefly again
    return G_SOURCE_REMOVE;
}

} // namespace Atspi
