#include "HistoryClient.h"

#include "AccountRequests.h"
#include "AuthManager.h"
#include "JsonFields.h"
#include "ServiceErrors.h"

#include "Platform/foundation/Iso8601.h"
#include "Platform/foundation/MainThread.h"
#include "Platform/foundation/UserDefaults.h"
#include "core/Analytics.h"
#include "core/Config.h"
#include "core/Logger.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QPointer>
#include <QPromise>
#include <QTimer>
#include <QUrl>
#include <QUrlQuery>
#include <QUuid>

#include <algorithm>
#include <cmath>
#include <map>
#include <type_traits>
#include <utility>

namespace {

const QString syncPath = QStringLiteral("/history/sync");
const QString restorePath = QStringLiteral("/history");
const QString cursorPrefix = QStringLiteral("pondrel.history.lastSyncAt.v2.");

const QString stageDebounce = QStringLiteral("debounce");
const QString stageLifecycle = QStringLiteral("lifecycle");
const QString stageSyncUp = QStringLiteral("sync_up");
const QString stageRestore = QStringLiteral("restore_down");

// A future that finishes when the callback-style operation `start` calls the completion it is handed.
template <typename T, typename Start> QFuture<T> futureOf(Start start) {
    auto promise = std::make_shared<QPromise<T>>();
    promise->start();
    QFuture<T> future = promise->future();
    if constexpr (std::is_void_v<T>) {
        start([promise] { promise->finish(); });
    } else {
        start([promise](T value) {
            promise->addResult(std::move(value));
            promise->finish();
        });
    }
    return future;
}

// Single-shot timers on the main thread.
class TimerScheduler final : public HistoryClient::Scheduler {
public:
    Token schedule(double seconds, std::function<void()> fire) override {
        Q_ASSERT_X(isMainThread(), "HistoryClient", "timers run on the main thread");
        const Token token = ++next_;
        if (!owner_)
            owner_ = std::make_unique<QObject>(); // made here, so it belongs to the main thread
        auto* timer = new QTimer(owner_.get());
        timer->setSingleShot(true);
        QObject::connect(timer, &QTimer::timeout, owner_.get(), [this, token, fire = std::move(fire)] {
            release(token);
            fire();
        });
        timers_.emplace(token, timer);
        const double milliseconds = std::clamp(seconds * 1000.0, 0.0, 2'000'000'000.0);
        timer->start(static_cast<int>(std::llround(milliseconds)));
        return token;
    }
    void cancel(Token token) override {
        if (QTimer* timer = release(token))
            timer->stop();
    }

private:
    QTimer* release(Token token) {
        const auto it = timers_.find(token);
        if (it == timers_.end())
            return nullptr;
        QTimer* timer = it->second;
        timers_.erase(it);
        timer->deleteLater(); // it may be the one whose signal is running
        return timer;
    }

    std::unique_ptr<QObject> owner_;
    std::map<Token, QTimer*> timers_;
    Token next_ = 0;
};

bool isSuccess(int status) { return status >= 200 && status <= 299; }

// The status of an answer; -1 when what came back is no HTTP answer.
int statusOf(const HttpResponse& response) { return response.status > 0 ? response.status : -1; }

QString describe(const HttpResponse& response) {
    return QString::fromStdString(TransportError::from(response).what());
}

QString listing(const QVariantMap& properties) {
    QStringList pairs;
    for (auto it = properties.cbegin(); it != properties.cend(); ++it) // QVariantMap is sorted by key
        pairs << it.key() + QLatin1Char('=') + it.value().toString();
    return pairs.join(QLatin1Char(' '));
}

bool isUsableURL(const QUrl& url) { return url.isValid() && !url.scheme().isEmpty() && !url.host().isEmpty(); }

// The reply records of a restore. A required key that is missing or of the wrong type fails the
// whole reply; optional texts may be missing or null.
using JsonFields::optionalString;
using JsonFields::requiredInteger;
using JsonFields::requiredString;

QList<Database::HistorySyncDay> decodeHistoryEnvelope(const QByteArray& body) {
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(body, &parseError);
    if (parseError.error != QJsonParseError::NoError)
        throw DecodingError(parseError.errorString());
    if (!document.isObject())
        throw DecodingError(QStringLiteral("the reply is not an object"));
    const QJsonValue data = document.object().value(QLatin1String("data"));
    if (!data.isObject())
        throw DecodingError(QStringLiteral("\"data\" is not an object"));
    const QJsonValue days = data.toObject().value(QLatin1String("days"));
    if (!days.isArray())
        throw DecodingError(QStringLiteral("\"days\" is not an array"));
    QList<Database::HistorySyncDay> decoded;
    for (const QJsonValue& element : days.toArray()) {
        if (!element.isObject())
            throw DecodingError(QStringLiteral("a day is not an object"));
        const QJsonObject object = element.toObject();
        Database::HistorySyncDay day;
        day.isoDate = requiredString(object, "isoDate");
        day.scoresJSON = requiredString(object, "scoresJson");
        day.focusDimension = optionalString(object, "focusDimension");
        day.tip = optionalString(object, "tip");
        day.promptCount = requiredInteger(object, "promptCount");
        day.breadthCount = requiredInteger(object, "breadthCount");
        day.infoCount = requiredInteger(object, "infoCount");
        day.taskCount = requiredInteger(object, "taskCount");
        day.quantCount = requiredInteger(object, "quantCount");
        decoded.append(day);
    }
    return decoded;
}

} // namespace

// One upload attempt, carried from one reply to the next.
struct HistoryClient::Attempt {
    QString id;
    std::function<void(UploadOutcome)> done;
    QString account;
    QString environment;
    QString token;
    QUrl url;
    QMap<QString, QString> pending; // the snapshot of step 8: day -> change token
    QDateTime start;
    QList<Database::HistorySyncDay> days;
    std::int64_t daysSent = 0;
};

template <typename Work, typename Then> void HistoryClient::offMain(Work work, Then then) {
    QPointer<HistoryClient> self(this);
    workers_.start([self, work = std::move(work), then = std::move(then)]() mutable {
        auto result = work();
        runOnMain([self, then, result]() mutable {
            if (self)
                then(std::move(result));
        });
    });
}

template <typename Then> void HistoryClient::sendOffMain(HttpRequest request, Then then) {
    offMain(
        [send = send_, request = std::move(request)]() {
            try {
                return send(request);
            } catch (const std::exception& error) {
                // A transport that throws is a failed exchange like any other.
                HttpResponse failed;
                failed.error = HttpResponse::TransportError::other;
                failed.errorMessage = QString::fromUtf8(error.what());
                return failed;
            }
        },
        std::move(then));
}

template <typename Then> void HistoryClient::tokenOffMain(Then then) {
    offMain(
        [token = accessToken_]() -> std::optional<QString> {
            try {
                return token();
            } catch (const std::exception&) {
                return std::nullopt; // a provider that throws has no token to give
            }
        },
        std::move(then));
}

HistoryClient& HistoryClient::shared() {
    static HistoryClient* client = new HistoryClient();
    return *client;
}

HistoryClient::HistoryClient() : HistoryClient(Dependencies{}) {}

HistoryClient::HistoryClient(Dependencies d)
    : database_(d.database ? *d.database : Database::shared()),
      defaults_(d.defaults ? *d.defaults : UserDefaults::standard()),
      environment_(d.environment ? std::move(d.environment) : [] { return Config::shared().desktopAuthBaseURL(); }),
      accessToken_(d.accessToken ? std::move(d.accessToken)
                                 : [] { return AuthManager::shared().validAccessToken(); }),
      accountID_(d.accountID ? std::move(d.accountID)
                             : []() -> std::optional<QString> {
                                   const std::optional<AuthUser> user = AuthManager::shared().user();
                                   if (!user)
                                       return std::nullopt;
                                   return user->id;
                               }),
      send_(d.send ? std::move(d.send)
                   : [transport = HttpTransport::shared()](const HttpRequest& request) {
                         return transport->send(request);
                     }),
      track_(std::move(d.track)), diagnosticConsent_(d.diagnosticConsent ? std::move(d.diagnosticConsent)
                                                                         : [] { return AnalyticsConsent::snapshot(); }),
      analytics_(d.analytics), scheduler_(d.scheduler ? std::move(d.scheduler) : std::make_shared<TimerScheduler>()),
      now_(d.now ? std::move(d.now) : [] { return QDateTime::currentDateTimeUtc(); }) {
    if (!track_)
        track_ = [this](const QString& event, const QVariantMap& properties) {
            (analytics_ ? *analytics_ : Analytics::shared()).track(event, properties);
        };
    workers_.setMaxThreadCount(4);
    // Its replies and timers come back on the main thread, whichever thread first asked for it.
    if (QCoreApplication* app = QCoreApplication::instance(); app && thread() != app->thread())
        moveToThread(app->thread());
}

HistoryClient::~HistoryClient() {
    if (pendingSync_)
        scheduler_->cancel(*pendingSync_);
    workers_.waitForDone();
}

QString HistoryClient::toString(UploadOutcome outcome) {
    switch (outcome) {
    case UploadOutcome::succeeded:
        return QStringLiteral("succeeded");
    case UploadOutcome::retryable:
        return QStringLiteral("retryable");
    case UploadOutcome::skipped:
        return QStringLiteral("skipped");
    case UploadOutcome::deferred:
        break;
    }
    return QStringLiteral("deferred");
}

QString HistoryClient::lastSyncKey(const QString& accountID) const { return lastSyncKey(accountID, environment_()); }

QString HistoryClient::lastSyncKey(const QString& accountID, const QString& environment) const {
    return cursorPrefix + environment + QLatin1Char('.') + accountID;
}

std::optional<QDateTime> HistoryClient::cursor(const QString& key) const {
    const std::optional<QString> text = defaults_.stringForKey(key);
    if (!text)
        return std::nullopt;
    return Iso8601::velmor().date(*text);
}

QJsonObject HistoryClient::syncItem(const Database::HistorySyncDay& day) {
    QJsonObject item{
        {QStringLiteral("isoDate"), day.isoDate},
        {QStringLiteral("scoresJson"), day.scoresJSON},
        {QStringLiteral("promptCount"), static_cast<qint64>(day.promptCount)},
        {QStringLiteral("breadthCount"), static_cast<qint64>(day.breadthCount)},
        {QStringLiteral("infoCount"), static_cast<qint64>(day.infoCount)},
        {QStringLiteral("taskCount"), static_cast<qint64>(day.taskCount)},
        {QStringLiteral("quantCount"), static_cast<qint64>(day.quantCount)},
    };
    // Absent, never null.
    if (day.focusDimension)
        item.insert(QStringLiteral("focusDimension"), *day.focusDimension);
    if (day.tip)
        item.insert(QStringLiteral("tip"), *day.tip);
    return item;
}

// Debounce and scheduling.

void HistoryClient::syncUp() {
    if (!isMainThread()) {
        // The analysis stores scores on its workers; the bookkeeping belongs to the main thread.
        QPointer<HistoryClient> self(this);
        runOnMain([self] {
            if (self)
                self->syncUp();
        });
        return;
    }
    if (terminating_)
        return;
    if (pendingSync_) {
        diagnostic(QStringLiteral("coalesced"), stageDebounce);
        return;
    }
    double delay = 0;
    if (lastUploadAt_) {
        const double elapsed = static_cast<double>(lastUploadAt_->msecsTo(now_())) / 1000.0;
        delay = std::clamp(debounceSeconds - elapsed, 0.0, debounceSeconds);
    }
    scheduleSync(delay, QStringLiteral("local_change"));
}

void HistoryClient::scheduleSync(double delaySeconds, const QString& reason) {
    if (terminating_ || pendingSync_)
        return;
    diagnostic(QStringLiteral("scheduled"), stageDebounce,
               {{QStringLiteral("delay_seconds"), delaySeconds}, {QStringLiteral("reason_code"), reason}});
    QPointer<HistoryClient> self(this);
    pendingSync_ = scheduler_->schedule(delaySeconds, [self] {
        if (!self)
            return;
        self->pendingSync_.reset();
        self->diagnostic(QStringLiteral("fired"), stageDebounce);
        self->pushAll(Done{});
    });
}

void HistoryClient::cancelPendingSync(const QString& reason) {
    if (!pendingSync_)
        return;
    scheduler_->cancel(*pendingSync_);
    pendingSync_.reset();
    diagnostic(QStringLiteral("cancelled"), stageDebounce, {{QStringLiteral("reason_code"), reason}});
}

// The retry ladder.

QFuture<void> HistoryClient::pushAll() {
    return futureOf<void>([this](auto finish) { pushAll(finish); });
}

void HistoryClient::pushAll(Done done) {
    uploadOnce([this, done](UploadOutcome outcome) {
        switch (outcome) {
        case UploadOutcome::retryable:
            if (accountID_() && !terminating_ && !pendingSync_) {
                scheduleSync(retryDelay_, QStringLiteral("retry"));
                retryDelay_ = std::min(retryDelay_ * 2, maximumRetryDelay);
            }
            break;
        case UploadOutcome::succeeded:
            retryDelay_ = initialRetryDelay;
            break;
        case UploadOutcome::skipped:
        case UploadOutcome::deferred:
            break;
        }
        if (done)
            done();
    });
}

// One attempt.

QFuture<HistoryClient::UploadOutcome> HistoryClient::uploadOnce() {
    return futureOf<UploadOutcome>([this](auto finish) { uploadOnce(finish); });
}

void HistoryClient::uploadOnce(std::function<void(UploadOutcome)> done) {
    auto attempt = std::make_shared<Attempt>();
    attempt->id = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
    attempt->done = std::move(done);
    diagnostic(QStringLiteral("started"), stageSyncUp, {{QStringLiteral("attempt_id"), attempt->id}});
    tokenOffMain([this, attempt](std::optional<QString> token) {
        if (!token) {
            diagnostic(QStringLiteral("skipped"), stageSyncUp,
                       {{QStringLiteral("attempt_id"), attempt->id},
                        {QStringLiteral("reason_code"), QStringLiteral("no_access_token")}});
            // Retried as long as somebody is signed in.
            attempt->done(UploadOutcome::retryable);
            return;
        }
        uploadAttempt(attempt, *token);
    });
}

void HistoryClient::uploadAttempt(std::shared_ptr<Attempt> attempt, const QString& token) {
    const auto report = [this, &attempt](const QString& outcome, QVariantMap properties) {
        properties.insert(QStringLiteral("attempt_id"), attempt->id);
        diagnostic(outcome, stageSyncUp, properties);
    };
    const auto skipped = [&report](const QString& reason) {
        report(QStringLiteral("skipped"), {{QStringLiteral("reason_code"), reason}});
    };

    const std::optional<QString> account = accountID_();
    if (!account) {
        skipped(QStringLiteral("no_account"));
        attempt->done(UploadOutcome::skipped);
        return;
    }
    attempt->account = *account;
    // One reading of the base URL for the ownership, the cursor, the inventory and the address.
    attempt->environment = environment_();

    const Database::HistorySyncOwnership ownership =
        database_.historySyncOwnership(attempt->account, attempt->environment);
    if (!allowsSync(ownership)) {
        skipped(::toString(ownership));
        attempt->done(ownership == Database::HistorySyncOwnership::ownerMismatch ? UploadOutcome::skipped
                                                                                   : UploadOutcome::retryable);
        return;
    }

    if (syncInFlight_) {
        resyncAfterInFlight_ = true;
        report(QStringLiteral("deferred"), {{QStringLiteral("reason_code"), QStringLiteral("in_flight")}});
        attempt->done(UploadOutcome::deferred);
        return;
    }
    syncInFlight_ = true; // from here every road ends in finishAttempt()

    attempt->pending = database_.pendingHistoryDays();
    attempt->start = now_();
    const std::optional<QDateTime> since = cursor(lastSyncKey(attempt->account, attempt->environment));
    attempt->days = database_.historyDaysForSync(since);
    std::int64_t promptCount = 0;
    for (const Database::HistorySyncDay& day : attempt->days)
        promptCount += day.promptCount;
    report(QStringLiteral("prepared"), {{QStringLiteral("eligible_days"), attempt->days.size()},
                                        {QStringLiteral("prompt_count"), static_cast<qint64>(promptCount)},
                                        {QStringLiteral("has_cursor"), since.has_value()}});
    recordInventory(attempt->id, attempt->account, attempt->environment);

    // Joined as it stands: a base URL ending in "/" gives a double slash.
    attempt->url = QUrl(attempt->environment + AccountRequests::pathPrefix + syncPath, QUrl::StrictMode);
    if (!isUsableURL(attempt->url)) {
        skipped(QStringLiteral("invalid_url"));
        finishAttempt(attempt, UploadOutcome::skipped);
        return;
    }

    if (attempt->days.isEmpty()) {
        skipped(QStringLiteral("no_eligible_days"));
        finishWithRestore(attempt);
        return;
    }

    attempt->token = token;
    sendChunk(attempt, 0);
}

// A finished upload is followed by a restore of the account's days, except while quitting.
void HistoryClient::finishWithRestore(const std::shared_ptr<Attempt>& attempt) {
    if (terminating_) {
        finishAttempt(attempt, UploadOutcome::succeeded);
        return;
    }
    restoreDown(attempt->account,
                [this, attempt](std::optional<int>) { finishAttempt(attempt, UploadOutcome::succeeded); });
}

void HistoryClient::sendChunk(std::shared_ptr<Attempt> attempt, qsizetype index) {
    const qsizetype first = index * chunkSize;
    if (first >= attempt->days.size()) {
        // Every chunk accepted. A day whose token changed meanwhile keeps its pending mark.
        QMap<QString, QString> sent;
        for (const Database::HistorySyncDay& day : attempt->days)
            if (const auto it = attempt->pending.constFind(day.isoDate); it != attempt->pending.cend())
                sent.insert(it.key(), it.value());
        database_.acknowledgeHistoryDays(sent);
        lastUploadAt_ = now_();
        // The attempt's start, so that an analysis made during the upload goes out again next time.
        defaults_.set(lastSyncKey(attempt->account, attempt->environment), Iso8601::velmor().string(attempt->start));
        track_(QStringLiteral("history_synced"), {{QStringLiteral("days_synced"), static_cast<qint64>(attempt->daysSent)},
                                                  {QStringLiteral("account_id"), attempt->account},
                                                  {QStringLiteral("attempt_id"), attempt->id}});
        diagnostic(QStringLiteral("succeeded"), stageSyncUp,
                   {{QStringLiteral("attempt_id"), attempt->id},
                    {QStringLiteral("days_synced"), static_cast<qint64>(attempt->daysSent)}});
        finishWithRestore(attempt);
        return;
    }

    const QList<Database::HistorySyncDay> chunk = attempt->days.mid(first, chunkSize);
    QJsonArray items;
    for (const Database::HistorySyncDay& day : chunk)
        items.append(syncItem(day));
    HttpRequest request;
    request.method = "POST";
    request.url = attempt->url;
    request.timeout = requestTimeout;
    request.headers = {{"Content-Type", "application/json"},
                       {"X-Request-Id", attempt->id.toUtf8()},
                       {"Authorization", "Bearer " + attempt->token.toUtf8()}};
    request.body = QJsonDocument(QJsonObject{{QStringLiteral("surface"), QStringLiteral("desktop")},
                                             {QStringLiteral("days"), items}})
                       .toJson(QJsonDocument::Compact);
    const qsizetype dayCount = chunk.size();

    sendOffMain(
        request,
        [this, attempt, index, dayCount](HttpResponse response) {
            if (!response.hasResponse()) {
                Logger::log(QStringLiteral("history sync-up failed: ") + describe(response));
                track_(QStringLiteral("history_sync_failed"), {{QStringLiteral("stage"), stageSyncUp},
                                                               {QStringLiteral("reason_code"), QStringLiteral("network")},
                                                               {QStringLiteral("attempt_id"), attempt->id}});
                diagnostic(QStringLiteral("failed"), stageSyncUp,
                           {{QStringLiteral("attempt_id"), attempt->id},
                            {QStringLiteral("reason_code"), QStringLiteral("network")}});
                // Chunks sent before stay unacknowledged.
                finishAttempt(attempt, UploadOutcome::retryable);
                return;
            }
            const int status = statusOf(response);
            Logger::log(QStringLiteral("history sync-up: HTTP %1 (%2 days)").arg(status).arg(dayCount));

            const std::optional<QString> accountNow = accountID_();
            const bool sameAccount = accountNow && *accountNow == attempt->account;
            const bool sameEnvironment = environment_() == attempt->environment;
            if (isSuccess(status) && sameAccount && sameEnvironment) {
                attempt->daysSent += dayCount;
                sendChunk(attempt, index + 1);
                return;
            }

            track_(QStringLiteral("history_sync_failed"), {{QStringLiteral("stage"), stageSyncUp},
                                                           {QStringLiteral("http_status"), status},
                                                           {QStringLiteral("attempt_id"), attempt->id}});
            const QString reason = !sameAccount       ? QStringLiteral("account_changed")
                                   : !sameEnvironment ? QStringLiteral("environment_changed")
                                                      : QStringLiteral("http");
            diagnostic(QStringLiteral("failed"), stageSyncUp,
                       {{QStringLiteral("attempt_id"), attempt->id},
                        {QStringLiteral("account_id"), attempt->account},
                        {QStringLiteral("http_status"), status},
                        {QStringLiteral("reason_code"), reason}});
            // A 401 and every other 4xx are not retried; the client forces no token refresh.
            const bool transient = status == -1 || status == 408 || status == 429 || (status >= 500 && status <= 599);
            finishAttempt(attempt, sameAccount && sameEnvironment && transient ? UploadOutcome::retryable
                                                                               : UploadOutcome::skipped);
        });
}

void HistoryClient::finishAttempt(const std::shared_ptr<Attempt>& attempt, UploadOutcome outcome) {
    syncInFlight_ = false;
    if (resyncAfterInFlight_) {
        resyncAfterInFlight_ = false;
        // The change that arrived meanwhile goes out at once, without debounce.
        QPointer<HistoryClient> self(this);
        runOnMain([self] {
            if (self)
                self->pushAll(Done{});
        });
    }
    attempt->done(outcome);
}

// Quitting.

void HistoryClient::recordTermination() {
    diagnostic(QStringLiteral("terminating"), stageLifecycle,
               {{QStringLiteral("pending_sync"), pendingSync_.has_value()},
                {QStringLiteral("sync_in_flight"), syncInFlight_},
                {QStringLiteral("pending_days"), database_.pendingHistoryDays().size()}});
    cancelPendingSync(QStringLiteral("termination"));
}

QFuture<void> HistoryClient::flushForTermination() {
    return futureOf<void>([this](auto finish) { flushForTermination(finish); });
}

void HistoryClient::flushForTermination(Done done) {
    const qsizetype pendingDays = database_.pendingHistoryDays().size();
    const bool hadPendingSync = pendingSync_.has_value();
    bool cursorMissing = false;
    if (const std::optional<QString> account = accountID_())
        cursorMissing = !defaults_.stringForKey(lastSyncKey(*account)).has_value();

    terminating_ = true;
    cancelPendingSync(QStringLiteral("termination_flush"));

    bool upload = pendingDays > 0;
    if (!upload && (hadPendingSync || cursorMissing))
        upload = !database_.historyDaysForSync(std::nullopt).isEmpty();
    if (!upload) {
        done();
        return;
    }
    flushLoop(std::move(done));
}

void HistoryClient::flushLoop(Done done) {
    if (syncInFlight_) {
        QPointer<HistoryClient> self(this);
        scheduler_->schedule(flushPollSeconds, [self, done] {
            if (self)
                self->flushLoop(done);
        });
        return;
    }
    uploadOnce([this, done](UploadOutcome outcome) {
        if (outcome == UploadOutcome::deferred)
            flushLoop(done);
        else
            done();
    });
}

// Restore.

QFuture<std::optional<int>> HistoryClient::restoreDown(const std::optional<QString>& expectedAccountID) {
    return futureOf<std::optional<int>>([&](auto finish) { restoreDown(expectedAccountID, finish); });
}

void HistoryClient::restoreDown(const std::optional<QString>& expectedAccountID,
                                std::function<void(std::optional<int>)> done) {
    // Every report of this restore is sent only under the consent seen at its start.
    const AnalyticsConsent::Snapshot observed = diagnosticConsent_();
    const auto report = [this, observed](const QString& outcome, const QVariantMap& properties) {
        diagnostic(outcome, stageRestore, properties, observed);
    };
    report(QStringLiteral("started"), {});

    tokenOffMain([this, expectedAccountID, done, report](std::optional<QString> token) {
        const auto skipped = [&report, &done](const QString& reason) {
            report(QStringLiteral("skipped"), {{QStringLiteral("reason_code"), reason}});
            done(std::nullopt);
        };
        if (!token)
            return skipped(QStringLiteral("no_access_token"));
        const std::optional<QString> account = accountID_();
        if (!account || (expectedAccountID && *expectedAccountID != *account))
            return skipped(QStringLiteral("account_missing_or_changed"));
        const QString environment = environment_();
        const Database::HistorySyncOwnership ownership = database_.historySyncOwnership(*account, environment);
        if (!allowsSync(ownership))
            return skipped(::toString(ownership));
        QUrl url(environment + AccountRequests::pathPrefix + restorePath, QUrl::StrictMode);
        if (isUsableURL(url)) {
            QUrlQuery query;
            query.addQueryItem(QStringLiteral("merge"), QStringLiteral("1"));
            url.setQuery(query);
        }
        if (!isUsableURL(url))
            return skipped(QStringLiteral("invalid_url"));

        HttpRequest request;
        request.method = "GET";
        request.url = url;
        request.timeout = requestTimeout;
        request.headers = {{"Authorization", "Bearer " + token->toUtf8()}};
        sendOffMain(
            request,
            [this, account = *account, environment, done, report](HttpResponse response) {
                const auto failed = [this, &report, &done](const QString& reason, const QString& error) {
                    report(QStringLiteral("failed"), {{QStringLiteral("reason_code"), reason}});
                    Logger::log(QStringLiteral("history restore failed: ") + error);
                    // This event says "network" whatever the report says.
                    track_(QStringLiteral("history_sync_failed"),
                           {{QStringLiteral("stage"), stageRestore},
                            {QStringLiteral("reason_code"), QStringLiteral("network")}});
                    done(std::nullopt);
                };
                if (!response.hasResponse())
                    return failed(response.error == HttpResponse::TransportError::timeout
                                      ? QStringLiteral("timeout")
                                      : QStringLiteral("network"),
                                  describe(response));
                const int status = statusOf(response);
                if (status == -1) {
                    report(QStringLiteral("failed"), {{QStringLiteral("reason_code"), QStringLiteral("non_http")}});
                    return done(std::nullopt);
                }
                if (!isSuccess(status)) {
                    const QString reason = status == 401 || status == 403   ? QStringLiteral("auth")
                                           : status == 408 || status == 504 ? QStringLiteral("timeout")
                                                                            : QStringLiteral("http");
                    report(QStringLiteral("failed"),
                           {{QStringLiteral("reason_code"), reason}, {QStringLiteral("http_status"), status}});
                    return done(std::nullopt);
                }
                const std::optional<QString> accountNow = accountID_();
                if (!accountNow || *accountNow != account) {
                    report(QStringLiteral("skipped"),
                           {{QStringLiteral("reason_code"), QStringLiteral("account_changed")}});
                    return done(std::nullopt);
                }
                if (environment_() != environment) {
                    report(QStringLiteral("skipped"),
                           {{QStringLiteral("reason_code"), QStringLiteral("environment_changed")}});
                    return done(std::nullopt);
                }

                QList<Database::HistorySyncDay> days;
                try {
                    days = decodeHistoryEnvelope(response.body);
                } catch (const DecodingError& error) {
                    return failed(QStringLiteral("decode"), QString::fromUtf8(error.what()));
                }

                // Merging can write thousands of restored tiles: off the main thread.
                const int serverDays = static_cast<int>(days.size());
                offMain(
                    [database = &database_, days]() {
                        int imported = 0;
                        for (const Database::HistorySyncDay& day : days)
                            if (database->importHistoryDay(day)) // malformed days are left alone
                                ++imported;
                        return imported;
                    },
                    [this, serverDays, done, report](int imported) {
                        Logger::log(QStringLiteral("history restore: %1 on server, refreshed %2 local days")
                                        .arg(serverDays)
                                        .arg(imported));
                        const QVariantMap counts{{QStringLiteral("server_days"), serverDays},
                                                 {QStringLiteral("imported_days"), imported}};
                        track_(QStringLiteral("history_restored"), counts);
                        report(QStringLiteral("succeeded"), counts);
                        done(serverDays);
                    });
            });
    });
}

void HistoryClient::restoreThenSync() {
    cancelPendingSync(QStringLiteral("restore_then_sync"));
    restoreDown(std::nullopt, [this](std::optional<int>) { pushAll(Done{}); });
}

// Diagnostics.

void HistoryClient::diagnostic(const QString& outcome, const QString& stage, QVariantMap properties,
                               const std::optional<AnalyticsConsent::Snapshot>& observedConsent) {
    properties.insert(QStringLiteral("stage"), stage);
    properties.insert(QStringLiteral("outcome"), outcome);
    if (!properties.contains(QStringLiteral("account_id")))
        if (const std::optional<QString> account = accountID_())
            properties.insert(QStringLiteral("account_id"), *account);
    Logger::log(QStringLiteral("history diagnostic: ") + listing(properties));

    const AnalyticsConsent::Snapshot consent = diagnosticConsent_();
    if (!consent.granted)
        return;
    if (observedConsent && (!observedConsent->granted || observedConsent->generation != consent.generation))
        return;
    trackDiagnostic(QStringLiteral("history_sync_diagnostic"), properties, consent.generation);
}

void HistoryClient::trackDiagnostic(const QString& event, const QVariantMap& properties, quint64 generation) {
    const AnalyticsConsent::Snapshot consent = diagnosticConsent_();
    if (!consent.granted || consent.generation != generation)
        return;
    // The facade drops it again if the generation moves on before it is sent.
    (analytics_ ? *analytics_ : Analytics::shared()).track(event, properties, std::nullopt, generation);
}

void HistoryClient::recordInventory(const QString& attemptID, const QString& account,
                                    const QString& requestEnvironment) {
    const AnalyticsConsent::Snapshot consent = diagnosticConsent_();
    if (!consent.granted)
        return;
    const QDateTime now = now_();
    if (lastInventorySample_ && lastInventorySample_->generation == consent.generation &&
        lastInventorySample_->account == account && lastInventorySample_->environment == requestEnvironment &&
        lastInventorySample_->at.msecsTo(now) < static_cast<qint64>(inventoryIntervalSeconds * 1000))
        return;
    lastInventorySample_ = InventorySample{now, consent.generation, account, requestEnvironment};

    const quint64 generation = consent.generation;
    // Not logged: the snapshot is for the analytics only.
    // Not QFuture::then(this, ...): Qt 6.4 asserts when the context is gone before the work ends.
    offMain([&database = database_] { return database.operationalHealthSnapshot(); },
        [this, attemptID, account, requestEnvironment, generation](QVariantMap snapshot) {
            if (accountID_() != account || environment_() != requestEnvironment)
                return;
            const AnalyticsConsent::Snapshot current = diagnosticConsent_();
            if (!current.granted || current.generation != generation)
                return;
            snapshot.insert(QStringLiteral("attempt_id"), attemptID);
            trackDiagnostic(QStringLiteral("history_inventory_snapshot"), snapshot, generation);
        });
}
