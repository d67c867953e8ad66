#include "UpdateFeed.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

#include <cmath>

namespace {

std::optional<QList<qint64>> parts(const QString& version) {
    static const QRegularExpression shape(QStringLiteral("^[0-9]{1,9}(\\.[0-9]{1,9})*$"));
    if (!shape.match(version).hasMatch())
        return std::nullopt;
    QList<qint64> numbers;
    for (const QString& part : version.split(u'.'))
        numbers.append(part.toLongLong());
    return numbers;
}

std::optional<UpdateItem> parseItem(const QJsonValue& value) {
    if (!value.isObject())
        return std::nullopt;
    const QJsonObject object = value.toObject();
    const QJsonValue version = object.value(QStringLiteral("version"));
    const QJsonValue display = object.value(QStringLiteral("displayVersion"));
    const QJsonValue channel = object.value(QStringLiteral("channel"));
    const QJsonValue url = object.value(QStringLiteral("url"));
    const QJsonValue length = object.value(QStringLiteral("length"));
    const QJsonValue sha256 = object.value(QStringLiteral("sha256"));
    const QJsonValue signature = object.value(QStringLiteral("signature"));
    if (!version.isString() || !display.isString() || !url.isString() || !length.isDouble() ||
        !sha256.isString() || !signature.isString() || !(channel.isUndefined() || channel.isString()))
        return std::nullopt;
    UpdateItem item;
    item.version = version.toString();
    item.displayVersion = display.toString();
    if (channel.isString())
        item.channel = channel.toString();
    item.url = QUrl(url.toString(), QUrl::StrictMode);
    const double bytes = length.toDouble();
    if (!parts(item.version) || !item.url.isValid() || item.url.host().isEmpty() || !std::isfinite(bytes) ||
        bytes < 1 || bytes > 4.0e9 || std::trunc(bytes) != bytes)
        return std::nullopt;
    item.length = static_cast<qint64>(bytes);
    static const QRegularExpression hex(QStringLiteral("^[0-9a-fA-F]{64}$"));
    if (!hex.match(sha256.toString()).hasMatch())
        return std::nullopt;
    item.sha256 = QByteArray::fromHex(sha256.toString().toLatin1());
    const auto decoded = QByteArray::fromBase64Encoding(signature.toString().toLatin1(),
                                                        QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded || decoded.decoded.size() != 64)
        return std::nullopt;
    item.signature = decoded.decoded;
    return item;
}

} // namespace

namespace UpdateFeed {

std::optional<QList<UpdateItem>> parse(const QByteArray& json) {
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    const QJsonValue items = document.object().value(QStringLiteral("items"));
    if (!items.isArray())
        return std::nullopt;
    QList<UpdateItem> result;
    for (const QJsonValue& value : items.toArray()) {
        const std::optional<UpdateItem> item = parseItem(value);
        if (!item)
            return std::nullopt;
        result.append(*item);
    }
    return result;
}

std::optional<int> compareVersions(const QString& a, const QString& b) {
    const auto left = parts(a);
    const auto right = parts(b);
    if (!left || !right)
        return std::nullopt;
    for (qsizetype i = 0; i < std::max(left->size(), right->size()); ++i) {
        const qint64 x = i < left->size() ? (*left)[i] : 0;
        const qint64 y = i < right->size() ? (*right)[i] : 0;
        if (x != y)
            return x < y ? -1 : 1;
    }
    return 0;
}

std::optional<UpdateItem> bestEligible(const QList<UpdateItem>& items, const QString& currentVersion,
                                       const QSet<QString>& allowedChannels) {
    std::optional<UpdateItem> best;
    for (const UpdateItem& item : items) {
        if (item.channel && !allowedChannels.contains(*item.channel))
            continue;
        const std::optional<int> versusCurrent = compareVersions(item.version, currentVersion);
        if (!versusCurrent || *versusCurrent <= 0)
            continue;
        if (!best || compareVersions(item.version, best->version).value_or(0) > 0)
            best = item;
    }
    return best;
}

} // namespace UpdateFeed
