#include "Analytics.h"

#include <atomic>

#include "Platform/foundation/Paths.h"

#include "AnalyticsConsent.h"
#include "Config.h"
#include "InstallShareId.h"
#include "Logger.h"
#include "Platform/analytics/HttpAnalyticsClient.h"
#include "Platform/http/HttpTransport.h"
#include "OperationalTelemetryContext.h"

#include <QLocale>
#include <QSysInfo>
#include <QTimeZone>

namespace {

QString infoString(const Bundle& bundle, const char* key) {
    const QVariant value = bundle.infoDictionary.value(QLatin1String(key));
    return value.typeId() == QMetaType::QString ? value.toString() : QStringLiteral("?");
}

QString timeZoneIdentifier() { return QString::fromUtf8(QTimeZone::systemTimeZoneId()); }

const char* boolText(bool value) { return value ? "true" : "false"; }

} // namespace

namespace {
std::atomic<Analytics*> sharedInstance{nullptr};
}

Analytics& Analytics::shared() {
    // Never released: events may still be tracked while statics are torn down.
    static Analytics* instance = [] {
        auto* made = new Analytics(std::make_shared<HttpAnalyticsClient>(HttpTransport::shared()), Config::shared());
        sharedInstance.store(made, std::memory_order_release);
        return made;
    }();
    return *instance;
}

Analytics* Analytics::sharedIfCreated() { return sharedInstance.load(std::memory_order_acquire); }

Analytics::Analytics(std::shared_ptr<AnalyticsClient> client, const Config& config, const Bundle& bundle)
    : client_(std::move(client)), config_(config), bundle_(bundle) {}

Analytics::~Analytics() = default;

void Analytics::startClientOnQueue() {
    if (configured_)
        return;
    const std::optional<QString> key = config_.analyticsProjectKey();
    if (!key || key->isEmpty()) {
        Logger::log(QStringLiteral("analytics: no project key configured; analytics disabled"));
        return;
    }
    AnalyticsClientConfiguration configuration;
    configuration.projectKey = *key;
    configuration.host = config_.analyticsHost();
    configuration.captureApplicationLifecycleEvents = false;
    configuration.captureScreenViews = false;
    configuration.flushAt = 20;
    configuration.flushInterval = std::chrono::seconds(30);
    configuration.captureErrors = true;
    configuration.crashRecordPath = Paths::dataDirectory() + QStringLiteral("/analytics-crash.record");
    client_->setup(configuration);

    const QString distinctId = InstallShareId::current();
    client_->identify(distinctId, QVariantMap{
                                      {QStringLiteral("app_version"), infoString(bundle_, "CFBundleShortVersionString")},
                                      {QStringLiteral("build_number"), infoString(bundle_, "CFBundleVersion")},
                                      {QStringLiteral("os_version"), QSysInfo::prettyProductName()},
                                      {QStringLiteral("locale"), QLocale::system().name()},
                                      {QStringLiteral("analytics_opted_in"), true},
                                      {QStringLiteral("timezone"), timeZoneIdentifier()},
                                  });
    configured_ = true;
    Logger::log(QStringLiteral("analytics: client initialised (host %1, install %2…)")
                    .arg(configuration.host, distinctId.left(6)));
}

void Analytics::configureIfConsented() {
    onQueue([this] {
        if (AnalyticsConsent::granted())
            startClientOnQueue();
        else
            Logger::log(QStringLiteral("analytics: consent not granted; client not initialised"));
    });
}

void Analytics::setOptedIn(bool optedIn) {
    onQueue([this, optedIn] {
        const bool previous = AnalyticsConsent::granted();
        AnalyticsConsent::setGranted(optedIn);
        if (optedIn) {
            startClientOnQueue();
            if (configured_) {
                client_->optIn();
                client_->capture(QStringLiteral("analytics_opt_in"),
                                 QVariantMap{{QStringLiteral("previously_opted_in"), previous}},
                                 QVariantMap{{QStringLiteral("analytics_opted_in"), true},
                                             {QStringLiteral("timezone"), timeZoneIdentifier()}});
            }
        } else if (configured_) {
            client_->capture(QStringLiteral("analytics_opt_out"), {},
                             QVariantMap{{QStringLiteral("analytics_opted_in"), false}});
            client_->flush();
            client_->optOut();
        }
        Logger::log(QStringLiteral("analytics: opt-in set to %1 (configured=%2)")
                        .arg(QLatin1String(boolText(optedIn)), QLatin1String(boolText(configured_))));
    });
}

void Analytics::track(const QString& event, const std::optional<QVariantMap>& properties,
                      const std::optional<QVariantMap>& setPersonProperties,
                      std::optional<quint64> expectedConsentGeneration) {
    const AnalyticsConsent::Snapshot observed = AnalyticsConsent::snapshot();
    if (!observed.granted)
        return;
    if (expectedConsentGeneration && *expectedConsentGeneration != observed.generation)
        return;
    const quint64 generation = expectedConsentGeneration.value_or(observed.generation);
    queue_.async([this, generation, event, properties, setPersonProperties] {
        const AnalyticsConsent::Snapshot now = AnalyticsConsent::snapshot();
        if (!now.granted || now.generation != generation || !configured_)
            return;
        client_->capture(event, OperationalTelemetryContext::enrich(properties.value_or(QVariantMap()), bundle_),
                         setPersonProperties.value_or(QVariantMap()));
    });
}

void Analytics::flush(std::chrono::milliseconds waitForDelivery) {
    bool asked = false;
    onQueue([this, &asked] {
        if (configured_) {
            client_->flush();
            asked = true;
        }
    });
    if (asked && waitForDelivery > std::chrono::milliseconds::zero())
        client_->waitForDelivery(waitForDelivery);
}

void Analytics::resetIdentity() {
    onQueue([this] {
        if (configured_)
            client_->reset();
        AnalyticsConsent::reset();
    });
}

void Analytics::waitUntilIdle() {
    if (!queue_.isCurrent())
        queue_.sync([] {});
}
