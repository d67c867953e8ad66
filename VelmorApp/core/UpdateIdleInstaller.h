#pragma once

#include <QDateTime>
#include <QString>
#include <QTimer>

#include <functional>
#include <memory>
#include <optional>

class Analytics;
class Config;
class UserDefaults;

// Installs a staged update while the user is away (screen locked, or idle long enough) and no prompt
// is being scored, checking every 120 s.
class UpdateIdleInstaller {
public:
    struct Signals {
        bool screenLocked = false;
        bool frontmostIsAllowlisted = false;
        bool scoringActive = false;
        double idleSeconds = 0;
    };

    struct Dependencies {
        const Config* config = nullptr;    // Config::shared()
        UserDefaults* defaults = nullptr;  // UserDefaults::standard()
        Analytics* analytics = nullptr;    // Analytics::shared()
        std::function<Signals()> currentSignals; // required
        std::function<bool()> automaticInstallEnabled; // the updater's automatic switch
        std::function<QDateTime()> now;    // the wall clock
    };

    static inline const QString stagedVersionKey = QStringLiteral("updater.idleInstall.stagedVersion");
    static inline const QString stagedAtKey = QStringLiteral("updater.idleInstall.stagedAt");
    static inline const QString lastAttemptAtKey = QStringLiteral("updater.idleInstall.lastAttemptAt");
    static constexpr int tickSeconds = 120;
    static constexpr double attemptGapSeconds = 21'600;

    explicit UpdateIdleInstaller(Dependencies dependencies);

    // Called with the reason when a safe moment is found (set by the updater).
    std::function<void(const QString& reason)> install;

    void start();
    void stop();
    bool isWatching() const { return timer_ != nullptr; }
    void tick(const QDateTime& now);

    // Whole days since the update was first staged (0 below one day); none when nothing is staged.
    static std::optional<qint64> stagedAgeDays(const QDateTime& now, const UserDefaults& defaults);
    static std::optional<qint64> stagedAgeDays(const QDateTime& now);
    static void noteStaged(const QString& version, const QDateTime& now, UserDefaults& defaults);
    static void clearStaged(UserDefaults& defaults);
    static void clearIfInstalled(const QString& currentVersion, UserDefaults& defaults);

private:
    const Config& config_;
    UserDefaults& defaults_;
    Analytics* analytics_;
    std::function<Signals()> currentSignals_;
    std::function<bool()> automaticInstallEnabled_;
    std::function<QDateTime()> now_;
    std::unique_ptr<QTimer> timer_;
};
