#pragma once

#include "Platform/notifications/UserNotifications.h"
#include "core/AnalyticsConsent.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

class QTimer;
class UserDefaults;

// Watches for capture that lost its permission or went silent, keeping its evidence in the
// "watchdog." preferences, and tells the user with one notification that leads to the fix. The
// notes come from the capture engine's poll queue; everything else runs on the main thread.
class CaptureWatchdog {
public:
    static inline const QStringList stateKeys{
        QStringLiteral("watchdog.lastClientObservedAt"), QStringLiteral("watchdog.lastComposerObservedAt"),
        QStringLiteral("watchdog.lastDraftObservedAt"),  QStringLiteral("watchdog.observationStartAt"),
        QStringLiteral("watchdog.grantLost.reported"),   QStringLiteral("watchdog.silent.lastReportedAt")};

    static inline const QString lastClientObservedKey = QStringLiteral("watchdog.lastClientObservedAt");
    static inline const QString lastComposerObservedKey = QStringLiteral("watchdog.lastComposerObservedAt");
    static inline const QString lastDraftObservedKey = QStringLiteral("watchdog.lastDraftObservedAt");
    static inline const QString observationStartKey = QStringLiteral("watchdog.observationStartAt");
    static inline const QString grantLostReportedKey = QStringLiteral("watchdog.grantLost.reported");
    static inline const QString silentLastReportedKey = QStringLiteral("watchdog.silent.lastReportedAt");
    static inline const QString stalledPostedKey = QStringLiteral("notif.captureStalled.posted");
    // Posted by the capture engine with {"trusted": bool} when it notices a change of trust.
    static inline const QString trustChangedNotification = QStringLiteral("pondrelAXTrustChanged");

    enum class SilentClass { surfaceGap, noComposer, noText };
    static QString toString(SilentClass silentClass);

    // One local notification, delivered at once without sound.
    using Notice = UserNotifications::Request;

    // What the watchdog reads and where it reports; an empty member takes the default (the standard
    // preferences, the analytics consent and facade, the accessibility layer's trust, the capture
    // pause, the wall clock, the user-notification layer).
    struct Environment {
        UserDefaults* defaults = nullptr;
        std::function<AnalyticsConsent::Snapshot()> consent;
        std::function<void(const QString& event, const QVariantMap& properties,
                           const std::optional<QVariantMap>& personProperties, quint64 generation)>
            track;
        std::function<bool()> trusted;
        std::function<bool(const QDateTime& now)> paused;
        std::function<QDateTime()> now;
        std::function<void(const Notice&)> post;
        std::chrono::milliseconds firstCheck{600'000};
        std::chrono::milliseconds checkInterval{21'600'000};
    };

    static CaptureWatchdog& shared();
    CaptureWatchdog();
    explicit CaptureWatchdog(Environment environment);
    ~CaptureWatchdog();
    CaptureWatchdog(const CaptureWatchdog&) = delete;
    CaptureWatchdog& operator=(const CaptureWatchdog&) = delete;

    // From the capture engine, on every poll; each key is written at most once a minute.
    void noteClientObserved(const QDateTime& now);
    void noteComposerObserved(const QDateTime& now);
    void noteDraftObserved(const QDateTime& now);

    // Main thread, around the capture runtime.
    void start();
    void stop();
    void recordColdStart(bool trusted);

    // Forgets every piece of evidence (forget-everything); the standard preferences by default.
    static void clearState();
    static void clearState(UserDefaults& defaults);

    // Main thread; the trust observer, the timer and the start-up call these.
    void noteTrustEdge(bool trusted);
    void evaluateSilentCapture(const QDateTime& now);
    void updatePersonState(bool trusted, bool silent);
    void postGrantLostRepairNotification();
    void postSilentCaptureNotification(SilentClass silentClass);

    bool isStarted() const;

private:
    struct Throttle {
        QDateTime lastWriteAt;
    };
    void note(Throttle& throttle, const QString& key, const QDateTime& now);
    UserDefaults& defaults() const;
    QDateTime now() const;
    bool flag(const QString& key) const;
    std::optional<QDateTime> date(const QString& key) const;
    void send(const QString& event, const QVariantMap& properties,
              const std::optional<QVariantMap>& personProperties = std::nullopt);
    void post(const Notice& notice);

    Environment environment_;
    std::mutex notesMutex_;
    Throttle client_;
    Throttle composer_;
    Throttle draft_;
    std::unique_ptr<QTimer> timer_;
    std::optional<quint64> trustObserver_;
};
