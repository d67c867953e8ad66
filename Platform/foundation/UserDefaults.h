#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>

#include <mutex>
#include <optional>

// Preferences by key, one domain per JSON file written atomically on every change (or in memory).
// Reads follow the system preferences' conversions: a stored number answers a string read, a
// numeric string answers a number read, and an absent key reads as false / 0 / none.
class UserDefaults {
public:
    static constexpr const char* standardDomain = "com.quorrin.velmorith";
    static constexpr const char* legacyDomain = "dev.velmor.coach";

    static UserDefaults& standard();
    // The shared instance of a named domain, persisted under Paths::preferencesDirectory().
    static UserDefaults& domain(const QString& name);
    // Re-reads every shared domain from the current Paths (after a test moved them); references stay valid.
    static void reloadSharedForTesting();

    UserDefaults();                                // in memory only
    explicit UserDefaults(const QString& filePath); // persisted to this file

    UserDefaults(const UserDefaults&) = delete;
    UserDefaults& operator=(const UserDefaults&) = delete;

    bool contains(const QString& key) const;
    QVariant object(const QString& key) const; // invalid when absent

    bool boolForKey(const QString& key) const;
    qint64 integerForKey(const QString& key) const;
    double doubleForKey(const QString& key) const;
    std::optional<bool> optionalBool(const QString& key) const;
    std::optional<qint64> optionalInteger(const QString& key) const;
    std::optional<double> optionalDouble(const QString& key) const;
    std::optional<QString> stringForKey(const QString& key) const;
    std::optional<QByteArray> dataForKey(const QString& key) const;
    std::optional<QDateTime> dateForKey(const QString& key) const;
    std::optional<QVariantList> arrayForKey(const QString& key) const;
    std::optional<QVariantMap> dictionaryForKey(const QString& key) const;

    // Stores a bool, integer, double, string, QByteArray, QDateTime, list or map; an invalid value removes.
    void set(const QString& key, const QVariant& value);
    void remove(const QString& key);

    QVariantMap dictionaryRepresentation() const;
    void removePersistentDomain(); // every key gone, file deleted
    // From now on changes stay in memory: nothing writes the file again (after an uninstall).
    void stopPersisting();

    QString filePath() const;

private:
    void rebind(const QString& filePath);
    void loadLocked();
    void saveLocked() const;

    mutable std::mutex mutex_;
    QString filePath_; // empty: in memory
    QVariantMap values_;
};
