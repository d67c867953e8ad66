#include "MilestoneStore.h"

#include "Platform/foundation/UserDefaults.h"
#include "core/Analytics.h"
#include "core/AnalyticsConsent.h"
#include "core/Logger.h"
#include "store/Database.h"
#include "telemetry/Funnel.h"

#include <QDate>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTimeZone>

#include <algorithm>

PendingMilestone PendingMilestone::make(MilestoneKind kind, const QString& detectedISODate) {
    const QString id = kind.shortCode() + QStringLiteral("-") + detectedISODate;
    return {std::move(kind), detectedISODate, id};
}

QJsonObject PendingMilestone::toJson() const {
    return {{QStringLiteral("kind"), kind.toJson()},
            {QStringLiteral("detectedISODate"), detectedISODate},
            {QStringLiteral("id"), id}};
}

std::optional<PendingMilestone> PendingMilestone::fromJson(const QJsonObject& object, QString* error) {
    if (!object.value(QLatin1String("kind")).isObject()) {
        if (error)
            *error = QStringLiteral("Missing or mistyped \"kind\".");
        return std::nullopt;
    }
    const auto kind = MilestoneKind::fromJson(object.value(QLatin1String("kind")).toObject(), error);
    if (!kind)
        return std::nullopt;
    for (const char* key : {"detectedISODate", "id"}) {
        if (!object.value(QLatin1String(key)).isString()) {
            if (error)
                *error = QStringLiteral("Missing or mistyped \"%1\".").arg(QLatin1String(key));
            return std::nullopt;
        }
    }
    return PendingMilestone{*kind, object.value(QLatin1String("detectedISODate")).toString(),
                            object.value(QLatin1String("id")).toString()};
}

const QList<qint64>& MilestoneStore::anniversaryThresholds() {
    static const QList<qint64> thresholds{30, 50, 100, 200, 365, 500, 1000};
    return thresholds;
}

const QList<qint64>& MilestoneStore::totalPromptThresholds() {
    static const QList<qint64> thresholds{100, 250, 500, 1000, 2500, 5000, 10000};
    return thresholds;
}

MilestoneStore& MilestoneStore::shared() {
    static MilestoneStore store(UserDefaults::standard());
    return store;
}

MilestoneStore::MilestoneStore(UserDefaults& defaults, Database* database, Analytics* analytics,
                               std::function<QDateTime()> now)
    : defaults(defaults), database_(database), analytics_(analytics), now_(std::move(now)) {}

QDateTime MilestoneStore::now() const {
    return now_ ? now_() : QDateTime::currentDateTimeUtc();
}

Database& MilestoneStore::database() const {
    return database_ ? *database_ : Database::shared();
}

std::optional<QDateTime> MilestoneStore::parseISO(const QString& isoDate) {
    if (isoDate.size() != 10)
        return std::nullopt;
    const QDate date = QDate::fromString(isoDate, QStringLiteral("yyyy-MM-dd"));
    if (!date.isValid())
        return std::nullopt;
    return date.startOfDay(QTimeZone::systemTimeZone());
}

QList<PendingMilestone> MilestoneStore::pending() const {
    const auto data = defaults.dataForKey(QString::fromLatin1(pendingKey));
    if (!data)
        return {};
    const QJsonDocument document = QJsonDocument::fromJson(*data);
    if (!document.isArray())
        return {};
    // One element at a time: an element that does not decode costs only itself.
    QList<PendingMilestone> out;
    for (const QJsonValue& element : document.array())
        if (element.isObject())
            if (auto milestone = PendingMilestone::fromJson(element.toObject()))
                out.append(*milestone);
    return out;
}

void MilestoneStore::setPending(const QList<PendingMilestone>& milestones) {
    QJsonArray array;
    for (const PendingMilestone& milestone : milestones)
        array.append(milestone.toJson());
    defaults.set(QString::fromLatin1(pendingKey), QJsonDocument(array).toJson(QJsonDocument::Compact));
}

bool MilestoneStore::enqueue(const PendingMilestone& milestone) {
    if (dismissedIds().contains(milestone.id))
        return false;
    QList<PendingMilestone> queue = pending();
    if (std::any_of(queue.cbegin(), queue.cend(), [&](const auto& m) { return m.id == milestone.id; }))
        return false;
    queue.append(milestone);
    setPending(queue);
    Logger::log(QStringLiteral("MilestoneStore: enqueued ") + milestone.id);
    const AnalyticsConsent::Snapshot consent = AnalyticsConsent::snapshot();
    if (consent.granted)
        (analytics_ ? *analytics_ : Analytics::shared())
            .track(QStringLiteral("milestone_reached"),
                   Funnel::milestoneProperties(milestone.kind, milestone.id, milestone.detectedISODate),
                   std::nullopt, consent.generation);
    return true;
}

void MilestoneStore::markHandled(const QString& id) {
    QList<PendingMilestone> queue = pending();
    queue.erase(std::remove_if(queue.begin(), queue.end(), [&](const auto& m) { return m.id == id; }),
                queue.end());
    setPending(queue);
    QSet<QString> ids = dismissedIds();
    ids.insert(id);
    setDismissedIds(ids);
}

void MilestoneStore::clearAll() {
    for (const char* key : {firstPatternHitsKey, personalBestCountKey, personalBestDateKey, firstUseDateKey,
                            lastAnniversaryShownKey, lastTotalShownKey, pendingKey, dismissedKey})
        defaults.remove(QString::fromLatin1(key));
}

QDateTime MilestoneStore::firstUseDate() {
    if (const auto stored = defaults.dateForKey(QString::fromLatin1(firstUseDateKey)))
        return *stored;
    Database& store = database();
    if (!store.isOpen())
        return now(); // fixing it now would count anniversaries from today for good
    QDateTime date = now();
    if (const auto earliest = store.earliestUnassistedPromptDate())
        if (const auto midnight = parseISO(*earliest))
            date = *midnight;
    defaults.set(QString::fromLatin1(firstUseDateKey), date);
    return date;
}

std::optional<QDateTime> MilestoneStore::personalBestDate() const {
    return defaults.dateForKey(QString::fromLatin1(personalBestDateKey));
}

void MilestoneStore::setPersonalBestDate(const std::optional<QDateTime>& date) {
    if (date)
        defaults.set(QString::fromLatin1(personalBestDateKey), *date);
    else
        defaults.remove(QString::fromLatin1(personalBestDateKey));
}

QSet<QString> MilestoneStore::stringSet(const char* key) const {
    const QVariant value = defaults.object(QString::fromLatin1(key));
    if (value.typeId() != QMetaType::QString)
        return {};
    const QJsonDocument document = QJsonDocument::fromJson(value.toString().toUtf8());
    if (!document.isArray())
        return {};
    QSet<QString> out;
    for (const QJsonValue& element : document.array()) {
        if (!element.isString())
            return {};
        out.insert(element.toString());
    }
    return out;
}

void MilestoneStore::setStringSet(const char* key, const QSet<QString>& values) {
    QStringList sorted(values.cbegin(), values.cend());
    sorted.sort();
    defaults.set(
        QString::fromLatin1(key),
        QString::fromUtf8(QJsonDocument(QJsonArray::fromStringList(sorted)).toJson(QJsonDocument::Compact)));
}

QSet<QString> MilestoneStore::firstPatternHitsAchieved() const {
    return stringSet(firstPatternHitsKey);
}
void MilestoneStore::setFirstPatternHitsAchieved(const QSet<QString>& codes) {
    setStringSet(firstPatternHitsKey, codes);
}
QSet<QString> MilestoneStore::dismissedIds() const {
    return stringSet(dismissedKey);
}
void MilestoneStore::setDismissedIds(const QSet<QString>& ids) {
    setStringSet(dismissedKey, ids);
}
