#pragma once

#include "Platform/analytics/testing/RecordingAnalyticsClient.h"
#include "Platform/foundation/Iso8601.h"
#include "Platform/foundation/UserDefaults.h"
#include "Platform/http/testing/ScriptedHttpTransport.h"
#include "services/HistoryClient.h"
#include "core/Analytics.h"
#include "core/Config.h"
#include "core/Logger.h"
#include "store/StoreFixtures.h"
#include "support/FakePondrelService.h"
#include "support/TempRoot.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QThread>
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <mutex>

// Waits on the main thread by hand: every delay the client asks for is recorded and fired by the test.
class ManualScheduler final : public HistoryClient::Scheduler {
public:
    struct Entry {
        Token token = 0;
        double seconds = 0;
        std::function<void()> fire;
        bool live = true;
    };

    Token schedule(double seconds, std::function<void()> fire) override {
        entries.push_back({++next, seconds, std::move(fire)});
        return next;
    }
    void cancel(Token token) override {
        for (Entry& entry : entries)
            if (entry.token == token)
                entry.live = false;
    }

    // The delays of the waits still to fire, oldest first.
    std::vector<double> liveDelays() const {
        std::vector<double> delays;
        for (const Entry& entry : entries)
            if (entry.live)
                delays.push_back(entry.seconds);
        return delays;
    }
    std::size_t liveCount() const { return liveDelays().size(); }
    // Fires the oldest wait still to fire; false when there is none.
    bool fireNext() {
        for (Entry& entry : entries)
            if (entry.live) {
                entry.live = false;
                const std::function<void()> fire = entry.fire;
                fire();
                return true;
            }
        return false;
    }

    std::vector<Entry> entries;
    Token next = 0;
};

// A history client against the fake service on 127.0.0.1, on a real store in UTC, with a
// recording analytics client, a settable clock, and the account, token and base URL the test sets.
class HistoryFixture : public ::testing::Test {
protected:
    using Outcome = HistoryClient::UploadOutcome;

    HistoryFixture() {
        analytics.configureIfConsented();
        db.setClockForTesting([this] { return clock(); });
        db.open();
        signIn(service.account().id);
        makeClient();
    }
    ~HistoryFixture() override {
        client.reset();
        analytics.waitUntilIdle();
    }

    HistoryClient::Dependencies dependencies() {
        HistoryClient::Dependencies d;
        d.database = &db;
        d.defaults = &defaults;
        d.environment = [this] {
            std::lock_guard lock(mutex);
            return environment;
        };
        d.accessToken = [this] {
            std::lock_guard lock(mutex);
            ++tokenLookups;
            return token;
        };
        d.accountID = [this] {
            std::lock_guard lock(mutex);
            return account;
        };
        d.send = [this](const HttpRequest& request) {
            std::function<HttpResponse(const HttpRequest&)> replace;
            {
                std::lock_guard lock(mutex);
                replace = sendOverride;
            }
            return replace ? replace(request) : HttpTransport::shared()->send(request);
        };
        d.analytics = &analytics;
        d.scheduler = scheduler;
        d.now = [this] { return clock(); };
        return d;
    }
    void makeClient() {
        client.reset();
        client = std::make_unique<HistoryClient>(dependencies());
    }

    // A session of that account at the fake: its token and id.
    void signIn(const QString& accountId) {
        const QString access = service.issueSession(accountId).value(QStringLiteral("accessToken")).toString();
        std::lock_guard lock(mutex);
        account = accountId;
        token = access;
    }
    // "user-2", known to the fake but not signed in.
    void addSecondAccount() {
        service.addAccount({QStringLiteral("user-2"), QStringLiteral("bo@example.com"), QStringLiteral("pw"),
                            std::nullopt, std::nullopt, std::nullopt, std::nullopt});
    }
    void signOut() {
        std::lock_guard lock(mutex);
        account.reset();
        token.reset();
    }
    void setEnvironment(const QString& value) {
        std::lock_guard lock(mutex);
        environment = value;
    }
    void overrideSend(std::function<HttpResponse(const HttpRequest&)> send) {
        std::lock_guard lock(mutex);
        sendOverride = std::move(send);
    }
    QDateTime clock() {
        std::lock_guard lock(mutex);
        return now;
    }
    void setClock(const QDateTime& instant) {
        std::lock_guard lock(mutex);
        now = instant;
    }
    void advance(qint64 seconds) { setClock(clock().addSecs(seconds)); }

    // Spins the main thread's event loop until `done` holds; false after 20 s.
    template <typename Predicate> bool waitUntil(Predicate done) {
        QElapsedTimer timer;
        timer.start();
        while (!done()) {
            if (timer.elapsed() > 20'000)
                return false;
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            QThread::msleep(1);
        }
        return true;
    }
    template <typename T> T await(QFuture<T> future) {
        EXPECT_TRUE(waitUntil([&] { return future.isFinished(); }));
        if constexpr (!std::is_void_v<T>)
            return future.result();
    }
    // Lets queued main-thread work (follow-ups, replies) run for a moment.
    void settle(int milliseconds = 50) {
        QElapsedTimer timer;
        timer.start();
        while (timer.elapsed() < milliseconds) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            QThread::msleep(1);
        }
    }

    // A real prompt at noon (UTC) of the day, scored: the store marks the day pending.
    std::int64_t scoredPrompt(const QString& day, const QString& dimension = QStringLiteral("task_management")) {
        const std::int64_t id = db.insertPrompt(day + QStringLiteral("T12:00:00.000Z"), QStringLiteral("com.openai.chat"),
                                                QStringLiteral("a prompt"), QStringLiteral("a prompt"),
                                                QStringLiteral("none"));
        EXPECT_TRUE(db.setTopDimension(id, dimension, QStringLiteral("r"), std::nullopt));
        return id;
    }
    void analysis(const QString& day, const std::optional<QString>& focus, const std::optional<QString>& tip) {
        db.upsertDailyAnalysis(day, QStringLiteral("v0.2"), R"({"task_management":3})", focus, tip, std::nullopt, 1,
                               std::nullopt, std::nullopt);
    }
    QStringList rows(const char* sql) {
        StoreFixtures::RawDb raw(root.path() + QStringLiteral("/store.db"), QString::fromLatin1(Database::testKey));
        return raw.rows(sql).value_or(QStringList{QStringLiteral("<query failed>")});
    }

    QString cursorKey(const QString& accountId) const {
        return QStringLiteral("pondrel.history.lastSyncAt.v2.") + service.baseURL() + QLatin1Char('.') + accountId;
    }
    std::optional<QString> cursor(const QString& accountId) const { return defaults.stringForKey(cursorKey(accountId)); }

    std::vector<FakePondrelService::Request> uploads() const {
        return service.calls("POST", FakePondrelService::api(QStringLiteral("/history/sync")));
    }
    std::vector<FakePondrelService::Request> restores() const {
        return service.calls("GET", FakePondrelService::api(QStringLiteral("/history")));
    }
    static QStringList sentDays(const FakePondrelService::Request& upload) {
        QStringList days;
        for (const QJsonValue& day : upload.json().object().value(QStringLiteral("days")).toArray())
            days << day.toObject().value(QStringLiteral("isoDate")).toString();
        return days;
    }

    // Captured events of that name, their properties in order.
    std::vector<QVariantMap> events(const QString& name) {
        analytics.waitUntilIdle();
        std::vector<QVariantMap> found;
        for (const auto& call : analyticsClient->captures())
            if (call.name == name)
                found.push_back(call.properties);
        return found;
    }
    // The diagnostics sent at that stage, as "outcome" or "outcome/reason_code".
    QStringList diagnostics(const QString& stage) {
        QStringList found;
        for (const QVariantMap& properties : events(QStringLiteral("history_sync_diagnostic"))) {
            if (properties.value(QStringLiteral("stage")).toString() != stage)
                continue;
            QString entry = properties.value(QStringLiteral("outcome")).toString();
            if (properties.contains(QStringLiteral("reason_code")))
                entry += QLatin1Char('/') + properties.value(QStringLiteral("reason_code")).toString();
            found << entry;
        }
        return found;
    }
    std::optional<QVariantMap> lastDiagnostic(const QString& stage, const QString& outcome) {
        std::optional<QVariantMap> last;
        for (const QVariantMap& properties : events(QStringLiteral("history_sync_diagnostic")))
            if (properties.value(QStringLiteral("stage")) == stage && properties.value(QStringLiteral("outcome")) == outcome)
                last = properties;
        return last;
    }
    QString logText() const {
        QFile file(Logger::fileURL());
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }

    static Config::Values withAnalyticsKey(Config::Values values) {
        values.analyticsProjectKey = QStringLiteral("project-key");
        values.analyticsHost = QStringLiteral("https://insights.invalid");
        return values;
    }

    TempRoot root;
    StoreFixtures::ScopedTimeZone zone{"UTC"};
    FakePondrelService service;
    Config config{withAnalyticsKey(service.configValues())};
    std::shared_ptr<RecordingAnalyticsClient> analyticsClient = std::make_shared<RecordingAnalyticsClient>();
    Analytics analytics{analyticsClient, config};
    Database db{root.path() + QStringLiteral("/store.db")};
    UserDefaults defaults;
    std::shared_ptr<ManualScheduler> scheduler = std::make_shared<ManualScheduler>();

    std::mutex mutex;
    std::optional<QString> account;
    std::optional<QString> token;
    QString environment = service.baseURL();
    std::function<HttpResponse(const HttpRequest&)> sendOverride;
    QDateTime now = QDateTime::fromString(QStringLiteral("2025-03-14T15:00:00.000Z"), Qt::ISODateWithMs);
    int tokenLookups = 0;

    std::unique_ptr<HistoryClient> client;
};
