#pragma once

#include "Platform/foundation/Clock.h"
#include "core/AnalyticsConsent.h"

#include <QFuture>
#include <QString>
#include <QVariantMap>
#include <array>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

class Analytics;
class UserDefaults;

// The "app_health_snapshot" event: at start, every 300 s and whenever another part reports a state
// change. Each snapshot carries the launch context, the token-refresh outcomes since the previous
// one and the application's state from the snapshot provider. Counts and snapshots belong to the
// analytics consent generation they were taken in. The account client records refreshes on its
// workers, so one lock guards the fields; it is never held across the provider or the delivery.
class AppHealthTelemetry {
public:
    // The outcome of one access-token refresh.
    enum class RefreshOutcome { succeeded, rejected, network, timeout, otherHTTP, invalidResponse };
    static constexpr int refreshOutcomeCount = 6;
    static constexpr qint64 counterCap = 1'000'000;
    static constexpr double snapshotIntervalSeconds = 300;

    using ConsentSource = std::function<AnalyticsConsent::Snapshot()>;
    // Sends one event queued under the given consent generation.
    using Track =
        std::function<void(const QString& event, const QVariantMap& properties, quint64 generation)>;
    // The application's state; called on the main thread, its answer may come later.
    using SnapshotProvider = std::function<QFuture<QVariantMap>()>;

    static AppHealthTelemetry& shared();
    // The delivery of the shared instance: through `analytics`, expecting the snapshot's generation,
    // while `consent` still grants it.
    static Track analyticsTrack(Analytics& analytics, ConsentSource consent);

    // The standard preferences, the analytics consent and the analytics facade.
    AppHealthTelemetry();
    // Without timers the main thread's QTimers are used.
    AppHealthTelemetry(UserDefaults& defaults, ConsentSource consent, Track track,
                       std::shared_ptr<Clock> timers = nullptr);
    ~AppHealthTelemetry(); // a snapshot still waiting for its provider is never sent
    AppHealthTelemetry(const AppHealthTelemetry&) = delete;
    AppHealthTelemetry& operator=(const AppHealthTelemetry&) = delete;

    // Main thread. Does nothing when already started.
    void start(const QString& version, const QString& build, bool databaseExisted, bool scheduleTimer,
               SnapshotProvider snapshot);
    // One snapshot for the reason ("startup", "periodic", "state_change"). Main thread.
    void emitSnapshot(const QString& reason);
    // No final snapshot. Main thread.
    void stop();

    // Adds one to the outcome's counter while consent is granted and, when a snapshot is given, only
    // when it was granted and its generation is still the current one. Any thread; never fails.
    void recordAuthRefresh(RefreshOutcome outcome,
                           const std::optional<AnalyticsConsent::Snapshot>& observedConsent);

    qint64 authRefreshCount(RefreshOutcome outcome) const;

    static QString toString(RefreshOutcome outcome); // "succeeded", ..., "other_http", "invalid_response"
    // Digits in dot-separated groups, at most 40 characters; anything else is absent.
    static std::optional<QString> acceptedVersion(const std::optional<QString>& text);

private:
    bool synchronizeConsentLocked();

    UserDefaults& defaults_;
    const ConsentSource consent_;
    const Track track_;
    const std::shared_ptr<Clock> timers_;

    mutable std::mutex mutex_;
    SnapshotProvider snapshot_;
    std::optional<Clock::Token> timer_;
    QVariantMap launchProperties_;
    std::array<qint64, refreshOutcomeCount> refreshCounts_{};
    std::optional<quint64> generation_;
    quint64 run_ = 0;
    // Work queued for the main thread checks it before touching the object.
    std::shared_ptr<char> alive_ = std::make_shared<char>();
};
