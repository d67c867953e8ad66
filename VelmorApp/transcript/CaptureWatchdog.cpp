#include "CaptureWatchdog.h"

#include "CapturePauseManager.h"

#include "Platform/accessibility/Accessibility.h"
#include "Platform/foundation/Localization.h"
#include "Platform/foundation/NotificationCenter.h"
#include "Platform/foundation/UserDefaults.h"
#include "core/Analytics.h"
#include "core/Logger.h"
#include "telemetry/Funnel.h"

#include <QTimer>
#include <QUuid>

namespace {

constexpr qint64 minimumNoteSpacing = 60;
constexpr qint64 observationPeriod = 259'200;    // 3 days
constexpr qint64 clientAbsenceLimit = 1'209'600; // 14 days
constexpr qint64 reReportPeriod = 604'800;       // 7 days

const QDateTime& distantPast() {
    static const QDateTime past(QDate(1, 1, 1), QTime(0, 0), Qt::UTC);
    return past;
}

// Seconds from `from` to `to`; negative when the clock moved back.
double secondsBetween(const QDateTime& from, const QDateTime& to) {
    return double(from.msecsTo(to)) / 1000.0;
}

QString newIdentifier(const char* prefix) {
    return QString::fromLatin1(prefix) + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
}

} // namespace

QString CaptureWatchdog::toString(SilentClass silentClass) {
    switch (silentClass) {
    case SilentClass::surfaceGap:
        return QStringLiteral("surface_gap");
    case SilentClass::noComposer:
        return QStringLiteral("no_composer");
    case SilentClass::noText:
        return QStringLiteral("no_text");
    }
    return {};
}

CaptureWatchdog& CaptureWatchdog::shared() {
    static CaptureWatchdog* watchdog = new CaptureWatchdog;
    return *watchdog;
}

CaptureWatchdog::CaptureWatchdog() : CaptureWatchdog(Environment{}) {}

CaptureWatchdog::CaptureWatchdog(Environment environment) : environment_(std::move(environment)) {
    client_.lastWriteAt = composer_.lastWriteAt = draft_.lastWriteAt = distantPast();
}

CaptureWatchdog::~CaptureWatchdog() {
    stop();
}

UserDefaults& CaptureWatchdog::defaults() const {
    return environment_.defaults ? *environment_.defaults : UserDefaults::standard();
}

QDateTime CaptureWatchdog::now() const {
    return environment_.now ? environment_.now() : QDateTime::currentDateTimeUtc();
}

// A flag stored as anything but a flag counts as absent.
bool CaptureWatchdog::flag(const QString& key) const {
    const QVariant value = defaults().object(key);
    return value.typeId() == QMetaType::Bool && value.toBool();
}

std::optional<QDateTime> CaptureWatchdog::date(const QString& key) const {
    return defaults().dateForKey(key);
}

void CaptureWatchdog::send(const QString& event, const QVariantMap& properties,
                           const std::optional<QVariantMap>& personProperties) {
    const AnalyticsConsent::Snapshot consent =
        environment_.consent ? environment_.consent() : AnalyticsConsent::snapshot();
    if (!consent.granted)
        return;
    if (environment_.track)
        environment_.track(event, properties, personProperties, consent.generation);
    else
        Analytics::shared().track(event, properties, personProperties, consent.generation);
}

void CaptureWatchdog::post(const Notice& notice) {
    // Whether the request was accepted is not looked at.
    if (environment_.post)
        environment_.post(notice);
    else
        UserNotifications::shared().add(notice);
}

void CaptureWatchdog::note(Throttle& throttle, const QString& key, const QDateTime& now) {
    std::lock_guard lock(notesMutex_);
    if (secondsBetween(throttle.lastWriteAt, now) < minimumNoteSpacing)
        return;
    throttle.lastWriteAt = now;
    defaults().set(key, now);
}

void CaptureWatchdog::noteClientObserved(const QDateTime& now) {
    note(client_, lastClientObservedKey, now);
}
void CaptureWatchdog::noteComposerObserved(const QDateTime& now) {
    note(composer_, lastComposerObservedKey, now);
}
void CaptureWatchdog::noteDraftObserved(const QDateTime& now) {
    note(draft_, lastDraftObservedKey, now);
}

void CaptureWatchdog::start() {
    stop();
    timer_ = std::make_unique<QTimer>();
    timer_->setInterval(int(environment_.firstCheck.count()));
    QObject::connect(timer_.get(), &QTimer::timeout, [this] {
        timer_->setInterval(int(environment_.checkInterval.count()));
        evaluateSilentCapture(now());
    });
    timer_->start();
    trustObserver_ =
        NotificationCenter::shared().addObserver(trustChangedNotification, [this](const Notification& n) {
            const QVariant trusted = n.userInfo.value(QStringLiteral("trusted"));
            if (trusted.typeId() == QMetaType::Bool)
                noteTrustEdge(trusted.toBool());
        });
}

void CaptureWatchdog::stop() {
    timer_.reset();
    if (trustObserver_) {
        NotificationCenter::shared().removeObserver(*trustObserver_);
        trustObserver_.reset();
    }
}

bool CaptureWatchdog::isStarted() const {
    return timer_ != nullptr;
}

void CaptureWatchdog::recordColdStart(bool trusted) {
    if (!date(observationStartKey))
        defaults().set(observationStartKey, now());
    if (trusted) {
        defaults().set(grantLostReportedKey, false);
        updatePersonState(true, false);
        return;
    }
    if (!flag(Funnel::captureEnabledFiredKey) || flag(grantLostReportedKey))
        return;
    defaults().set(grantLostReportedKey, true);
    Logger::log(QStringLiteral("watchdog: Accessibility grant lost while app was closed — surfacing repair"));
    send(QStringLiteral("capture_grant_lost"), {{QStringLiteral("at"), QStringLiteral("launch")}},
         QVariantMap{{QStringLiteral("capture_state"), QStringLiteral("revoked")}});
    postGrantLostRepairNotification();
}

void CaptureWatchdog::noteTrustEdge(bool trusted) {
    if (trusted) {
        defaults().set(grantLostReportedKey, false);
        updatePersonState(true, false);
        return;
    }
    if (!flag(Funnel::captureEnabledFiredKey) || flag(grantLostReportedKey))
        return;
    // The shell's own observer of the same notification posts the capture-stalled notification.
    defaults().set(grantLostReportedKey, true);
    send(QStringLiteral("capture_grant_lost"), {{QStringLiteral("at"), QStringLiteral("runtime")}},
         QVariantMap{{QStringLiteral("capture_state"), QStringLiteral("revoked")}});
}

void CaptureWatchdog::updatePersonState(bool trusted, bool silent) {
    const bool enabled = flag(Funnel::captureEnabledFiredKey);
    const bool verified = flag(Funnel::captureVerifiedFiredKey);
    QString state;
    if (enabled && !trusted)
        state = QStringLiteral("revoked");
    else if (verified)
        state = QStringLiteral("verified");
    else if (silent)
        state = QStringLiteral("trusted_no_text");
    else
        state = QStringLiteral("unverified");
    send(QStringLiteral("capture_state_checked"), {{QStringLiteral("state"), state}},
         QVariantMap{{QStringLiteral("capture_state"), state}});
}

void CaptureWatchdog::evaluateSilentCapture(const QDateTime& now) {
    if (environment_.paused ? environment_.paused(now) : CapturePauseManager::shared().isPaused(now))
        return;
    const bool trusted =
        environment_.trusted ? environment_.trusted() : Accessibility::current()->isProcessTrusted();
    const bool enabled = flag(Funnel::captureEnabledFiredKey);
    const bool verified = flag(Funnel::captureVerifiedFiredKey);
    const std::optional<QDateTime> start = date(observationStartKey);
    const std::optional<QDateTime> client = date(lastClientObservedKey);
    const std::optional<QDateTime> composer = date(lastComposerObservedKey);
    const std::optional<QDateTime> draft = date(lastDraftObservedKey);

    if (!trusted || !enabled || verified)
        return;
    if (!start || secondsBetween(*start, now) < observationPeriod)
        return;
    if (draft && *draft > *start)
        return;
    SilentClass silentClass = SilentClass::noComposer;
    if (!client || secondsBetween(*client, now) > clientAbsenceLimit)
        silentClass = SilentClass::surfaceGap;
    else if (composer && *composer > *start)
        silentClass = SilentClass::noText;

    updatePersonState(true, true);
    if (const auto reported = date(silentLastReportedKey);
        reported && secondsBetween(*reported, now) < reReportPeriod)
        return;
    defaults().set(silentLastReportedKey, now);
    const auto observedSince = date(observationStartKey);
    const qint64 days = observedSince ? qint64(secondsBetween(*observedSince, now) / 86'400.0) : 0;
    Logger::log(
        QStringLiteral("watchdog: capture silent (%1, %2d observed)").arg(toString(silentClass)).arg(days));
    send(QStringLiteral("capture_silent"),
         {{QStringLiteral("class"), toString(silentClass)}, {QStringLiteral("days_observed"), days}});
    postSilentCaptureNotification(silentClass);
}

void CaptureWatchdog::postGrantLostRepairNotification() {
    if (flag(stalledPostedKey))
        return;
    defaults().set(stalledPostedKey, true);
    Notice notice{
        newIdentifier("pondrel.capturestalled."),
        L10n::text("notif.captureStalled.title", "Pondrel stopped seeing your prompts.",
                   "User notification title — Accessibility permission was revoked"),
        L10n::text("notif.captureStalled.body", "Re-enable Accessibility to pick your thinking back up.",
                   "User notification body — prompt to re-grant Accessibility"),
        {{QStringLiteral("action"), QStringLiteral("open_accessibility")},
         {QStringLiteral("notif_kind"), QStringLiteral("capture_stalled")}},
    };
    Funnel::notificationShown(QStringLiteral("capture_stalled"));
    post(notice);
}

void CaptureWatchdog::postSilentCaptureNotification(SilentClass silentClass) {
    const QString body =
        silentClass == SilentClass::surfaceGap
            ? L10n::text("notif.captureSilent.surfaceGap.body",
                         "Check that the AI apps you use are in Pondrel's capture list.",
                         "User notification body — no watched app was ever observed")
            : L10n::text("notif.captureSilent.body", "Open Pondrel to check your capture setup.",
                         "User notification body — watched apps seen but no text delivered");
    Notice notice{
        newIdentifier("pondrel.capturesilent."),
        L10n::text("notif.captureSilent.title", "Pondrel hasn't seen any prompts yet.",
                   "User notification title — capture enabled but no prompts ever captured"),
        body,
        {{QStringLiteral("action"), QStringLiteral("open_capture_settings")},
         {QStringLiteral("notif_kind"), QStringLiteral("capture_silent")}},
    };
    Funnel::notificationShown(QStringLiteral("capture_silent"));
    post(notice);
}

void CaptureWatchdog::clearState() {
    clearState(UserDefaults::standard());
}

void CaptureWatchdog::clearState(UserDefaults& defaults) {
    for (const QString& key : stateKeys)
        defaults.remove(key);
}
