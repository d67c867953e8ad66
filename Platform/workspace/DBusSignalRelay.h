#pragma once

#include <QDBusMessage>
#include <QObject>

#include <functional>

// Hands D-Bus signals (QDBusConnection::connect with SLOT(relay(QDBusMessage))) to a function.
class DBusSignalRelay : public QObject {
    Q_OBJECT
public:
    DBusSignalRelay(QObject* parent, std::function<void(const QDBusMessage&)> fn)
        : QObject(parent), fn_(std::move(fn)) {}

public slots:
    void relay(const QDBusMessage& message) { fn_(message); }

private:
    std::function<void(const QDBusMessage&)> fn_;
};
