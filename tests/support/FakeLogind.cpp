#include "FakeLogind.h"

#include <QDBusContext>
#include <QDBusObjectPath>
#include <QObject>

#include <atomic>

class FakeLogindSession : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.login1.Session")
    Q_PROPERTY(QString Type READ type)
public:
    explicit FakeLogindSession(QString type) : type_(std::move(type)) {}
    QString type() const { return type_; }

private:
    QString type_;
};

class FakeLogindManager : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.login1.Manager")
public:
    QMap<uint, QString> sessionOfPid;
    QString otherSession; // empty: none for an unknown pid
public slots:
    QDBusObjectPath GetSessionByPID(uint pid) {
        const QString path = sessionOfPid.value(pid, otherSession);
        if (path.isEmpty()) {
            sendErrorReply(QStringLiteral("org.freedesktop.login1.NoSessionForPID"),
                           QStringLiteral("PID does not belong to any known session"));
            return {};
        }
        return QDBusObjectPath(path);
    }
};

FakeLogind::FakeLogind(const QString& address, const QMap<uint, QString>& typeOfPid,
                       const std::optional<QString>& otherType)
    : manager_(std::make_unique<FakeLogindManager>()) {
    static std::atomic<int> made{0};
    connectionName_ = QStringLiteral("fake-logind-%1").arg(++made);
    thread_.start();
    manager_->moveToThread(&thread_);
    connection_ = std::make_unique<QDBusConnection>(QDBusConnection::connectToBus(address, connectionName_));
    const auto addSession = [this](const QString& path, const QString& type) {
        sessions_.push_back(std::make_unique<FakeLogindSession>(type));
        sessions_.back()->moveToThread(&thread_);
        connection_->registerObject(path, sessions_.back().get(), QDBusConnection::ExportAllProperties);
    };
    for (auto it = typeOfPid.cbegin(); it != typeOfPid.cend(); ++it) {
        const QString path = QStringLiteral("/org/freedesktop/login1/session/_3%1").arg(it.key());
        manager_->sessionOfPid.insert(it.key(), path);
        addSession(path, it.value());
    }
    if (otherType) {
        manager_->otherSession = QStringLiteral("/org/freedesktop/login1/session/other");
        addSession(manager_->otherSession, *otherType);
    }
    connection_->registerObject(QStringLiteral("/org/freedesktop/login1"), manager_.get(),
                                QDBusConnection::ExportAllSlots);
    registered_ = connection_->registerService(QStringLiteral("org.freedesktop.login1"));
}

FakeLogind::~FakeLogind() {
    connection_->unregisterService(QStringLiteral("org.freedesktop.login1"));
    connection_.reset();
    QDBusConnection::disconnectFromBus(connectionName_);
    thread_.quit();
    thread_.wait();
    // The objects lived on the thread that is gone; they go here.
    sessions_.clear();
    manager_.reset();
}

#include "FakeLogind.moc"
