#include "AppHealthTelemetry.h"

#include "Platform/foundation/MainThread.h"
#include "Platform/foundation/UserDefaults.h"
#include "core/Analytics.h"

#include <QCoreApplication>
#include <QRegularExpression>

#include <algorithm>

namespace {

const QString previousVersionKey = QStringLiteral("diagnostics.previousLaunchVersion");
const QString previousBuildKey = QStringLiteral("diagnostics.previousLaunchBuild");

AnalyticsConsent::Snapshot analyticsConsent() {
    return AnalyticsConsent::snapshot();
}

} // namespace

AppHealthTelemetry& AppHealthTelemetry::shared() {
    static AppHealthTelemetry* instance = new AppHealthTelemetry(); // used until the process ends
    return *instance;
}

AppHealthTelemetry::Track AppHealthTelemetry::analyticsTrack(Analytics& analytics, ConsentSource consent) {
    return [&analytics, consent = std::move(consent)](const QString& event, const QVariantMap& properties,
                                                      quint64 generation) {
        const AnalyticsConsent::Snapshot current = consent();
        if (!current.granted || current.generation != generation)
            return;
        analytics.track(event, properties, std::nullopt, generation);
    };
}

AppHealthTelemetry::AppHealthTelemetry()
    : AppHealthTelemetry(UserDefaults::standard(), analyticsConsent,
                         [](const QString& event, const QVariantMap& properties, quint64 generation) {
                             analyticsTrack(Analytics::shared(), analyticsConsent)(event, properties,
                                                                                   generation);
                         }) {}

AppHealthTelemetry::AppHealthTelemetry(UserDefaults& defaults, ConsentSource consent, Track track,
                                       std::shared_ptr<Clock> timers)
    : defaults_(defaults), consent_(std::move(consent)), track_(std::move(track)),
      timers_(std::move(timers)) {}

AppHealthTelemetry::~AppHealthTelemetry() {
    std::optional<Clock::Token> timer;
    {
        std::lock_guard lock(mutex_);
        timer.swap(timer_);
    }
    if (timer)
        (timers_ ? timers_ : Clock::system())->cancel(*timer);
}

std::optional<QString> AppHealthTelemetry::acceptedVersion(const std::optional<QString>& text) {
    static const QRegularExpression pattern(QStringLiteral("^[0-9]+(?:\\.[0-9]+)*$"));
    if (!text || text->isEmpty() || text->size() > 40 || !pattern.match(*text).hasMatch())
        return std::nullopt;
    return text;
}

bool AppHealthTelemetry::synchronizeConsentLocked() {
    const AnalyticsConsent::Snapshot consent = consent_();
    if (generation_ && *generation_ == consent.generation && consent.granted)
        return true;
    refreshCounts_.fill(0);
    launchProperties_.clear();
    defaults_.remove(previousVersionKey);
    defaults_.remove(previousBuildKey);
    generation_ = consent.generation;
    return consent.granted;
}

void AppHealthTelemetry::start(const QString& version, const QString& build, bool databaseExisted,
                               bool scheduleTimer, SnapshotProvider snapshot) {
    {
        std::lock_guard lock(mutex_);
        if (snapshot_)
            return;
        snapshot_ = std::move(snapshot);
        const AnalyticsConsent::Snapshot consent = consent_();
        generation_ = consent.generation;
        const std::optional<QString> previousVersion =
            acceptedVersion(defaults_.stringForKey(previousVersionKey));
        const std::optional<QString> previousBuild =
            acceptedVersion(defaults_.stringForKey(previousBuildKey));
        const QString current = acceptedVersion(version).value_or(QStringLiteral("unknown"));
        const QString currentBuild = acceptedVersion(build).value_or(QStringLiteral("unknown"));
        if (consent.granted) {
            const bool same = previousVersion == current && previousBuild && *previousBuild == currentBuild;
            launchProperties_ = QVariantMap{
                {QStringLiteral("previous_version_known"), previousVersion.has_value()},
                {QStringLiteral("version_transition"),
                 !previousVersion ? QStringLiteral("first_observed")
                                  : (same ? QStringLiteral("same") : QStringLiteral("changed"))},
                {QStringLiteral("database_existed_at_launch"), databaseExisted},
            };
            if (previousVersion)
                launchProperties_.insert(QStringLiteral("previous_app_version"), *previousVersion);
            if (previousBuild)
                launchProperties_.insert(QStringLiteral("previous_build_number"), *previousBuild);
            defaults_.set(previousVersionKey, current);
            defaults_.set(previousBuildKey, currentBuild);
        } else {
            launchProperties_.clear();
            defaults_.remove(previousVersionKey);
            defaults_.remove(previousBuildKey);
        }
    }
    emitSnapshot(QStringLiteral("startup"));
    if (!scheduleTimer)
        return;
    const std::weak_ptr<char> alive = alive_;
    const Clock::Token timer =
        (timers_ ? timers_ : Clock::system())
            ->scheduleRepeating(snapshotIntervalSeconds, snapshotIntervalSeconds, [this, alive] {
                if (alive.lock())
                    emitSnapshot(QStringLiteral("periodic"));
            });
    std::lock_guard lock(mutex_);
    timer_ = timer;
}

void AppHealthTelemetry::emitSnapshot(const QString& reason) {
    SnapshotProvider provider;
    QVariantMap properties;
    quint64 generation = 0;
    quint64 run = 0;
    {
        std::lock_guard lock(mutex_);
        if (!synchronizeConsentLocked() || !snapshot_)
            return;
        generation = *generation_;
        run = run_;
        provider = snapshot_;
        properties = launchProperties_;
        properties.insert(QStringLiteral("launch_context_available"), !launchProperties_.isEmpty());
        properties.insert(QStringLiteral("reason"), reason);
        for (int i = 0; i < refreshOutcomeCount; ++i)
            properties.insert(QStringLiteral("auth_refresh_") + toString(static_cast<RefreshOutcome>(i)),
                              refreshCounts_[static_cast<std::size_t>(i)]);
        // These counts belong to this snapshot even when it is dropped later.
        refreshCounts_.fill(0);
    }

    const std::weak_ptr<char> alive = alive_;
    runOnMain([this, alive, provider, properties, generation, run] {
        if (!alive.lock())
            return;
        provider().then(QCoreApplication::instance(),
                        [this, alive, properties, generation, run](const QVariantMap& state) {
                            if (!alive.lock())
                                return;
                            {
                                std::lock_guard lock(mutex_);
                                if (!snapshot_ || run_ != run)
                                    return;
                            }
                            QVariantMap merged = properties;
                            for (auto it = state.cbegin(); it != state.cend(); ++it)
                                merged.insert(it.key(), it.value());
                            const AnalyticsConsent::Snapshot consent = consent_();
                            if (consent.granted && consent.generation == generation)
                                track_(QStringLiteral("app_health_snapshot"), merged, generation);
                        });
    });
}

void AppHealthTelemetry::stop() {
    std::optional<Clock::Token> timer;
    {
        std::lock_guard lock(mutex_);
        timer.swap(timer_);
        snapshot_ = nullptr;
        ++run_;
    }
    if (timer)
        (timers_ ? timers_ : Clock::system())->cancel(*timer);
}

void AppHealthTelemetry::recordAuthRefresh(RefreshOutcome outcome,
                                           const std::optional<AnalyticsConsent::Snapshot>& observedConsent) {
    std::lock_guard lock(mutex_);
    if (!synchronizeConsentLocked())
        return;
    if (observedConsent && (!observedConsent->granted || observedConsent->generation != *generation_))
        return;
    qint64& count = refreshCounts_[static_cast<std::size_t>(outcome)];
    count = std::min(count + 1, counterCap);
}

qint64 AppHealthTelemetry::authRefreshCount(RefreshOutcome outcome) const {
    std::lock_guard lock(mutex_);
    return refreshCounts_[static_cast<std::size_t>(outcome)];
}

QString AppHealthTelemetry::toString(RefreshOutcome outcome) {
    switch (outcome) {
    case RefreshOutcome::succeeded:
        return QStringLiteral("succeeded");
    case RefreshOutcome::rejected:
        return QStringLiteral("rejected");
    case RefreshOutcome::network:
        return QStringLiteral("network");
    case RefreshOutcome::timeout:
        return QStringLiteral("timeout");
    case RefreshOutcome::otherHTTP:
        return QStringLiteral("other_http");
    case RefreshOutcome::invalidResponse:
        break;
    }
    return QStringLiteral("invalid_response");
}
