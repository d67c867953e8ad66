// silent_secret_service: takes the Secret Service's name on the session bus and never answers a
// call, like a keyring daemon that hangs. Prints "ready" once the name is owned.
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVirtualObject>

#include <cstdio>

namespace {

class Silent final : public QDBusVirtualObject {
public:
    QString introspect(const QString&) const override { return {}; }
    // Handled, and never replied to: every caller waits.
    bool handleMessage(const QDBusMessage&, const QDBusConnection&) override { return true; }
};

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QDBusConnection bus = QDBusConnection::sessionBus();
    Silent silent;
    if (!bus.registerVirtualObject(QStringLiteral("/"), &silent, QDBusConnection::SubPath))
        return 2;
    if (!bus.registerService(QStringLiteral("org.freedesktop.secrets")))
        return 3;
    std::printf("ready\n");
    std::fflush(stdout);
    return app.exec();
}
