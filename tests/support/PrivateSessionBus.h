#pragma once

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QTemporaryDir>

// A session bus of a test's own (a dbus-daemon child), so that tests which claim or look for
// well-known names do not see each other when they run in parallel. It starts no services on
// demand: a keyring activated here would find the test session's keyring and leave callers
// waiting for the bus's 25-second reply time-out.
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
    QTemporaryDir configDir_;
    QProcess daemon_;
    QString address_;
};
