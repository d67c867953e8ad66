#pragma once

#include "core/CoachingVoice.h"
#include "core/PracticeStreak.h"
#include "core/RecapCadence.h"

#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <mutex>
#include <optional>

class UserDefaults;

// The application's settings: compiled defaults overridden key by key by "config.json", the capture
// allowlist extended by "allowlist.txt" (both in the data folder), and the user's preferences,
// which live in the standard UserDefaults domain and are read afresh on every access.
class Config {
public:
    enum class PrivacyScanProvider { regexOnly, appleFoundation };
    enum class TextScaleOverride { default_, larger, largest };
    enum class A11yOverride { system, alwaysOn, alwaysOff };

    struct Hotkey {
        quint32 keyCode = 0;
        quint32 modifierFlags = 0;
        bool operator==(const Hotkey&) const = default;
    };

    // Every value the two files control, published together so a reload never shows a torn set.
    struct Values {
        QSet<QString> allowlist;
        QSet<QString> browserBundles;
        QSet<QString> hostAllowlist;
        int analysisHour = 7;
        bool axDiagnosticsEnabled = false;
        bool chromeAXCompatEnabled = true;
        QStringList nativeHostExtensionIDs;
        bool chromeAXCompatDiagnosticsEnabled = false;
        PrivacyScanProvider privacyScanProvider = PrivacyScanProvider::regexOnly;
        qint64 privacyScanTimeoutMs = 1500;
        qint64 privacyScanMaxCharacters = 12000;
        bool privacyScanDebugLogText = false;
        bool privacyScanFailClosed = false;
        std::optional<QString> cohortApiBaseURL;
        QString shareLandingApiBaseURL;
        QString desktopAuthBaseURL;
        QString googleOAuthClientID;
        bool promptWidgetEnabled = true;
        bool updateIdleInstallEnabled = true;
        double updateIdleThresholdSeconds = 300.0;
        qint64 updateIdleForceAfterDays = 7;
        std::optional<QString> analyticsProjectKey;
        QString analyticsHost;

        // Exactly what a launch without a data folder gets.
        static Values compiledDefaults();
    };

    // Created from the files on first use, from any thread; never released.
    static Config& shared();

    // Takes the values as given: no file is read and no check is made. For tests and tools that
    // point the clients at another server; the shared instance only ever reads the files.
    explicit Config(Values values);
    // A fresh instance built from the files exactly as the shared one is.
    static std::unique_ptr<Config> fromDisk();

    Config(const Config&) = delete;
    Config& operator=(const Config&) = delete;

    // Re-reads both files and replaces every file-controlled value (the browser and host lists
    // stay). Never throws.
    void reloadFromDisk();

    // All file-controlled values as one consistent snapshot.
    Values values() const;

    QSet<QString> allowlist() const { return snapshot()->allowlist; }
    QSet<QString> browserBundles() const { return snapshot()->browserBundles; }
    QSet<QString> hostAllowlist() const { return snapshot()->hostAllowlist; }
    int analysisHour() const { return snapshot()->analysisHour; }
    bool axDiagnosticsEnabled() const { return snapshot()->axDiagnosticsEnabled; }
    bool chromeAXCompatEnabled() const { return snapshot()->chromeAXCompatEnabled; }
    QStringList nativeHostExtensionIDs() const { return snapshot()->nativeHostExtensionIDs; }
    bool chromeAXCompatDiagnosticsEnabled() const { return snapshot()->chromeAXCompatDiagnosticsEnabled; }
    PrivacyScanProvider privacyScanProvider() const { return snapshot()->privacyScanProvider; }
    qint64 privacyScanTimeoutMs() const { return snapshot()->privacyScanTimeoutMs; }
    qint64 privacyScanMaxCharacters() const { return snapshot()->privacyScanMaxCharacters; }
    bool privacyScanDebugLogText() const { return snapshot()->privacyScanDebugLogText; }
    bool privacyScanFailClosed() const { return snapshot()->privacyScanFailClosed; }
    std::optional<QString> cohortApiBaseURL() const { return snapshot()->cohortApiBaseURL; }
    QString shareLandingApiBaseURL() const { return snapshot()->shareLandingApiBaseURL; }
    QString desktopAuthBaseURL() const { return snapshot()->desktopAuthBaseURL; }
    QString googleOAuthClientID() const { return snapshot()->googleOAuthClientID; }
    // Whether the stored ad-measurement consent grants ad user data (true without a valid record);
    // reads the standard preferences alone.
    bool adMeasurementEnabled() const;
    bool promptWidgetEnabled() const { return snapshot()->promptWidgetEnabled; }
    bool updateIdleInstallEnabled() const { return snapshot()->updateIdleInstallEnabled; }
    double updateIdleThresholdSeconds() const { return snapshot()->updateIdleThresholdSeconds; }
    qint64 updateIdleForceAfterDays() const { return snapshot()->updateIdleForceAfterDays; }
    std::optional<QString> analyticsProjectKey() const { return snapshot()->analyticsProjectKey; }
    QString analyticsHost() const { return snapshot()->analyticsHost; }

    // The candidate unchanged when it is an https URL on the product's domain (or a subdomain),
    // without credentials, query or fragment; otherwise none, with the reason logged.
    static std::optional<QString> validatedAuthBaseURL(const QString& candidate);
    // The product's own domain or a subdomain of it (case-insensitive).
    static bool isProductHost(const QString& host);

    static const QStringList& defaultAllowlist();
    static const QStringList& defaultBrowserBundles();
    static const QStringList& defaultHostAllowlist();
    static const QStringList& defaultChromiumBrowserBundles();

    // Preferences (standard UserDefaults domain); they ignore the instance.
    TextScaleOverride textScaleOverride() const;
    void setTextScaleOverride(TextScaleOverride value);
    A11yOverride reduceMotionOverride() const;
    void setReduceMotionOverride(A11yOverride value);
    A11yOverride increaseContrastOverride() const;
    void setIncreaseContrastOverride(A11yOverride value);
    bool accessibilityAnnouncementsEnabled() const;
    PracticeStreak activePracticeStreak() const;
    std::optional<Hotkey> globalHotkey() const;
    std::optional<Hotkey> mentorHotkey() const;
    std::optional<QString> shareDisplayName() const;
    void setShareDisplayName(const std::optional<QString>& name);
    CoachingVoice coachingVoice() const;
    // "recapCadence", read afresh; absent or unrecognised is both. Nothing in the program writes it.
    RecapCadence recapCadence() const;
    static RecapCadence recapCadence(const UserDefaults& defaults);
    void setCoachingVoice(CoachingVoice voice);

    // The account client's stored display name; installed by the account client. Without one
    // the share name falls back to the full name of the user's account.
    using AccountNameProvider = std::function<std::optional<QString>()>;
    static void setStoredAccountNameProvider(AccountNameProvider provider);

    static double textScaleFactor(TextScaleOverride value);
    static bool effectiveSetting(A11yOverride value, bool systemSetting);

    static QString toString(PrivacyScanProvider value);
    static QString toString(TextScaleOverride value);
    static QString toString(A11yOverride value);
    static std::optional<PrivacyScanProvider> privacyScanProviderFromString(const QString& raw);
    static std::optional<TextScaleOverride> textScaleOverrideFromString(const QString& raw);
    static std::optional<A11yOverride> a11yOverrideFromString(const QString& raw);

private:
    Config();
    std::shared_ptr<const Values> snapshot() const;

    mutable std::mutex mutex_; // guards the pointer only; the values it points at never change
    std::shared_ptr<const Values> values_;
};
