#include "TrayHostWatch.h"
#include "Platform/windowing/XcbQueries.h"

#include "Platform/input/DisplaySession.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusReply>
#include <QDBusServiceWatcher>
#include <QDBusVariant>
#include <QObject>
#include <QSocketNotifier>

#include <xcb/xcb.h>
#include <xcb/xfixes.h>

#include <cstdlib>
#include <memory>

namespace {

const QString watcherService = QStringLiteral("org.kde.StatusNotifierWatcher");
const QString watcherPath = QStringLiteral("/StatusNotifierWatcher");
const QString watcherInterface = QStringLiteral("org.kde.StatusNotifierWatcher");
constexpr int propertyTimeoutMs = 1000;

// The XEmbed side: the tray selection's owner, followed through XFixes selection notices (a tray
// that leaves) and the MANAGER messages a new tray sends to the root window, read on the main
// thread as the connection's socket becomes readable.
class XEmbedTraySelection {
public:
    XEmbedTraySelection(const QByteArray& display, std::function<void()> changed)
        : changed_(std::move(changed)) {
        if (DisplaySession::isWayland())
            return;
        int screen = 0;
        xcb_connection_t* c = xcb_connect(display.isEmpty() ? nullptr : display.constData(), &screen);
        if (xcb_connection_has_error(c)) {
            xcb_disconnect(c);
            return;
        }
        connection_ = c;
        xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(c));
        for (int i = 0; i < screen && it.rem; ++i)
            xcb_screen_next(&it);
        root_ = it.data->root;
        selection_ = atom("_NET_SYSTEM_TRAY_S" + QByteArray::number(screen));
        manager_ = atom("MANAGER");

        // MANAGER messages go to the root window with the structure-notify mask.
        const uint32_t mask = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
        xcb_change_window_attributes(c, root_, XCB_CW_EVENT_MASK, &mask);
        const xcb_query_extension_reply_t* xfixes = xcb_get_extension_data(c, &xcb_xfixes_id);
        if (xfixes && xfixes->present) {
            auto* v = xcb_xfixes_query_version_reply(c, xcb_xfixes_query_version(c, 5, 0), nullptr);
            if (v && selection_ != XCB_ATOM_NONE) {
                selectionNotify_ = uint8_t(xfixes->first_event + XCB_XFIXES_SELECTION_NOTIFY);
                xcb_xfixes_select_selection_input(
                    c, root_, selection_,
                    XCB_XFIXES_SELECTION_EVENT_MASK_SET_SELECTION_OWNER |
                        XCB_XFIXES_SELECTION_EVENT_MASK_SELECTION_WINDOW_DESTROY |
                        XCB_XFIXES_SELECTION_EVENT_MASK_SELECTION_CLIENT_CLOSE);
            }
            std::free(v);
        }
        xcb_flush(c);
        present_ = ownerPresent();
        notifier_ = std::make_unique<QSocketNotifier>(xcb_get_file_descriptor(c), QSocketNotifier::Read);
        QObject::connect(notifier_.get(), &QSocketNotifier::activated, [this] { drain(); });
    }

    ~XEmbedTraySelection() {
        notifier_.reset();
        if (connection_)
            xcb_disconnect(connection_);
    }

    bool present() const { return present_; }

private:
    xcb_atom_t atom(const QByteArray& name) { return Xcb::atom(connection_, name); }

    bool ownerPresent() { return Xcb::selectionOwner(connection_, selection_) != XCB_NONE; }

    void drain() {
        if (xcb_connection_has_error(connection_)) {
            notifier_->setEnabled(false);
            update(false);
            return;
        }
        // The owner's read may queue further events, which the socket would not announce again.
        for (;;) {
            bool relevant = false;
            while (xcb_generic_event_t* event = xcb_poll_for_event(connection_)) {
                const uint8_t type = event->response_type & 0x7f;
                if (selectionNotify_ != 0 && type == selectionNotify_)
                    relevant = true;
                else if (type == XCB_CLIENT_MESSAGE &&
                         reinterpret_cast<xcb_client_message_event_t*>(event)->type == manager_)
                    relevant = true;
                std::free(event);
            }
            if (!relevant)
                return;
            update(ownerPresent());
        }
    }

    void update(bool now) {
        if (now == present_)
            return;
        present_ = now;
        changed_();
    }

    std::function<void()> changed_;
    xcb_connection_t* connection_ = nullptr;
    xcb_window_t root_ = 0;
    xcb_atom_t selection_ = XCB_ATOM_NONE;
    xcb_atom_t manager_ = XCB_ATOM_NONE;
    uint8_t selectionNotify_ = 0;
    bool present_ = false;
    std::unique_ptr<QSocketNotifier> notifier_;
};

// The StatusNotifierItem side: the watcher's name on the session bus, its
// IsStatusNotifierHostRegistered property and its host signals.
class StatusNotifierHosts : public QObject {
    Q_OBJECT
public:
    explicit StatusNotifierHosts(std::function<void()> changed) : changed_(std::move(changed)) {
        QDBusConnection bus = QDBusConnection::sessionBus();
        if (!bus.isConnected())
            return;
        watcher_ =
            new QDBusServiceWatcher(watcherService, bus, QDBusServiceWatcher::WatchForOwnerChange, this);
        connect(watcher_, &QDBusServiceWatcher::serviceOwnerChanged, this, [this] { reread(); });
        bus.connect(watcherService, watcherPath, watcherInterface,
                    QStringLiteral("StatusNotifierHostRegistered"), this, SLOT(hostSignal()));
        bus.connect(watcherService, watcherPath, watcherInterface,
                    QStringLiteral("StatusNotifierHostUnregistered"), this, SLOT(hostSignal()));
        present_ = read();
    }

    bool present() const { return present_; }

private slots:
    void hostSignal() { reread(); }

private:
    bool read() const {
        QDBusConnection bus = QDBusConnection::sessionBus();
        const QDBusReply<bool> owned = bus.interface()->isServiceRegistered(watcherService);
        if (!owned.isValid() || !owned.value())
            return false;
        QDBusMessage get = QDBusMessage::createMethodCall(watcherService, watcherPath,
                                                          QStringLiteral("org.freedesktop.DBus.Properties"),
                                                          QStringLiteral("Get"));
        get << watcherInterface << QStringLiteral("IsStatusNotifierHostRegistered");
        const QDBusMessage reply = bus.call(get, QDBus::Block, propertyTimeoutMs);
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
            return false;
        QVariant value = reply.arguments().front();
        if (value.canConvert<QDBusVariant>())
            value = value.value<QDBusVariant>().variant();
        return value.toBool();
    }

    void reread() {
        const bool now = read();
        if (now == present_)
            return;
        present_ = now;
        changed_();
    }

    std::function<void()> changed_;
    QDBusServiceWatcher* watcher_ = nullptr;
    bool present_ = false;
};

class LinuxTrayHostWatch final : public TrayHostWatch {
public:
    explicit LinuxTrayHostWatch(const QByteArray& display)
        : xembed_(display, [this] { answersChanged(); }), sni_([this] { answersChanged(); }) {}

    bool xembedHostPresent() const override { return xembed_.present(); }
    bool statusNotifierHostPresent() const override { return sni_.present(); }

private:
    XEmbedTraySelection xembed_;
    StatusNotifierHosts sni_;
};

} // namespace

std::shared_ptr<TrayHostWatch> makeLinuxTrayHostWatch(const QByteArray& display) {
    return std::make_shared<LinuxTrayHostWatch>(display);
}

#include "LinuxTrayHostWatch.moc"
