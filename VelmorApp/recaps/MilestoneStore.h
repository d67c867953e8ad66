#pragma once

#include "core/MilestoneKind.h"

#include <QDateTime>
#include <QList>
#include <QSet>
#include <QString>

#include <functional>
#include <optional>

class Analytics;
class Database;
class UserDefaults;

// A milestone waiting to be shown. Its id is fixed when it is made and kept as stored.
struct PendingMilestone {
    MilestoneKind kind;
    QString detectedISODate;
    QString id;

    static PendingMilestone make(MilestoneKind kind, const QString& detectedISODate);
    QJsonObject toJson() const;
    static std::optional<PendingMilestone> fromJson(const QJsonObject& object, QString* error = nullptr);
    bool operator==(const PendingMilestone&) const = default;
};

// The milestone queue, the handled ids and the detector's high-water marks, in the preferences.
// Main thread only; no lock.
class MilestoneStore {
public:
    static constexpr const char* pendingKey = "milestone.pending";
    static constexpr const char* dismissedKey = "milestone.dismissed";
    static constexpr const char* firstUseDateKey = "milestone.firstUseDate";
    static constexpr const char* lastAnniversaryShownKey = "milestone.lastAnniversaryShown";
    static constexpr const char* lastTotalShownKey = "milestone.lastTotalShown";
    static constexpr const char* personalBestCountKey = "milestone.personalBest.count";
    static constexpr const char* personalBestDateKey = "milestone.personalBest.date";
    static constexpr const char* firstPatternHitsKey = "milestone.firstPatternHits.codes";

    static const QList<qint64>& anniversaryThresholds(); // days, ascending
    static const QList<qint64>& totalPromptThresholds(); // prompts, ascending

    // The standard preferences, the shared store of prompts and the shared analytics facade.
    static MilestoneStore& shared();

    // Null database or analytics: the shared ones. `now` defaults to the wall clock.
    MilestoneStore(UserDefaults& defaults, Database* database = nullptr, Analytics* analytics = nullptr,
                   std::function<QDateTime()> now = {});

    UserDefaults& defaults;

    QList<PendingMilestone> pending() const;
    void setPending(const QList<PendingMilestone>& milestones);
    bool enqueue(const PendingMilestone& milestone);
    void markHandled(const QString& id);
    void clearAll();

    // Fixed on first read from the earliest stored unassisted prompt's day, else now. While the
    // store of prompts is closed nothing is fixed: that run answers now.
    QDateTime firstUseDate();
    std::optional<QDateTime> personalBestDate() const;
    void setPersonalBestDate(const std::optional<QDateTime>& date);
    QSet<QString> firstPatternHitsAchieved() const;
    void setFirstPatternHitsAchieved(const QSet<QString>& codes);
    QSet<QString> dismissedIds() const;
    void setDismissedIds(const QSet<QString>& ids);

    QDateTime now() const;
    Database& database() const;

    // "yyyy-MM-dd" to the local midnight that starts it; none when it does not parse.
    static std::optional<QDateTime> parseISO(const QString& isoDate);

private:
    QSet<QString> stringSet(const char* key) const;
    void setStringSet(const char* key, const QSet<QString>& values);

    Database* database_;
    Analytics* analytics_;
    std::function<QDateTime()> now_;
};
