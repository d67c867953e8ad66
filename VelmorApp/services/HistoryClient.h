#pragma once

#include "Platform/http/HttpTransport.h"
#include "core/AnalyticsConsent.h"
#include "store/Database.h"

#include <QDateTime>
#include <QFuture>
#include <QJsonObject>
#include <QObject>
#include <QString>
#include <QThreadPool>
#include <QVariantMap>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class Analytics;
class UserDefaults;

// Keeps the signed-in account's copy of the day history up to date, so that it survives a
// reinstall: pending days go up in a debounced upload (at most every 45 s after one that sent
// days, retried on a doubling ladder), and the account's days come back into the store after every
// upload, at launch and after sign-in. Every step is reported as a diagnostic.
//
// The client's state belongs to the main thread: every operation is called there (syncUp() may be
// called from any thread and hops over). Token look-ups and HTTP exchanges run on the client's own
// workers and come back to the main thread; the store's operations are called directly.
class HistoryClient : public QObject {
public:
    enum class UploadOutcome { succeeded, retryable, skipped, deferred };

    // Waits on the main thread. Tests put a scheduler of their own in place and fire it by hand.
    class Scheduler {
    public:
        using Token = quint64;
        virtual ~Scheduler() = default;
        // Calls `fire` on the main thread once `seconds` have passed, unless cancelled first.
        virtual Token schedule(double seconds, std::function<void()> fire) = 0;
        virtual void cancel(Token token) = 0;
    };

    // Collaborators; an empty field takes the production default named beside it.
    struct Dependencies {
        Database* database = nullptr;    // Database::shared()
        UserDefaults* defaults = nullptr; // UserDefaults::standard()
        // The account service base URL, read anew at every use: Config::shared().desktopAuthBaseURL().
        std::function<QString()> environment;
        // Blocking, called on a worker: AuthManager::shared().validAccessToken().
        std::function<std::optional<QString>()> accessToken;
        // The signed-in account's id, none when nobody is signed in: AuthManager::shared().user()->id.
        std::function<std::optional<QString>()> accountID;
        // Blocking, called on a worker: HttpTransport::shared().
        std::function<HttpResponse(const HttpRequest&)> send;
        // Product events: analytics->track(name, properties).
        std::function<void(const QString& event, const QVariantMap& properties)> track;
        // The consent flag and its generation, read together: AnalyticsConsent::snapshot().
        std::function<AnalyticsConsent::Snapshot()> diagnosticConsent;
        Analytics* analytics = nullptr;     // Analytics::shared(); the road of the diagnostics
        std::shared_ptr<Scheduler> scheduler; // single-shot QTimers
        std::function<QDateTime()> now;     // the wall clock
    };

    // Throttle of the inventory snapshot.
    struct InventorySample {
        QDateTime at;
        quint64 generation = 0;
        QString account;
        QString environment;
    };

    static constexpr std::chrono::milliseconds requestTimeout{60'000};
    static constexpr double debounceSeconds = 45;
    static constexpr double initialRetryDelay = 60;
    static constexpr double maximumRetryDelay = 900;
    static constexpr qsizetype chunkSize = 1000;
    static constexpr double inventoryIntervalSeconds = 300;
    static constexpr double flushPollSeconds = 0.02;

    // Made on first use, from any thread, with every default; never released.
    static HistoryClient& shared();

    HistoryClient();
    explicit HistoryClient(Dependencies dependencies);
    // Waits for the exchanges its workers still run; their answers are then dropped.
    ~HistoryClient() override;

    // A local change: schedules a debounced upload, or joins the one already scheduled. Returns at once.
    void syncUp();
    // One upload attempt now, then the retry bookkeeping.
    QFuture<void> pushAll();
    void cancelPendingSync(const QString& reason);
    // One upload attempt; also used by the flush at quit.
    QFuture<UploadOutcome> uploadOnce();
    // Reports the pending state and cancels the pending upload.
    void recordTermination();
    // Uploads what is pending before the application quits; afterwards nothing is scheduled again.
    QFuture<void> flushForTermination();

    // One restore: the number of days the account sent, or none when it was skipped or failed.
    // With an expected account, any other signed-in account is refused.
    QFuture<std::optional<int>> restoreDown(const std::optional<QString>& expectedAccountID);
    // A restore, then an upload whatever the restore gave. Returns at once.
    void restoreThenSync();

    // Logs the report and, while consent is granted (under the observed generation when one is
    // given), sends it as "history_sync_diagnostic".
    void diagnostic(const QString& outcome, const QString& stage, QVariantMap properties = {},
                    const std::optional<AnalyticsConsent::Snapshot>& observedConsent = std::nullopt);
    // At most one "history_inventory_snapshot" per 300 s, account, base URL and consent generation.
    void recordInventory(const QString& attemptID, const QString& account, const QString& requestEnvironment);

    // "pondrel.history.lastSyncAt.v2." + the current base URL + "." + the account id.
    QString lastSyncKey(const QString& accountID) const;
    // A day as the history day record of both directions.
    static QJsonObject syncItem(const Database::HistorySyncDay& day);
    static QString toString(UploadOutcome outcome);

    // Read-outs of the bookkeeping.
    bool hasPendingSync() const { return pendingSync_.has_value(); }
    bool isSyncInFlight() const { return syncInFlight_; }
    bool isTerminating() const { return terminating_; }
    double retryDelay() const { return retryDelay_; }
    std::optional<QDateTime> lastUploadAt() const { return lastUploadAt_; }

private:
    using Done = std::function<void()>;

    void scheduleSync(double delaySeconds, const QString& reason);
    void pushAll(Done done);
    void uploadOnce(std::function<void(UploadOutcome)> done);
    void restoreDown(const std::optional<QString>& expectedAccountID, std::function<void(std::optional<int>)> done);
    void flushForTermination(Done done);
    void flushLoop(Done done);

    struct Attempt;
    void uploadAttempt(std::shared_ptr<Attempt> attempt, const QString& token);
    void sendChunk(std::shared_ptr<Attempt> attempt, qsizetype index);
    void finishAttempt(const std::shared_ptr<Attempt>& attempt, UploadOutcome outcome);
    void finishWithRestore(const std::shared_ptr<Attempt>& attempt);

    void trackDiagnostic(const QString& event, const QVariantMap& properties, quint64 generation);
    QString lastSyncKey(const QString& accountID, const QString& environment) const;
    std::optional<QDateTime> cursor(const QString& key) const;

    // Runs `work` on a worker and `then` with its result on the main thread, unless the client
    // is gone by then.
    template <typename Work, typename Then> void offMain(Work work, Then then);
    // Sends on a worker and hands the response (a failed one when the transport threw) to the main thread.
    template <typename Then> void sendOffMain(HttpRequest request, Then then);
    // Reads the access token on a worker and hands it (none when the provider threw) to the main thread.
    template <typename Then> void tokenOffMain(Then then);

    Database& database_;
    UserDefaults& defaults_;
    std::function<QString()> environment_;
    std::function<std::optional<QString>()> accessToken_;
    std::function<std::optional<QString>()> accountID_;
    std::function<HttpResponse(const HttpRequest&)> send_;
    std::function<void(const QString&, const QVariantMap&)> track_;
    std::function<AnalyticsConsent::Snapshot()> diagnosticConsent_;
    Analytics* analytics_; // resolved on first event
    std::shared_ptr<Scheduler> scheduler_;
    std::function<QDateTime()> now_;

    std::optional<Scheduler::Token> pendingSync_; // the scheduled upload; at most one
    bool syncInFlight_ = false;
    bool resyncAfterInFlight_ = false;
    std::optional<QDateTime> lastUploadAt_;
    bool terminating_ = false;
    double retryDelay_ = initialRetryDelay;
    std::optional<InventorySample> lastInventorySample_;

    QThreadPool workers_;
};
