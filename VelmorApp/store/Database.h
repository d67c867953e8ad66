#pragma once

#include "DBError.h"
#include "Platform/foundation/SerialQueue.h"
#include "core/TileCanvas.h"
#include "core/PromptCallback.h"
#include "core/RewriteSuggestion.h"
#include "core/PracticeStreak.h"

#include <QDateTime>
#include <QFuture>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QTimeZone>
#include <QVariantMap>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <utility>

struct sqlite3;

// The encrypted history store: one SQLCipher database under a raw 256-bit key from the keychain.
//
// Every statement runs on the serial queue "velmor.db"; any thread may call an operation and gets
// its result directly. While the store is not open, reads answer their empty value and throwing
// writes throw DBError::notOpen. Operations never call another public operation from inside the
// queue: steps shared between operations take the connection and end in `Locked`.
class Database {
public:
    // The fixed key of test instances and of the SQLCipher self-test.
    static constexpr const char* testKey = "9a7c3e1b5d80f264b3e9c1a7d5f08264e1b9a3c7f5d2084be7a9c3f1d5b80264";

    static Database& shared();

    // The production store: "data.db" in the data folder (created here), key from the keychain.
    Database();
    // A test store at `testDatabaseFileURL` under the fixed test key: never touches the keychain
    // and never converts a plaintext file.
    explicit Database(const QString& testDatabaseFileURL);
    ~Database(); // closes the connection if it is still open
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    const QString& fileURL() const { return fileURL_; }
    bool isOpen();

    // Opens once (key, plaintext conversion, keying, probe, WAL, foreign keys, schema); does nothing
    // when already open. Throws DBError, DatabaseEncryptionKeyRecovery::RecoveryError or a file-system
    // error; a failed open leaves the store closed.
    void open();
    void close();

    // {"database_open", "database_health_status"} and, while readable, five count buckets.
    QVariantMap operationalHealthSnapshot();
    // The same, computed on a worker of the pool so the caller's thread never waits for the queue.
    QFuture<QVariantMap> operationalHealthSnapshotAsync();

    // Converts a plaintext database at `path` into a SQLCipher database under `key`, in place. A file
    // already readable under `key` is left alone; leftovers of an interrupted conversion are finished
    // or undone first. Throws DBError or a file-system error.
    static void migrateLegacyPlaintext(const QString& path, const QString& key);
    // Whether the file begins with "SQLite format 3" and a zero byte.
    static bool hasSQLiteHeader(const QString& path);
    // Moves the database at `path` and its "-wal" and "-shm" files into a new folder beside it,
    // `path` + ".orphaned-" + UUID, and answers that folder. Throws a file-system error after moving
    // back what it had moved.
    static QString quarantineDatabase(const QString& path);

    // The health snapshot's bucket of a count: "unknown", "0", "1_2", "3_9", "10_99", "100_999",
    // "1000_plus".
    static QString countBucket(std::int64_t count);

    // Row types.
    struct PromptRow {
        std::int64_t id = 0;
        QString ts;     // the stored instant
        QString source; // the application's bundle identifier, or "synced" for a restored tile
        QString redactedText;
        bool operator==(const PromptRow&) const = default;
    };
    // A scored real prompt as the lab reads it: its instant and its four measure scores (each 0...5).
    struct LabPromptRow {
        QDateTime ts;
        std::int64_t im = 0; // information_management
        std::int64_t tm = 0; // task_management
        std::int64_t bo = 0; // breadth_of_approach
        std::int64_t q = 0;  // quantitative
        bool operator==(const LabPromptRow&) const = default;
    };
    struct TodayPromptRow {
        std::int64_t id = 0;
        QString ts;
        QString source;
        QString text; // raw, as captured
        QString redactedText;
        bool operator==(const TodayPromptRow&) const = default;
    };
    struct TopDimensionInfo {
        QString dimension;
        std::optional<QString> rationale;
        bool operator==(const TopDimensionInfo&) const = default;
    };
    struct AnalysisRow {
        QString date; // day key
        QMap<QString, int> scores;
        std::optional<QString> focusDimension;
        std::optional<QString> tip;
        int promptCount = 0;
        std::optional<PromptCallback> promptCallback;
        std::optional<RewriteSuggestion> rewriteSuggestion;
        bool operator==(const AnalysisRow&) const = default;
    };
    struct RewriteEventRow {
        std::int64_t id = 0;
        QString ts;
        QString measure;
        QString original;
        QString rewritten;
        bool operator==(const RewriteEventRow&) const = default;
    };
    struct RewriteRecord {
        QString ts;
        QString measure;
        QString original;
        QString rewritten;
        bool operator==(const RewriteRecord&) const = default;
    };
    struct DidWellExample {
        std::int64_t promptId = 0;
        QString ts;
        QString source;
        QString promptText; // raw
        QString rationale;
        bool operator==(const DidWellExample&) const = default;
    };
    struct CouldGrowExample {
        std::int64_t promptId = 0;
        QString ts;
        QString source;
        QString originalPrompt; // raw
        QString rewrittenPrompt;
        QString explanation;
        bool operator==(const CouldGrowExample&) const = default;
    };
    // One local day as offered for upload and as handed back on restore.
    struct HistorySyncDay {
        QString isoDate;
        QString scoresJSON = QStringLiteral("{}");
        std::optional<QString> focusDimension;
        std::optional<QString> tip;
        std::int64_t promptCount = 0;  // real prompts of the day
        std::int64_t breadthCount = 0; // real scored prompts per top dimension
        std::int64_t infoCount = 0;
        std::int64_t taskCount = 0;
        std::int64_t quantCount = 0;
        bool operator==(const HistorySyncDay&) const = default;
    };
    enum class HistorySyncOwnership { owned, claimed, ownerMismatch, databaseUnavailable, databaseError };
    // A day's share of each measure, weighted by score; the four shares add up to 1.
    struct DayDimShares {
        QString date;
        QMap<QString, double> shares;
        bool operator==(const DayDimShares&) const = default;
    };

    // Prompts. Day reads take a day key "yyyy-MM-dd" of the current time zone; a key that does not
    // parse gives an empty list. Reads answer a closed store or a failed statement with their empty
    // value; a step error ends a read with the rows read so far.
    std::int64_t insertPrompt(const QString& ts, const QString& source, const QString& text,
                              const QString& redactedText, const QString& assistanceKind);
    QList<PromptRow> promptsForDate(const QString& isoDate); // real prompts, by id
    // Unassisted prompts of the day, restored tiles included, by time then id.
    QList<PromptRow> unassistedPromptsChronological(const QString& isoDate);
    QList<PromptRow> todaysUnassistedPromptsChronological();
    // Today's unassisted prompts with neither a score nor a quarantine record, oldest first.
    QList<PromptRow> unscoredPromptsToday(int limit);
    QList<PromptRow> allRealUnassistedPrompts(); // all time, without "[reconstructed]" rows
    // Every row from that day on, newest id first.
    QList<TodayPromptRow> rawPromptsSince(const QString& isoDate);
    // The UTC date of the earliest unassisted row.
    std::optional<QString> earliestUnassistedPromptDate();
    // The stored time stamp of the earliest unassisted row (restored tiles included), for callers
    // that need its local day.
    std::optional<QString> earliestUnassistedPromptTimestamp();
    // Distinct UTC dates over all rows.
    int distinctPromptDayCount();
    std::optional<QString> rawText(std::int64_t promptId);
    // Deletes the prompt's score, its growth rewrites and the prompt, one statement each: what one
    // removed stays removed when a later one is refused, and each refusal is logged. Every tenth
    // deleted prompt compacts the file.
    struct DeleteOutcome {
        bool storeOpen = true;  // false: nothing was deleted
        QStringList tablesLeft; // the tables that still hold the prompt's rows
        QString reason;         // the store's first refusal ("database is locked"); empty when none
        bool complete() const { return storeOpen && tablesLeft.isEmpty(); }
    };
    DeleteOutcome deletePrompt(std::int64_t promptId);
    QList<LabPromptRow> scoredPromptsForLab();

    // Scores and daily analyses. Storing a real prompt's score, or an analysis other than a restored
    // one, brings the day's pending marker up to date in the same transaction.
    // True when the score (and the day's pending mark) was committed.
    bool setTopDimension(std::int64_t promptId, const QString& dimension,
                         const std::optional<QString>& rationale,
                         const std::optional<QMap<QString, int>>& scores);
    void quarantineFromScoring(std::int64_t promptId, const QString& reason, std::optional<int> httpStatus);
    std::optional<QString> topDimension(std::int64_t promptId);
    QMap<std::int64_t, QString> topDimensions(const QList<std::int64_t>& promptIds);
    std::optional<TopDimensionInfo> topDimensionInfo(std::int64_t promptId);
    // The four measures; a score record without readable scores gives synthesizedScores of its dimension.
    std::optional<QMap<QString, int>> promptScores(std::int64_t promptId);
    // One day's scored unassisted prompts by id, each with what topDimensionInfo() and promptScores()
    // answer for it; prompts without a score record are absent.
    struct PromptScoreRecord {
        TopDimensionInfo info;
        QMap<QString, int> scores;
        bool operator==(const PromptScoreRecord&) const = default;
    };
    QMap<std::int64_t, PromptScoreRecord> unassistedScoreRecords(const QString& isoDate);
    QList<TileCanvas::Tile> allScoredTilesChronological();
    // Throws DBError; the previous row stays when it does.
    void upsertDailyAnalysis(const QString& date, const QString& rubricVersion, const QString& scoresJSON,
                             const std::optional<QString>& focusDimension, const std::optional<QString>& tip,
                             const std::optional<QString>& notesInternal, int promptCount,
                             const std::optional<PromptCallback>& promptCallback,
                             const std::optional<RewriteSuggestion>& rewriteSuggestion);
    QList<AnalysisRow> recentAnalyses(int limit); // newest day first
    // The rewrite suggestion stored with the day's analysis, if any.
    std::optional<RewriteSuggestion> rewriteSuggestionForDate(const QString& isoDate);
    // topDimensionInfo and promptScores of many prompts in one visit to the queue; a prompt without
    // a score record is absent.
    struct ScoreRecord {
        TopDimensionInfo info;
        QMap<QString, int> scores;
        bool operator==(const ScoreRecord&) const = default;
    };
    QMap<std::int64_t, ScoreRecord> scoreRecords(const QList<std::int64_t>& promptIds);
    bool hasCompletedAnalysis(const QString& date);
    // The day has an analysis with a tip that was made after the day ended (or was restored).
    bool hasAnalysisCompletedAfterDay(const QString& date);

    // History sync, the store's side.
    HistorySyncOwnership historySyncOwnership(const QString& accountID, const QString& environment);
    QMap<QString, QString> pendingHistoryDays(); // day key -> change token
    // Clears each marker whose token is still the one given.
    void acknowledgeHistoryDays(const QMap<QString, QString>& days);
    // Days with an analysis, a pending marker or a real scored prompt (with `since`: today, analyses
    // created since then and pending days), ascending; days without a real prompt are left out.
    QList<HistorySyncDay> historyDaysForSync(const std::optional<QDateTime>& since);
    bool hasAnyLocalHistory();
    QMap<QString, int> localDimensionCountsForDate(const QString& isoDate);
    bool isRestoredAnalysis(const QString& isoDate);
    // 4 on `dimension`, 0 on the other measures (all 0 for a key that is no measure).
    static QMap<QString, int> synthesizedScores(const QString& dimension);

    // Restoring a downloaded day: its analysis unless the device has its own, and restored tiles for
    // the difference between the account's counts and the device's real scored prompts. A day whose
    // counts exceed maxRestoredPromptsPerDay is malformed and imports nothing. True when the day was
    // merged; false when it was left alone (no calendar day, implausible counts, store closed, or
    // the tiles could not be replaced).
    bool importHistoryDay(const HistorySyncDay& day);
    // A person sending a prompt every 20 seconds around the clock sends about 4,300 a day.
    static constexpr std::int64_t maxRestoredPromptsPerDay = 5000;

    // Statistics. Never throw; 0, false or empty when the store cannot answer.
    int countPromptsTotal();
    int countPromptsToday();
    int countUnassistedPromptsTotal(); // restored tiles included
    int countUnassistedPromptsToday(); // real prompts of today
    int countScoredPromptsTotal();     // restored tiles excluded
    int countRewriteEventsTotal();
    int countHotkeyRewritesToday();
    bool isOnlyScoredPrompt(std::int64_t promptId);
    QMap<QString, int> dimensionCountsOverall();
    // Today and the `daysBack` days before it; the four measures are always present.
    QMap<QString, int> measureUsageCounts(int daysBack);
    int scoredLitPromptCount(const QString& isoDate);
    QList<DayDimShares> dailyDimShares(int daysBack);
    // Prompts from the earliest to the latest of the days whose best score is above 0 and at most
    // `threshold`.
    int weakPromptCount(const QStringList& isoDates, int threshold);

    // Rewrite events and practice days.
    // The rewrite is redacted; both texts are cut to 4,000 characters.
    void recordRewriteEvent(const QString& measure, const QString& original, const QString& rewritten);
    QList<RewriteEventRow> rewritesForDate(const QString& isoDate); // oldest first
    QList<RewriteEventRow> todaysRewrites();
    QList<RewriteRecord> recentRewrites(int limit);               // newest first
    QStringList practiceDays(PracticeStreak practice, int limit); // newest first
    // Consecutive practised days ending today or yesterday; one missed day a week is forgiven.
    int currentStreak(PracticeStreak practice, const QDateTime& now);

    // The user's answer whether a day ("yyyy-MM-dd") was a win, stamped with the store's "now" and
    // replacing an earlier answer for that day. A closed store or a failed write drops it silently.
    void markDayAsWin(const QString& dayKey, bool isWin);

    // Pruning and forgetting.
    int pruneOldPrompts(int daysToKeep); // prompts whose UTC date is before today minus `daysToKeep`
    int clearPromptsInRange(const QString& startISO, const QString& endISO);
    // Empties every table except the rewrite events and the scoring quarantine, one statement at a
    // time, then compacts the file. A statement that fails is logged and the rest still run.
    struct ForgetOutcome {
        bool storeOpen = true;  // false: nothing was deleted
        QStringList tablesLeft; // the tables whose rows stayed
        bool compacted = true;  // false: deleted rows may linger in the file's free pages
        bool complete() const { return storeOpen && tablesLeft.isEmpty() && compacted; }
    };
    // The tables forgetting empties, in the order it empties them.
    static constexpr const char* forgottenTables[] = {
        "prompts",  "prompt_top_dimensions", "prompt_growth_rewrites", "daily_analyses",
        "day_wins", "practice_days",         "history_sync_state"};
    ForgetOutcome forgetEverything();

    // Growth rewrites and examples. An example quotes the user's raw text, so it must be at least 40
    // characters and pass the personal-data gate (a did-well example must not be opaque either).
    void setGrowthRewrite(std::int64_t promptId, const QString& dimension, const QString& rewritten,
                          const QString& explanation);
    std::optional<DidWellExample> recentDidWellExample(const QString& dimension, int lookback);
    std::optional<CouldGrowExample> recentCouldGrowExample(const QString& dimension, int lookback);

    // Day arithmetic of every day-scoped query.
    struct DayBounds {
        QString startISO; // the day's first instant, as stored-instant text
        QString endISO;   // the next day's first instant
        bool operator==(const DayBounds&) const = default;
    };
    static std::optional<DayBounds> localDayBounds(const QString& isoDate, const QTimeZone& timeZone);
    static bool isStrictHistoryISODate(const QString& text);
    // Day keys "yyyy-MM-dd" of the Gregorian calendar in one time zone, with ASCII digits.
    class HistoryDateFormatter {
    public:
        explicit HistoryDateFormatter(QTimeZone timeZone) : timeZone_(std::move(timeZone)) {}
        QString string(const QDateTime& instant) const;
        std::optional<QDateTime> date(const QString& key) const; // the day's first instant
        const QTimeZone& timeZone() const { return timeZone_; }

    private:
        QTimeZone timeZone_;
    };
    static HistoryDateFormatter historyDateFormatter(const QTimeZone& timeZone);

    // Every "now" of the store comes from here; tests set a fixed instant.
    void setClockForTesting(std::function<QDateTime()> now) { now_ = std::move(now); }

private:
    // Runs `body(handle)` on the queue. While the store is not open, or when `body` throws DBError,
    // the answer is `empty`: the shape of every reading operation.
    template <typename R, typename F> R readOnQueue(R empty, F&& body) {
        return queue_.sync([&]() -> R {
            if (!handle_)
                return empty;
            try {
                return body(handle_);
            } catch (const DBError&) {
                return empty;
            }
        });
    }
    // Runs `body(handle)` on the queue; DBError::notOpen while the store is not open, and the body's
    // exceptions reach the caller: the shape of every throwing write.
    template <typename F> auto writeOnQueue(F&& body) {
        return queue_.sync([&] {
            if (!handle_)
                throw DBError::notOpen();
            return body(handle_);
        });
    }

    // Runs `body(handle)` on the queue when the store is open; a DBError from `body` is dropped: the
    // shape of every write that reports nothing.
    template <typename F> void quietlyOnQueue(F&& body) {
        queue_.sync([&] {
            if (!handle_)
                return;
            try {
                body(handle_);
            } catch (const DBError&) {
            }
        });
    }

    // On the queue.
    bool exec(const QString& sql);
    void migrate();
    void addColumnIfMissing(const QString& table, const QString& name, const QString& definition);
    bool columnExists(const QString& table, const QString& name);

    QString recoverOrMintEncryptionKey();
    enum class MintMode { Replace, AddOnly };
    static QString mintEncryptionKey(const QString& databaseURL, MintMode mode);
    static void finishInterruptedConversion(const QString& path, const QString& key);

    // The current time zone and "now" of every day-scoped operation.
    static QTimeZone currentTimeZone();
    QString todayKey() const;
    std::optional<DayBounds> todayBounds() const;
    // The first instant of the day `daysBack` days before today.
    std::optional<QString> windowStartISO(int daysBack) const;
    static QString dateString(const QDateTime& from, const QTimeZone& timeZone);

    // The single count of `sql`, with the bounds bound as its two parameters when given; dayCount is 0
    // when a day has no bounds.
    int count(const char* sql, const std::optional<DayBounds>& bounds = std::nullopt);
    int dayCount(const char* sql, const std::optional<DayBounds>& bounds);

    static void markHistoryDayPendingLocked(const QString& isoDate, sqlite3* handle);
    int locallyCreatedPromptCount(const QString& isoDate);
    static QMap<QString, int> historyDimensionCountsLocked(const DayBounds& bounds, bool restored,
                                                           sqlite3* handle);
    bool shouldReplaceWithRestoredAnalysis(const QString& isoDate);
    static void deleteSyncedTilesLocked(const DayBounds& bounds, sqlite3* handle);
    static void insertSyncedTilesLocked(const QList<std::pair<QString, std::int64_t>>& plan,
                                        const QString& timestamp, sqlite3* handle);
    // Adds deleted prompts to the session's count and compacts the file when it reaches the threshold.
    void countDeletionsLocked(std::int64_t deleted);
    // The rows that belong to no prompt any more.
    void deleteOrphansLocked();
    // Runs one statement that stands alone, with `id` bound to its parameter when given. A refusal
    // is logged as "database: <operation>: <sql> failed: <message>" and its message answered.
    std::optional<QString> runAloneLocked(const QString& operation, const QByteArray& sql,
                                          std::optional<std::int64_t> id = std::nullopt);

    sqlite3* handle_ = nullptr; // touched only on the queue
    SerialQueue queue_{QStringLiteral("velmor.db")};
    QString fileURL_;
    // One open at a time: two at once could each find no key and mint one.
    std::mutex openMutex_;
    std::optional<QString> testEncryptionKey_;
    std::int64_t sessionDeleteCount_ = 0;
    const std::int64_t vacuumThreshold_ = 10;
    std::function<QDateTime()> now_ = [] { return QDateTime::currentDateTimeUtc(); };
};

QString toString(Database::HistorySyncOwnership ownership); // "owned", "claimed", "owner_mismatch", ...
std::optional<Database::HistorySyncOwnership> historySyncOwnershipFromString(const QString& raw);
bool allowsSync(Database::HistorySyncOwnership ownership); // owned and claimed
