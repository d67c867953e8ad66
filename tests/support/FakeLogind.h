#pragma once

#include <QDBusConnection>
#include <QMap>
#include <QString>
#include <QThread>

#include <memory>
#include <optional>
#include <vector>

class FakeLogindManager;
class FakeLogindSession;

// logind's manager and sessions on a bus of a test's own (a PrivateSessionBus standing in for the
// system bus), on a thread of its own so that blocking calls from the test's thread get answers.
// Each pid it knows has a session of its own type ("wayland", "x11", "tty"); any other pid gets
// `otherType`'s session when one is given, else "no session for this pid".
class FakeLogind {
public:
    FakeLogind(const QString& address, const QMap<uint, QString>& typeOfPid,
               const std::optional<QString>& otherType = std::nullopt);
    ~FakeLogind();
    FakeLogind(const FakeLogind&) = delete;
    FakeLogind& operator=(const FakeLogind&) = delete;

    bool registered() const { return registered_; }

private:
    QString connectionName_;
    QThread thread_;
    std::unique_ptr<FakeLogindManager> manager_;
    std::vector<std::unique_ptr<FakeLogindSession>> sessions_;
    std::unique_ptr<QDBusConnection> connection_;
    bool registered_ = false;
};
