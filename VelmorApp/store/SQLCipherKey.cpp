#include "SQLCipherKey.h"

#include "DBError.h"

namespace SQLCipherKey {

bool isWellFormed(const QString& key) {
    if (key.size() != 64)
        return false;
    for (const QChar c : key) {
        const char16_t u = c.unicode();
        const bool hex = (u >= '0' && u <= '9') || (u >= 'a' && u <= 'f') || (u >= 'A' && u <= 'F');
        if (!hex)
            return false;
    }
    return true;
}

QByteArray literal(const QString& key) {
    if (!isWellFormed(key))
        throw DBError::open(QStringLiteral("database key is not 64 hexadecimal digits"));
    return "\"x'" + key.toLatin1() + "'\"";
}

QByteArray keyingStatement(const QString& key) { return "PRAGMA key = " + literal(key) + ";"; }

} // namespace SQLCipherKey
