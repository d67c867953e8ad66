#include "Json.h"

#include <QJsonDocument>

namespace Json {

QByteArray compactSorted(const QJsonObject& object) {
    // QJsonObject keeps its keys sorted; "/" can only occur inside strings, so the escape is safe.
    QByteArray bytes = QJsonDocument(object).toJson(QJsonDocument::Compact);
    bytes.replace("/", "\\/");
    return bytes;
}

} // namespace Json
