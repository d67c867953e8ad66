#pragma once

#include <QByteArray>
#include <QString>

// How a raw 256-bit key reaches SQLCipher. A key enters SQL text only after it has been checked to
// be exactly 64 hexadecimal digits, so a damaged keychain value can never change the statement.
namespace SQLCipherKey {

bool isWellFormed(const QString& key);

// "\"x'<key>'\"", an SQL blob literal in double quotes. Throws DBError::open for a malformed key.
QByteArray literal(const QString& key);
// "PRAGMA key = <literal>;". Throws DBError::open for a malformed key.
QByteArray keyingStatement(const QString& key);

} // namespace SQLCipherKey
