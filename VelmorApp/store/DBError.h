#pragma once

#include <QString>

#include <stdexcept>

// The store's error. Its text is the case name with the message in double quotes inside
// parentheses, such as open("sqlcipher key rejected: ..."), and plain "notOpen".
class DBError : public std::runtime_error {
public:
    enum class Kind { Open, Prepare, Step, NotOpen };

    static DBError open(const QString& message) { return DBError(Kind::Open, message); }
    static DBError prepare(const QString& message) { return DBError(Kind::Prepare, message); }
    static DBError step(const QString& message) { return DBError(Kind::Step, message); }
    static DBError notOpen() { return DBError(Kind::NotOpen, {}); }

    Kind kind() const { return kind_; }
    const QString& message() const { return message_; }
    QString description() const { return QString::fromUtf8(what()); }

private:
    DBError(Kind kind, const QString& message);

    Kind kind_;
    QString message_;
};
