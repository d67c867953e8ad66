#pragma once

#include <QString>
#include <stdexcept>

// A refused account request or an unusable sign-in. It carries no text for the user: the windows
// that call the account client turn the kinds into messages, and `server` keeps the service's own
// words in message(), which the error's what() leaves out so logs never repeat a reply.
class AuthError : public std::runtime_error {
public:
    enum class Kind { server, invalidBaseURL, couldNotStart, invalidCallback, requestFailed };

    explicit AuthError(Kind kind, QString message = {});

    static AuthError server(QString message) { return AuthError(Kind::server, std::move(message)); }

    Kind kind() const { return kind_; }
    // The service's message for `server`; empty for every other kind.
    const QString& message() const { return message_; }

    static QString toString(Kind kind); // "server", "invalidBaseURL", ...

private:
    Kind kind_;
    QString message_;
};
