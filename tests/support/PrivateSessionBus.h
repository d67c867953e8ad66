#pragma once

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>

// A session bus of a test's own (a dbus-daemon child), so that tests which claim or look for
// well-known names do not see each other when they run in parallel.
class PrivateSessionBus {
public:
    PrivateSessionBus();
    ~PrivateSessionBus();
    PrivateSessionBus(const PrivateSessionBus&) = delete;
    PrivateSessionBus& operator=(const PrivateSessionBus&) = delete;

    bool isRunning() const { return !address_.isEmpty(); }
    QString address() const { return address_; }

    // The system environment with this bus as the session bus.
    QProcessEnvironment environment() const;

private:
    QProcess daemon_;
    QString address_;
};
