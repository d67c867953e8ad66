#include "DBError.h"

namespace {

std::string describe(DBError::Kind kind, const QString& message) {
    const char* name = "notOpen";
    switch (kind) {
    case DBError::Kind::Open:
        name = "open";
        break;
    case DBError::Kind::Prepare:
        name = "prepare";
        break;
    case DBError::Kind::Step:
        name = "step";
        break;
    case DBError::Kind::NotOpen:
        return name;
    }
    return (QString::fromLatin1(name) + QStringLiteral("(\"") + message + QStringLiteral("\")")).toStdString();
}

} // namespace

DBError::DBError(Kind kind, const QString& message)
    : std::runtime_error(describe(kind, message)), kind_(kind), message_(message) {}
