#include "SessionDunst.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QElapsedTimer>
#include <QProcess>
#include <QThread>

namespace SessionDunst {

QString ctl(const QStringList& arguments) {
    QProcess process;
    process.start(QStringLiteral("dunstctl"), arguments);
    process.waitForFinished(5000);
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

bool readyAndCleared() {
    QDBusConnectionInterface* bus = QDBusConnection::sessionBus().interface();
    if (!bus)
        return false;
    QElapsedTimer waited;
    waited.start();
    while (!bus->isServiceRegistered(QStringLiteral("org.freedesktop.Notifications")).value()) {
        if (waited.elapsed() > 5000)
            return false;
        QThread::msleep(50);
    }
    ctl({QStringLiteral("close-all")});
    ctl({QStringLiteral("history-clear")});
    return true;
}

} // namespace SessionDunst
