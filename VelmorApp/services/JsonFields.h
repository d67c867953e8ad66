#pragma once

#include <QJsonObject>
#include <QString>
#include <cstdint>
#include <optional>

// Strict reads of one member of a service reply. A required member that is missing or of the wrong
// type, or an optional one of the wrong type, throws DecodingError; an optional member may be
// missing or null.
namespace JsonFields {

QString requiredString(const QJsonObject& object, const char* key);
std::optional<QString> optionalString(const QJsonObject& object, const char* key);
std::optional<bool> optionalBool(const QJsonObject& object, const char* key);
// Whole numbers only, and only those a 64-bit integer holds.
std::int64_t requiredInteger(const QJsonObject& object, const char* key);

} // namespace JsonFields
