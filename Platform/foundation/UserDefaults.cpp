#include "UserDefaults.h"

#include "Iso8601.h"
#include "Paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>

#include <map>
#include <memory>

namespace {

// Data and dates have no JSON form of their own: they are stored as one-member tagged objects.
const QString dataTag = QStringLiteral("$data");
const QString dateTag = QStringLiteral("$date");

QJsonValue encode(const QVariant& value) {
    switch (value.typeId()) {
    case QMetaType::Bool:
        return value.toBool();
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        return value.toLongLong();
    case QMetaType::Float:
    case QMetaType::Double:
        return value.toDouble();
    case QMetaType::QByteArray:
        return QJsonObject{{dataTag, QString::fromLatin1(value.toByteArray().toBase64())}};
    case QMetaType::QDateTime:
        return QJsonObject{{dateTag, Iso8601::velmor().string(value.toDateTime())}};
    case QMetaType::QVariantList:
    case QMetaType::QStringList: {
        QJsonArray array;
        for (const QVariant& item : value.toList())
            array.append(encode(item));
        return array;
    }
    case QMetaType::QVariantMap: {
        QJsonObject object;
        const QVariantMap map = value.toMap();
        for (auto it = map.begin(); it != map.end(); ++it)
            object.insert(it.key(), encode(it.value()));
        return object;
    }
    default:
        return value.toString();
    }
}

QVariant decode(const QJsonValue& value) {
    switch (value.type()) {
    case QJsonValue::Bool:
        return value.toBool();
    case QJsonValue::Double: {
        const QVariant v = value.toVariant(); // qlonglong when the number is integral and fits
        return v.typeId() == QMetaType::LongLong ? v : QVariant(value.toDouble());
    }
    case QJsonValue::String:
        return value.toString();
    case QJsonValue::Array: {
        QVariantList list;
        for (const QJsonValue& item : value.toArray())
            list.append(decode(item));
        return list;
    }
    case QJsonValue::Object: {
        const QJsonObject object = value.toObject();
        if (object.size() == 1 && object.contains(dataTag) && object.value(dataTag).isString())
            return QByteArray::fromBase64(object.value(dataTag).toString().toLatin1());
        if (object.size() == 1 && object.contains(dateTag) && object.value(dateTag).isString()) {
            if (auto date = Iso8601::velmor().date(object.value(dateTag).toString()))
                return *date;
        }
        QVariantMap map;
        for (auto it = object.begin(); it != object.end(); ++it)
            map.insert(it.key(), decode(it.value()));
        return map;
    }
    default:
        return {};
    }
}

bool isNumber(const QVariant& v) {
    switch (v.typeId()) {
    case QMetaType::Bool:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Float:
    case QMetaType::Double:
        return true;
    default:
        return false;
    }
}

// The leading number of a string, as the system's string-to-number reads do ("12abc" is 12).
std::optional<double> leadingNumber(const QString& text) {
    const QString s = text.trimmed();
    int end = 0;
    if (end < s.size() && (s[end] == u'+' || s[end] == u'-'))
        ++end;
    const int digitsStart = end;
    while (end < s.size() && (s[end].isDigit() || s[end] == u'.'))
        ++end;
    if (end == digitsStart)
        return std::nullopt;
    bool ok = false;
    const double d = s.left(end).toDouble(&ok);
    return ok ? std::optional<double>(d) : std::nullopt;
}

struct SharedDomains {
    std::mutex mutex;
    std::map<QString, std::unique_ptr<UserDefaults>> byName;
};

SharedDomains& sharedDomains() {
    // Never released: another thread may still read a preference while statics are torn down.
    static auto* domains = new SharedDomains;
    return *domains;
}

QString domainFile(const QString& name) { return Paths::preferencesDirectory() + QLatin1Char('/') + name + ".json"; }

} // namespace

UserDefaults& UserDefaults::standard() { return domain(QString::fromLatin1(standardDomain)); }

UserDefaults& UserDefaults::domain(const QString& name) {
    auto& domains = sharedDomains();
    std::lock_guard lock(domains.mutex);
    auto& slot = domains.byName[name];
    if (!slot)
        slot = std::make_unique<UserDefaults>(domainFile(name));
    return *slot;
}

void UserDefaults::reloadSharedForTesting() {
    auto& domains = sharedDomains();
    std::lock_guard lock(domains.mutex);
    for (auto& [name, instance] : domains.byName)
        instance->rebind(domainFile(name));
}

UserDefaults::UserDefaults() = default;

UserDefaults::UserDefaults(const QString& filePath) : filePath_(filePath) { loadLocked(); }

void UserDefaults::rebind(const QString& filePath) {
    std::lock_guard lock(mutex_);
    filePath_ = filePath;
    loadLocked();
}

void UserDefaults::loadLocked() {
    values_.clear();
    if (filePath_.isEmpty())
        return;
    QFile file(filePath_);
    if (!file.exists() || !file.open(QIODevice::ReadOnly))
        return;
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(file.readAll(), &error);
    file.close();
    if (error.error != QJsonParseError::NoError || !doc.isObject()) {
        // Keep an unreadable file for inspection instead of overwriting it with the next write.
        const QString aside = filePath_ + ".corrupt-" + QString::number(QDateTime::currentMSecsSinceEpoch());
        QFile::rename(filePath_, aside);
        return;
    }
    const QJsonObject object = doc.object();
    for (auto it = object.begin(); it != object.end(); ++it)
        values_.insert(it.key(), decode(it.value()));
}

void UserDefaults::saveLocked() const {
    if (filePath_.isEmpty())
        return;
    QDir().mkpath(QFileInfo(filePath_).absolutePath());
    QSaveFile file(filePath_);
    if (!file.open(QIODevice::WriteOnly))
        return;
    QJsonObject object;
    for (auto it = values_.begin(); it != values_.end(); ++it)
        object.insert(it.key(), encode(it.value()));
    file.write(QJsonDocument(object).toJson(QJsonDocument::Indented));
    file.commit();
}

bool UserDefaults::contains(const QString& key) const {
    std::lock_guard lock(mutex_);
    return values_.contains(key);
}

QVariant UserDefaults::object(const QString& key) const {
    std::lock_guard lock(mutex_);
    return values_.value(key);
}

std::optional<bool> UserDefaults::optionalBool(const QString& key) const {
    const QVariant v = object(key);
    if (isNumber(v))
        return v.toDouble() != 0.0;
    if (v.typeId() == QMetaType::QString) {
        const QString s = v.toString().trimmed();
        if (s.isEmpty())
            return false;
        const QChar c = s.front();
        if (c == u'Y' || c == u'y' || c == u'T' || c == u't')
            return true;
        if (auto n = leadingNumber(s))
            return *n != 0.0;
        return false;
    }
    return std::nullopt;
}

std::optional<double> UserDefaults::optionalDouble(const QString& key) const {
    const QVariant v = object(key);
    if (isNumber(v))
        return v.toDouble();
    if (v.typeId() == QMetaType::QString)
        return leadingNumber(v.toString());
    return std::nullopt;
}

std::optional<qint64> UserDefaults::optionalInteger(const QString& key) const {
    const QVariant v = object(key);
    if (v.typeId() == QMetaType::LongLong || v.typeId() == QMetaType::Int || v.typeId() == QMetaType::Bool)
        return v.toLongLong();
    if (auto d = optionalDouble(key))
        return static_cast<qint64>(*d); // toward zero
    return std::nullopt;
}

bool UserDefaults::boolForKey(const QString& key) const { return optionalBool(key).value_or(false); }
qint64 UserDefaults::integerForKey(const QString& key) const { return optionalInteger(key).value_or(0); }
double UserDefaults::doubleForKey(const QString& key) const { return optionalDouble(key).value_or(0.0); }

std::optional<QString> UserDefaults::stringForKey(const QString& key) const {
    const QVariant v = object(key);
    if (v.typeId() == QMetaType::QString)
        return v.toString();
    if (v.typeId() == QMetaType::Bool)
        return v.toBool() ? QStringLiteral("1") : QStringLiteral("0");
    if (isNumber(v))
        return v.toString();
    return std::nullopt;
}

std::optional<QByteArray> UserDefaults::dataForKey(const QString& key) const {
    const QVariant v = object(key);
    if (v.typeId() == QMetaType::QByteArray)
        return v.toByteArray();
    return std::nullopt;
}

std::optional<QDateTime> UserDefaults::dateForKey(const QString& key) const {
    const QVariant v = object(key);
    if (v.typeId() == QMetaType::QDateTime)
        return v.toDateTime();
    return std::nullopt;
}

std::optional<QVariantList> UserDefaults::arrayForKey(const QString& key) const {
    const QVariant v = object(key);
    if (v.typeId() == QMetaType::QVariantList || v.typeId() == QMetaType::QStringList)
        return v.toList();
    return std::nullopt;
}

std::optional<QVariantMap> UserDefaults::dictionaryForKey(const QString& key) const {
    const QVariant v = object(key);
    if (v.typeId() == QMetaType::QVariantMap)
        return v.toMap();
    return std::nullopt;
}

void UserDefaults::set(const QString& key, const QVariant& value) {
    if (!value.isValid()) {
        remove(key);
        return;
    }
    std::lock_guard lock(mutex_);
    // Store what the file gives back, so a value reads the same before and after a restart.
    values_.insert(key, decode(encode(value)));
    saveLocked();
}

void UserDefaults::remove(const QString& key) {
    std::lock_guard lock(mutex_);
    if (values_.remove(key) > 0)
        saveLocked();
}

QVariantMap UserDefaults::dictionaryRepresentation() const {
    std::lock_guard lock(mutex_);
    return values_;
}

void UserDefaults::removePersistentDomain() {
    std::lock_guard lock(mutex_);
    values_.clear();
    if (!filePath_.isEmpty())
        QFile::remove(filePath_);
}

void UserDefaults::stopPersisting() {
    std::lock_guard lock(mutex_);
    filePath_.clear();
}

QString UserDefaults::filePath() const {
    std::lock_guard lock(mutex_);
    return filePath_;
}
