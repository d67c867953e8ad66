#include <xcb/res.h>
#include <xcb/xcb.h>

#include "X11Workspace.h"

#include "Platform/foundation/Paths.h"
#include "Platform/windowing/XcbQueries.h"

#include "AppIdentity.h"
#include "DBusSignalRelay.h"

#include "Platform/accessibility/AtspiAccessibility.h"
#include "Platform/foundation/MainThread.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QFileInfo>
#include <QObject>
#include <QPointer>
#include <QProcess>
#include <QStandardPaths>
#include <QTimer>
#include <QUuid>

#include <atomic>
#include <ctime>
#include <mutex>
#include <poll.h>
#include <sys/eventfd.h>
#include <thread>
#include <unistd.h>

namespace {

xcb_atom_t intern(xcb_connection_t* c, const char* name) {
    return Xcb::atom(c, QByteArray(name));
}

std::vector<std::uint32_t> cardinals(xcb_connection_t* c, xcb_window_t window, xcb_atom_t property,
                                     xcb_atom_t type) {
    std::vector<std::uint32_t> out;
    xcb_get_property_reply_t* reply =
        xcb_get_property_reply(c, xcb_get_property(c, 0, window, property, type, 0, 4096), nullptr);
    if (reply && reply->format == 32) {
        const auto* values = static_cast<const std::uint32_t*>(xcb_get_property_value(reply));
        out.assign(values, values + xcb_get_property_value_length(reply) / 4);
    }
    free(reply);
    return out;
}

std::optional<QString> windowClass(xcb_connection_t* c, xcb_window_t window) {
    xcb_get_property_reply_t* reply = xcb_get_property_reply(
        c, xcb_get_property(c, 0, window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 0, 256), nullptr);
    std::optional<QString> result;
    if (reply && reply->format == 8) {
        const QByteArray raw(static_cast<const char*>(xcb_get_property_value(reply)),
                             xcb_get_property_value_length(reply));
        const QList<QByteArray> parts = raw.split('\0');
        // WM_CLASS is "instance\0class\0": the class names the application.
        if (parts.size() >= 2 && !parts[1].isEmpty())
            result = QString::fromUtf8(parts[1]);
        else if (!parts.isEmpty() && !parts[0].isEmpty())
            result = QString::fromUtf8(parts[0]);
    }
    free(reply);
    return result;
}

double clockSeconds(clockid_t id) {
    timespec ts{};
    clock_gettime(id, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) / 1e9;
}

} // namespace

struct X11Workspace::Impl {
    using SignalRelay = DBusSignalRelay;
    X11Workspace* owner;
    Options options;

    std::mutex mutex;
    std::optional<RunningApplication> frontmost;
    bool locked = false;

    // X11.
    xcb_connection_t* connection = nullptr;
    xcb_window_t root = 0;
    xcb_atom_t activeWindow = 0, wmPid = 0, clientListStacking = 0, wmState = 0, wmStateHidden = 0;
    std::mutex xcbMutex; // pid cache
    std::map<xcb_window_t, pid_t> pidByWindow;
    int wakeFd = -1;
    std::atomic<bool> stopping{false};
    std::thread thread;

    // D-Bus, on the main thread.
    QPointer<QObject> receiver;
    bool logindWake = false;
    QString sessionPath;
    double lastClockGap = 0;

    explicit Impl(X11Workspace* o, Options opts) : owner(o), options(std::move(opts)) {}

    pid_t pidOf(xcb_window_t window) {
        {
            std::lock_guard lock(xcbMutex);
            auto it = pidByWindow.find(window);
            if (it != pidByWindow.end())
                return it->second;
        }
        pid_t pid = 0;
        const auto values = cardinals(connection, window, wmPid, XCB_ATOM_CARDINAL);
        if (!values.empty())
            pid = pid_t(values.front());
        if (pid == 0) {
            xcb_res_client_id_spec_t spec{window, XCB_RES_CLIENT_ID_MASK_LOCAL_CLIENT_PID};
            xcb_res_query_client_ids_reply_t* reply = xcb_res_query_client_ids_reply(
                connection, xcb_res_query_client_ids(connection, 1, &spec), nullptr);
            if (reply) {
                for (auto it = xcb_res_query_client_ids_ids_iterator(reply); it.rem;
                     xcb_res_client_id_value_next(&it)) {
                    if (it.data->spec.mask & XCB_RES_CLIENT_ID_MASK_LOCAL_CLIENT_PID) {
                        pid = pid_t(*xcb_res_client_id_value_value(it.data));
                        break;
                    }
                }
                free(reply);
            }
        }
        if (pid > 0) {
            std::lock_guard lock(xcbMutex);
            if (pidByWindow.size() > 512)
                pidByWindow.clear();
            pidByWindow[window] = pid;
        }
        return pid;
    }

    void setFrontmost(std::optional<RunningApplication> app) {
        {
            std::lock_guard lock(mutex);
            if (frontmost == app)
                return;
            frontmost = app;
        }
        owner->notify(Notice::didActivateApplication, app);
    }

    void refreshActive() {
        const auto values = cardinals(connection, root, activeWindow, XCB_ATOM_WINDOW);
        const xcb_window_t window = values.empty() ? 0 : values.front();
        // Some window managers leave the last active window named after it is gone.
        const auto clients = cardinals(connection, root, clientListStacking, XCB_ATOM_WINDOW);
        {
            std::lock_guard lock(xcbMutex);
            for (auto it = pidByWindow.begin(); it != pidByWindow.end();)
                it = std::find(clients.begin(), clients.end(), it->first) == clients.end()
                         ? pidByWindow.erase(it)
                         : std::next(it);
        }
        if (window == 0 || std::find(clients.begin(), clients.end(), window) == clients.end()) {
            setFrontmost(std::nullopt); // a lone deactivation: nothing is in front
            return;
        }
        const pid_t pid = pidOf(window);
        if (pid <= 0) {
            setFrontmost(std::nullopt);
            return;
        }
        setFrontmost(describe(pid, windowClass(connection, window)));
    }

    bool startX11() {
        connection = xcb_connect(nullptr, nullptr);
        if (!connection || xcb_connection_has_error(connection)) {
            if (connection)
                xcb_disconnect(connection);
            connection = nullptr;
            return false;
        }
        root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
        activeWindow = intern(connection, "_NET_ACTIVE_WINDOW");
        wmPid = intern(connection, "_NET_WM_PID");
        clientListStacking = intern(connection, "_NET_CLIENT_LIST_STACKING");
        wmState = intern(connection, "_NET_WM_STATE");
        wmStateHidden = intern(connection, "_NET_WM_STATE_HIDDEN");
        const std::uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
        xcb_change_window_attributes(connection, root, XCB_CW_EVENT_MASK, &mask);
        xcb_flush(connection);
        wakeFd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
        refreshActive();
        thread = std::thread([this] { watchX11(); });
        return true;
    }

    void watchX11() {
        const int fd = xcb_get_file_descriptor(connection);
        while (!stopping) {
            // Replies read on this connection (here or by frontmostWindowNumber on another thread)
            // may have queued events already: drain them before waiting on the socket; a reader on
            // another thread wakes this one when it is done.
            bool changed = false;
            while (xcb_generic_event_t* event = xcb_poll_for_event(connection)) {
                if ((event->response_type & 0x7f) == XCB_PROPERTY_NOTIFY) {
                    const auto* notify = reinterpret_cast<xcb_property_notify_event_t*>(event);
                    if (notify->atom == activeWindow || notify->atom == clientListStacking)
                        changed = true;
                }
                free(event);
            }
            if (xcb_connection_has_error(connection))
                return;
            if (changed) {
                refreshActive();
                continue;
            }
            pollfd fds[2] = {{fd, POLLIN, 0}, {wakeFd, POLLIN, 0}};
            if (poll(fds, 2, -1) < 0 && errno != EINTR)
                return;
            if (fds[1].revents & POLLIN) {
                std::uint64_t count = 0;
                [[maybe_unused]] const auto taken = read(wakeFd, &count, sizeof count);
            }
        }
    }

    void startAtspiSource() {
        AtspiAccessibility::setWindowActivationHandler([this](pid_t pid, bool active) {
            if (active)
                setFrontmost(describe(pid));
            else {
                bool same;
                {
                    std::lock_guard lock(mutex);
                    same = frontmost && frontmost->processIdentifier == pid;
                }
                if (same)
                    setFrontmost(std::nullopt);
            }
        });
    }

    QDBusConnection bus(bool system) const {
        const QString& address = system ? options.systemBusAddress : options.sessionBusAddress;
        if (address.isEmpty())
            return system ? QDBusConnection::systemBus() : QDBusConnection::sessionBus();
        const QString name = (system ? QStringLiteral("pondrel-workspace-system-")
                                     : QStringLiteral("pondrel-workspace-session-")) +
                             QString::number(quintptr(this));
        return QDBusConnection::connectToBus(address, name);
    }

    // Main thread: logind, the screen saver and the clock check.
    void startWatchers() {
        auto* object = new QObject;
        receiver = object;
        QDBusConnection system = bus(true);
        QDBusConnection session = bus(false);
        if (system.isConnected()) {
            QDBusMessage call = QDBusMessage::createMethodCall(
                QStringLiteral("org.freedesktop.login1"), QStringLiteral("/org/freedesktop/login1"),
                QStringLiteral("org.freedesktop.DBus.Peer"), QStringLiteral("Ping"));
            logindWake = system.call(call, QDBus::Block, 1000).type() == QDBusMessage::ReplyMessage;
        }
        if (logindWake) {
            auto* sleepRelay = new SignalRelay(object, [this](const QDBusMessage& m) {
                if (!m.arguments().isEmpty() && !m.arguments().first().toBool())
                    owner->notify(Notice::didWake, std::nullopt);
            });
            system.connect(QStringLiteral("org.freedesktop.login1"),
                           QStringLiteral("/org/freedesktop/login1"),
                           QStringLiteral("org.freedesktop.login1.Manager"),
                           QStringLiteral("PrepareForSleep"), sleepRelay, SLOT(relay(QDBusMessage)));
            QDBusMessage find = QDBusMessage::createMethodCall(
                QStringLiteral("org.freedesktop.login1"), QStringLiteral("/org/freedesktop/login1"),
                QStringLiteral("org.freedesktop.login1.Manager"), QStringLiteral("GetSessionByPID"));
            find << quint32(getpid());
            const QDBusMessage reply = system.call(find, QDBus::Block, 1000);
            sessionPath = reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty()
                              ? reply.arguments().first().value<QDBusObjectPath>().path()
                              : QStringLiteral("/org/freedesktop/login1/session/auto");
            locked = readLockedHint(system);
            auto* lockRelay = new SignalRelay(
                object, [this](const QDBusMessage& m) { lockSignal(m.member() == QLatin1String("Lock")); });
            system.connect(QStringLiteral("org.freedesktop.login1"), sessionPath,
                           QStringLiteral("org.freedesktop.login1.Session"), QStringLiteral("Lock"),
                           lockRelay, SLOT(relay(QDBusMessage)));
            system.connect(QStringLiteral("org.freedesktop.login1"), sessionPath,
                           QStringLiteral("org.freedesktop.login1.Session"), QStringLiteral("Unlock"),
                           lockRelay, SLOT(relay(QDBusMessage)));
            auto* propertiesRelay = new SignalRelay(object, [this](const QDBusMessage& m) {
                const auto args = m.arguments();
                if (args.size() < 2 || args[0].toString() != QLatin1String("org.freedesktop.login1.Session"))
                    return;
                const QVariantMap changed = qdbus_cast<QVariantMap>(args[1]);
                if (changed.contains(QStringLiteral("LockedHint")))
                    lockSignal(changed.value(QStringLiteral("LockedHint")).toBool());
            });
            system.connect(QStringLiteral("org.freedesktop.login1"), sessionPath,
                           QStringLiteral("org.freedesktop.DBus.Properties"),
                           QStringLiteral("PropertiesChanged"), propertiesRelay, SLOT(relay(QDBusMessage)));
        } else {
            // Without logind: a suspend shows as the boot clock running ahead of the monotonic one.
            lastClockGap = clockSeconds(CLOCK_BOOTTIME) - clockSeconds(CLOCK_MONOTONIC);
            auto* timer = new QTimer(object);
            QObject::connect(timer, &QTimer::timeout, [this] {
                const double gap = clockSeconds(CLOCK_BOOTTIME) - clockSeconds(CLOCK_MONOTONIC);
                if (gap - lastClockGap > 1.5)
                    owner->notify(Notice::didWake, std::nullopt);
                lastClockGap = gap;
            });
            timer->start(2000);
            if (session.isConnected()) {
                QDBusMessage active = QDBusMessage::createMethodCall(
                    QStringLiteral("org.freedesktop.ScreenSaver"),
                    QStringLiteral("/org/freedesktop/ScreenSaver"),
                    QStringLiteral("org.freedesktop.ScreenSaver"), QStringLiteral("GetActive"));
                const QDBusMessage reply = session.call(active, QDBus::Block, 500);
                if (reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty()) {
                    std::lock_guard lock(mutex);
                    locked = reply.arguments().first().toBool();
                }
                auto* saverRelay = new SignalRelay(object, [this](const QDBusMessage& m) {
                    if (!m.arguments().isEmpty())
                        lockSignal(m.arguments().first().toBool());
                });
                session.connect(QString(), QString(), QStringLiteral("org.freedesktop.ScreenSaver"),
                                QStringLiteral("ActiveChanged"), saverRelay, SLOT(relay(QDBusMessage)));
            }
        }
    }

    bool readLockedHint(QDBusConnection& system) {
        QDBusMessage get = QDBusMessage::createMethodCall(
            QStringLiteral("org.freedesktop.login1"), sessionPath,
            QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
        get << QStringLiteral("org.freedesktop.login1.Session") << QStringLiteral("LockedHint");
        const QDBusMessage reply = system.call(get, QDBus::Block, 1000);
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
            return false;
        return reply.arguments().first().value<QDBusVariant>().variant().toBool();
    }

    void lockSignal(bool nowLocked) {
        {
            std::lock_guard lock(mutex);
            if (locked == nowLocked)
                return;
            locked = nowLocked;
        }
        owner->notify(nowLocked ? Notice::screenDidLock : Notice::screenDidUnlock, std::nullopt);
    }
};

X11Workspace::X11Workspace() : X11Workspace(Options{}) {}

X11Workspace::X11Workspace(Options options) : impl_(std::make_unique<Impl>(this, std::move(options))) {
    if (impl_->options.watchFrontmost && (!impl_->options.useX11 || !impl_->startX11()))
        impl_->startAtspiSource();
    if (QCoreApplication::instance()) {
        if (isMainThread())
            impl_->startWatchers();
        else {
            Impl* impl = impl_.get();
            // The watchers live on the main thread; the slot keeps this object for the program's life.
            runOnMain([impl] { impl->startWatchers(); });
        }
    }
}

X11Workspace::~X11Workspace() {
    if (impl_->thread.joinable()) {
        impl_->stopping = true;
        const std::uint64_t one = 1;
        [[maybe_unused]] const auto written = write(impl_->wakeFd, &one, sizeof one);
        impl_->thread.join();
    }
    if (impl_->wakeFd >= 0)
        close(impl_->wakeFd);
    if (impl_->connection)
        xcb_disconnect(impl_->connection);
    else if (impl_->options.watchFrontmost)
        AtspiAccessibility::setWindowActivationHandler(nullptr);
    delete impl_->receiver.data();
}

RunningApplication X11Workspace::describe(pid_t pid, const std::optional<QString>& windowClass) {
    LinuxAppIdentity identity = AppIdentity::read(pid);
    identity.windowClass = windowClass;
    RunningApplication app;
    app.processIdentifier = pid;
    app.bundleIdentifier = AppIdentity::bundleIdentifier(identity);
    app.localizedName = windowClass.value_or(identity.executable);
    app.executablePath = QFileInfo(QStringLiteral("/proc/%1/exe").arg(pid)).symLinkTarget();
    return app;
}

std::optional<RunningApplication> X11Workspace::frontmostApplication() {
    std::lock_guard lock(impl_->mutex);
    return impl_->frontmost;
}

std::uint32_t X11Workspace::frontmostWindowNumber(pid_t pid) {
    xcb_connection_t* c = impl_->connection;
    if (!c || pid <= 0)
        return 0;
    // The replies read here may queue the watcher's events: it looks at them once this is done.
    struct WakeWatcher {
        int fd;
        ~WakeWatcher() {
            const std::uint64_t one = 1;
            [[maybe_unused]] const auto written = write(fd, &one, sizeof one);
        }
    } wake{impl_->wakeFd};
    const auto stacking = cardinals(c, impl_->root, impl_->clientListStacking, XCB_ATOM_WINDOW);
    for (auto it = stacking.rbegin(); it != stacking.rend(); ++it) { // top first
        const xcb_window_t window = *it;
        if (window == 0 || impl_->pidOf(window) != pid)
            continue;
        xcb_get_window_attributes_reply_t* attributes =
            xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, window), nullptr);
        const bool viewable = attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE;
        free(attributes);
        if (!viewable)
            continue;
        const auto states = cardinals(c, window, impl_->wmState, XCB_ATOM_ATOM);
        if (std::find(states.begin(), states.end(), impl_->wmStateHidden) != states.end())
            continue;
        return window;
    }
    return 0;
}

bool X11Workspace::activate(std::uint32_t windowNumber) {
    xcb_connection_t* c = impl_->connection;
    if (!c || windowNumber == 0)
        return false;
    xcb_client_message_event_t event{};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = windowNumber;
    event.type = impl_->activeWindow;
    event.data.data32[0] = 2; // from a pager: the window manager obeys
    event.data.data32[1] = XCB_CURRENT_TIME;
    xcb_send_event(c, 0, impl_->root,
                   XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&event));
    return xcb_flush(c) > 0;
}

bool X11Workspace::open(const QUrl& url) {
    if (!url.isValid() || url.scheme().isEmpty())
        return false;
    if (url.toString() == accessibilitySettingsURL ||
        url.scheme() == QLatin1String("x-apple.systempreferences")) {
        if (url.toString() != accessibilitySettingsURL)
            return false;
        const QString gnome = QStandardPaths::findExecutable(QStringLiteral("gnome-control-center"));
        if (!gnome.isEmpty())
            return QProcess::startDetached(gnome, {QStringLiteral("universal-access")});
        const QString kde = QStandardPaths::findExecutable(QStringLiteral("systemsettings"));
        if (!kde.isEmpty())
            return QProcess::startDetached(kde, {QStringLiteral("kcm_access")});
        return false;
    }
    // Web and mail addresses only: a file or another program's scheme handed to the desktop's opener
    // could start anything.
    const QString scheme = url.scheme().toLower();
    if (scheme != QLatin1String("https") && scheme != QLatin1String("http") &&
        scheme != QLatin1String("mailto"))
        return false;
    if (scheme != QLatin1String("mailto") && url.host().isEmpty())
        return false;
    const QString opener = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
    if (opener.isEmpty())
        return false;
    // One argument, no shell: the address cannot become an option or a command.
    const QString argument = QString::fromUtf8(url.toEncoded());
    if (argument.startsWith(QLatin1Char('-')))
        return false;
    return QProcess::startDetached(opener, {argument});
}

bool X11Workspace::openFile(const QString& path) {
    const QFileInfo file(path);
    // lstat: a link could lead the opener anywhere.
    if (path.isEmpty() || file.isSymLink() || !file.isFile())
        return false;
    const QString folder = QFileInfo(::Paths::dataDirectory()).canonicalFilePath();
    const QString real = file.canonicalFilePath();
    if (folder.isEmpty() || real.isEmpty() || !real.startsWith(folder + QLatin1Char('/')))
        return false;
    const QString opener = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
    if (opener.isEmpty())
        return false;
    // One absolute path as the one argument, no shell: it cannot become an option or a command.
    return QProcess::startDetached(opener, {real});
}

bool X11Workspace::isScreenLocked() {
    std::lock_guard lock(impl_->mutex);
    return impl_->locked;
}
