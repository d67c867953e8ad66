#include "UserNotifications.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QGuiApplication>
#include <QHash>
#include <QObject>
#include <QStringList>
#include <QUuid>

#include <vector>

namespace {

const QString kService = QStringLiteral("org.freedesktop.Notifications");
const QString kPath = QStringLiteral("/org/freedesktop/Notifications");
const QString kInterface = QStringLiteral("org.freedesktop.Notifications");
constexpr int kCapabilitiesTimeoutMs = 2000;
constexpr int kNotifyTimeoutMs = 5000;

// Servers that advertise "body-markup" parse the body: a plain "&" or "<" would garble it.
QString escapeMarkup(const QString& text) {
    QString out;
    out.reserve(text.size());
    for (QChar c : text) {
        if (c == '&')
            out += QStringLiteral("&amp;");
        else if (c == '<')
            out += QStringLiteral("&lt;");
        else if (c == '>')
            out += QStringLiteral("&gt;");
        else
            out += c;
    }
    return out;
}

class FreedesktopNotifications final : public QObject, public UserNotifications {
    Q_OBJECT
public:
    explicit FreedesktopNotifications(const QString& busAddress)
        : bus_(busAddress.isEmpty()
                   ? QDBusConnection::sessionBus()
                   : QDBusConnection::connectToBus(busAddress, "pondrel-notifications-" +
                                                                   QUuid::createUuid().toString(QUuid::Id128))) {
        if (!bus_.isConnected())
            return;
        // Only the server's own signals: the well-known name is followed to its current owner.
        bus_.connect(kService, kPath, kInterface, "ActionInvoked", this, SLOT(onActionInvoked(uint, QString)));
        bus_.connect(kService, kPath, kInterface, "NotificationClosed", this,
                     SLOT(onNotificationClosed(uint, uint)));
    }

    ~FreedesktopNotifications() override {
        if (bus_.isConnected() && bus_.name().startsWith("pondrel-notifications-"))
            QDBusConnection::disconnectFromBus(bus_.name());
    }

    void add(const Request& request, Completion completion) override {
        withCapabilities([this, request, completion](std::optional<QStringList> caps, QString error) {
            if (!caps) {
                if (completion)
                    completion(error);
                return;
            }
            notify(request, *caps, completion);
        });
    }

    void getSettings(SettingsCompletion completion) override {
        withCapabilities([completion](std::optional<QStringList> caps, QString) {
            if (!completion)
                return;
            if (caps)
                completion({AuthorizationStatus::Authorized, true});
            else
                completion({AuthorizationStatus::Denied, false});
        });
    }

    void requestAuthorization(AuthorizationCompletion completion) override {
        withCapabilities([completion](std::optional<QStringList> caps, QString error) {
            if (completion)
                completion(caps.has_value(), caps ? std::nullopt : std::optional<QString>(error));
        });
    }

    void setTapHandler(TapHandler handler) override { tapHandler_ = std::move(handler); }

private slots:
    void onActionInvoked(uint id, const QString& actionKey) {
        auto it = shown_.constFind(id);
        if (it == shown_.constEnd() || actionKey != QLatin1String("default"))
            return;
        auto userInfo = it->userInfo;
        if (tapHandler_)
            tapHandler_(userInfo);
    }

    void onNotificationClosed(uint id, uint /*reason*/) {
        auto it = shown_.find(id);
        if (it == shown_.end())
            return;
        serverIds_.remove(it->identifier);
        shown_.erase(it);
    }

private:
    struct Shown {
        QString identifier;
        QVariantMap userInfo;
    };
    using CapabilitiesHandler = std::function<void(std::optional<QStringList>, QString error)>;

    // The server's capabilities, asked once it answers; a server that did not answer is asked again
    // next time, so one that starts later is found.
    void withCapabilities(CapabilitiesHandler handler) {
        if (capabilities_) {
            handler(capabilities_, {});
            return;
        }
        waiting_.push_back(std::move(handler));
        if (waiting_.size() > 1)
            return;
        if (!bus_.isConnected()) {
            finishCapabilities(std::nullopt, QStringLiteral("no session bus"));
            return;
        }
        auto call = QDBusMessage::createMethodCall(kService, kPath, kInterface, "GetCapabilities");
        auto* watcher = new QDBusPendingCallWatcher(bus_.asyncCall(call, kCapabilitiesTimeoutMs), this);
        connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* w) {
            w->deleteLater();
            QDBusPendingReply<QStringList> reply = *w;
            if (reply.isError())
                finishCapabilities(std::nullopt, reply.error().message());
            else
                finishCapabilities(reply.value(), {});
        });
    }

    void finishCapabilities(std::optional<QStringList> caps, const QString& error) {
        if (caps)
            capabilities_ = caps;
        auto waiting = std::move(waiting_);
        waiting_.clear();
        const QString message = caps ? QString() : "no notification server: " + error;
        for (auto& handler : waiting)
            handler(caps, message);
    }

    void notify(const Request& request, const QStringList& caps, const Completion& completion) {
        QStringList actions;
        if (caps.contains("actions"))
            actions << QStringLiteral("default") << QStringLiteral("Open");
        QVariantMap hints{{"suppress-sound", true}};
        const auto desktopEntry = QGuiApplication::desktopFileName();
        if (!desktopEntry.isEmpty())
            hints.insert("desktop-entry", desktopEntry);
        const uint replaces = serverIds_.value(request.identifier, 0);
        const QString body = caps.contains("body-markup") ? escapeMarkup(request.body) : request.body;

        auto call = QDBusMessage::createMethodCall(kService, kPath, kInterface, "Notify");
        call << QCoreApplication::applicationName() << replaces << QString() << request.title << body << actions
             << hints << int(-1);
        auto* watcher = new QDBusPendingCallWatcher(bus_.asyncCall(call, kNotifyTimeoutMs), this);
        connect(watcher, &QDBusPendingCallWatcher::finished, this,
                [this, request, completion](QDBusPendingCallWatcher* w) {
                    w->deleteLater();
                    QDBusPendingReply<uint> reply = *w;
                    if (reply.isError()) {
                        if (completion)
                            completion(reply.error().message());
                        return;
                    }
                    const uint id = reply.value();
                    serverIds_.insert(request.identifier, id);
                    shown_.insert(id, {request.identifier, request.userInfo});
                    if (completion)
                        completion(std::nullopt);
                });
    }

    QDBusConnection bus_;
    std::optional<QStringList> capabilities_;
    std::vector<CapabilitiesHandler> waiting_;
    QHash<QString, uint> serverIds_; // identifier -> server id, while shown
    QHash<uint, Shown> shown_;
    TapHandler tapHandler_;
};

} // namespace

std::shared_ptr<UserNotifications> makeFreedesktopNotifications(const QString& busAddress) {
    return std::make_shared<FreedesktopNotifications>(busAddress);
}

#include "FreedesktopNotifications.moc"
