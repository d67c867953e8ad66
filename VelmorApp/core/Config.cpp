#include "Config.h"

#include "BuildInfo.h"
#include "Logger.h"
#include "Platform/foundation/Paths.h"
#include "Platform/foundation/UserAccount.h"
#include "Platform/foundation/UserDefaults.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QUrl>

#include <cmath>

namespace {

// Preference keys.
const QString textScaleKey = QStringLiteral("a11y.textScaleOverride");
const QString reduceMotionKey = QStringLiteral("a11y.reduceMotionOverride");
const QString increaseContrastKey = QStringLiteral("a11y.increaseContrastOverride");
const QString announcementsKey = QStringLiteral("a11y.announcementsEnabled");
const QString practiceStreakKey = QStringLiteral("activePracticeStreak");
const QString shareNameKey = QStringLiteral("share.displayName");
const QString shareAnonymousKey = QStringLiteral("share.anonymous");
const QString coachingVoiceKey = QStringLiteral("coachingVoice");

const char* googleClientIdSuffix = ".apps.googleusercontent.com";

std::mutex accountNameMutex;
Config::AccountNameProvider accountNameProvider;

QString dataFile(const char* name) { return Paths::dataDirectory() + QLatin1Char('/') + QLatin1String(name); }

QSet<QString> toSet(const QStringList& list) { return QSet<QString>(list.begin(), list.end()); }

// What "config.json" says; an absent field keeps the compiled default.
struct ParsedConfig {
    std::optional<int> analysisHour;
    std::optional<bool> axDiagnostics;
    std::optional<bool> chromeAXCompat;
    std::optional<bool> chromeAXCompatDiagnostics;
    std::optional<QStringList> nativeHostExtensionIDs;
    std::optional<Config::PrivacyScanProvider> privacyScanProvider;
    std::optional<qint64> privacyScanTimeoutMs;
    std::optional<qint64> privacyScanMaxCharacters;
    std::optional<bool> privacyScanDebugLogText;
    std::optional<bool> privacyScanFailClosed;
    std::optional<QString> cohortApiBaseURL;
    std::optional<QString> shareLandingApiBaseURL;
    std::optional<QString> desktopAuthBaseURL;
    std::optional<bool> desktopAuthBypass;
    std::optional<bool> desktopDevStorage;
    std::optional<bool> desktopAuthSystemBrowser;
    std::optional<bool> promptWidgetEnabled;
    std::optional<bool> updateIdleInstall;
    std::optional<qint64> updateIdleThresholdSeconds;
    std::optional<qint64> updateIdleForceAfterDays;
    std::optional<QString> analyticsProjectKey;
    std::optional<QString> analyticsHost;
    std::optional<QString> googleOAuthClientID;
};

constexpr double int64Limit = 9223372036854775808.0; // 2^63

// A JSON number as a whole number, truncated toward zero; none when it is no number or out of
// the signed 64-bit range.
std::optional<qint64> truncatedInteger(const QJsonValue& value) {
    if (!value.isDouble())
        return std::nullopt;
    const QVariant v = value.toVariant(); // qlonglong when the text was a whole number that fits
    if (v.typeId() == QMetaType::LongLong)
        return v.toLongLong();
    const double d = value.toDouble();
    if (!std::isfinite(d) || d >= int64Limit || d < -int64Limit)
        return std::nullopt;
    return static_cast<qint64>(std::trunc(d));
}

// A number whose whole part is at least 1. One that truncates to 0 or less (0.5, 0, -3) would give a
// time limit of 0 ms or an interval of 0 days, so it is refused aloud; other values silently.
std::optional<qint64> positiveInt(const QJsonValue& value, const char* key) {
    if (!value.isDouble())
        return std::nullopt;
    if (!(value.toDouble() >= 1.0)) {
        Logger::log(QStringLiteral("config: %1 rejected — not a positive integer; using compiled default")
                        .arg(QLatin1String(key)));
        return std::nullopt;
    }
    return truncatedInteger(value);
}

std::optional<bool> boolean(const QJsonValue& value) {
    return value.isBool() ? std::optional<bool>(value.toBool()) : std::nullopt;
}

std::optional<QString> nonEmptyString(const QJsonValue& value) {
    if (!value.isString() || value.toString().isEmpty())
        return std::nullopt;
    return value.toString();
}

std::optional<QStringList> stringArray(const QJsonValue& value) {
    if (!value.isArray())
        return std::nullopt;
    QStringList strings;
    for (const QJsonValue& item : value.toArray()) {
        if (!item.isString())
            return std::nullopt;
        strings.append(item.toString());
    }
    return strings;
}

ParsedConfig readJSONConfig() {
    ParsedConfig parsed;
    QFile file(dataFile("config.json"));
    if (!file.open(QIODevice::ReadOnly))
        return parsed;
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return parsed;
    const QJsonObject json = document.object();
    const auto at = [&json](const char* key) { return json.value(QLatin1String(key)); };

    if (auto hour = truncatedInteger(at("analysis_hour")); hour && *hour >= 0 && *hour <= 23)
        parsed.analysisHour = static_cast<int>(*hour);
    parsed.axDiagnostics = boolean(at("ax_diagnostics"));
    parsed.chromeAXCompat = boolean(at("chrome_ax_compat"));
    parsed.chromeAXCompatDiagnostics = boolean(at("chrome_ax_compat_diagnostics"));
    parsed.nativeHostExtensionIDs = stringArray(at("native_host_extension_ids"));
    if (at("privacy_scan_provider").isString())
        parsed.privacyScanProvider = Config::privacyScanProviderFromString(at("privacy_scan_provider").toString());
    parsed.privacyScanTimeoutMs = positiveInt(at("privacy_scan_timeout_ms"), "privacy_scan_timeout_ms");
    parsed.privacyScanMaxCharacters = positiveInt(at("privacy_scan_max_characters"), "privacy_scan_max_characters");
    parsed.privacyScanDebugLogText = boolean(at("privacy_scan_debug_log_text"));
    parsed.privacyScanFailClosed = boolean(at("privacy_scan_fail_closed"));
    parsed.cohortApiBaseURL = nonEmptyString(at("cohort_api_base_url"));
    parsed.shareLandingApiBaseURL = nonEmptyString(at("share_landing_api_base_url"));
    parsed.desktopAuthBaseURL = nonEmptyString(at("desktop_auth_base_url"));
    parsed.desktopAuthBypass = boolean(at("desktop_auth_bypass"));
    parsed.desktopDevStorage = boolean(at("desktop_dev_storage"));
    parsed.desktopAuthSystemBrowser = boolean(at("desktop_auth_system_browser"));
    parsed.promptWidgetEnabled = boolean(at("prompt_widget_enabled"));
    parsed.updateIdleInstall = boolean(at("update_idle_install"));
    parsed.updateIdleThresholdSeconds = positiveInt(at("update_idle_threshold_seconds"), "update_idle_threshold_seconds");
    parsed.updateIdleForceAfterDays = positiveInt(at("update_idle_force_after_days"), "update_idle_force_after_days");
    parsed.analyticsProjectKey = nonEmptyString(at("analytics_project_key"));
    parsed.analyticsHost = nonEmptyString(at("analytics_host"));
    parsed.googleOAuthClientID = nonEmptyString(at("google_oauth_client_id"));
    return parsed;
}

std::optional<QStringList> readUserAllowlist() {
    QFile file(dataFile("allowlist.txt"));
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray bytes = file.readAll();
    QStringDecoder decoder(QStringDecoder::Utf8, QStringConverter::Flag::Stateless);
    const QString text = decoder.decode(bytes);
    if (decoder.hasError())
        return std::nullopt;

    static const QRegularExpression lineBreak(QStringLiteral("\r\n|[\n\v\f\r\u0085\u2028\u2029]"));
    QStringList identifiers;
    for (const QString& piece : text.split(lineBreak, Qt::SkipEmptyParts)) {
        const QString line = piece.trimmed();
        if (!line.isEmpty() && !line.startsWith(QLatin1Char('#')))
            identifiers.append(line);
    }
    return identifiers;
}

// Construction steps 1, 3, 4 and 5; the browser and host lists come from `base`.
Config::Values readValues(const Config::Values& base) {
    Config::Values values = Config::Values::compiledDefaults();
    values.browserBundles = base.browserBundles;
    values.hostAllowlist = base.hostAllowlist;
    if (auto extra = readUserAllowlist())
        values.allowlist.unite(toSet(*extra));

    const ParsedConfig parsed = readJSONConfig();
    if (parsed.analysisHour)
        values.analysisHour = *parsed.analysisHour;
    values.axDiagnosticsEnabled = parsed.axDiagnostics.value_or(values.axDiagnosticsEnabled);
    values.chromeAXCompatEnabled = parsed.chromeAXCompat.value_or(values.chromeAXCompatEnabled);
    values.nativeHostExtensionIDs = parsed.nativeHostExtensionIDs.value_or(values.nativeHostExtensionIDs);
    values.chromeAXCompatDiagnosticsEnabled =
        parsed.chromeAXCompatDiagnostics.value_or(values.chromeAXCompatDiagnosticsEnabled);
    values.privacyScanProvider = parsed.privacyScanProvider.value_or(values.privacyScanProvider);
    values.privacyScanTimeoutMs = parsed.privacyScanTimeoutMs.value_or(values.privacyScanTimeoutMs);
    values.privacyScanMaxCharacters = parsed.privacyScanMaxCharacters.value_or(values.privacyScanMaxCharacters);
    values.privacyScanFailClosed = parsed.privacyScanFailClosed.value_or(values.privacyScanFailClosed);
    if (parsed.cohortApiBaseURL)
        values.cohortApiBaseURL = parsed.cohortApiBaseURL;
    values.shareLandingApiBaseURL = parsed.shareLandingApiBaseURL.value_or(values.shareLandingApiBaseURL);
    if (parsed.desktopAuthBaseURL)
        if (auto accepted = Config::validatedAuthBaseURL(*parsed.desktopAuthBaseURL))
            values.desktopAuthBaseURL = *accepted;
    values.googleOAuthClientID = parsed.googleOAuthClientID.value_or(values.googleOAuthClientID);
    values.promptWidgetEnabled = parsed.promptWidgetEnabled.value_or(values.promptWidgetEnabled);
    values.updateIdleInstallEnabled = parsed.updateIdleInstall.value_or(values.updateIdleInstallEnabled);
    if (parsed.updateIdleThresholdSeconds)
        values.updateIdleThresholdSeconds = static_cast<double>(*parsed.updateIdleThresholdSeconds);
    values.updateIdleForceAfterDays = parsed.updateIdleForceAfterDays.value_or(values.updateIdleForceAfterDays);
    if (parsed.analyticsProjectKey)
        values.analyticsProjectKey = parsed.analyticsProjectKey;
    values.analyticsHost = parsed.analyticsHost.value_or(values.analyticsHost);
    // Read above like every Boolean, and deliberately without effect.
    values.privacyScanDebugLogText = false;
    return values;
}

template <typename E> std::optional<E> enumFromString(const QString& raw, std::initializer_list<E> cases) {
    for (E value : cases)
        if (Config::toString(value) == raw)
            return value;
    return std::nullopt;
}

std::optional<Config::Hotkey> readHotkey(const QString& keyCodeKey, const QString& modifiersKey) {
    const UserDefaults& defaults = UserDefaults::standard();
    const auto integer = [&defaults](const QString& key) -> std::optional<qint64> {
        const QVariant v = defaults.object(key);
        switch (v.typeId()) {
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::LongLong:
            return v.toLongLong();
        case QMetaType::ULongLong:
            return v.toULongLong() > 4'294'967'295ULL ? std::optional<qint64>(-1) : v.toLongLong();
        case QMetaType::Double: {
            const double d = v.toDouble();
            if (std::trunc(d) != d || std::fabs(d) > 1e15)
                return std::nullopt;
            return static_cast<qint64>(d);
        }
        default:
            return std::nullopt;
        }
    };
    const auto keyCode = integer(keyCodeKey);
    const auto modifiers = integer(modifiersKey);
    if (!keyCode || !modifiers)
        return std::nullopt;
    const auto inRange = [](qint64 n) { return n >= 0 && n <= 4'294'967'295LL; };
    if (!inRange(*keyCode) || !inRange(*modifiers))
        return std::nullopt;
    return Config::Hotkey{static_cast<quint32>(*keyCode), static_cast<quint32>(*modifiers)};
}

} // namespace

Config::Values Config::Values::compiledDefaults() {
    Values values;
    values.allowlist = toSet(defaultAllowlist());
    values.browserBundles = toSet(defaultBrowserBundles());
    values.hostAllowlist = toSet(defaultHostAllowlist());
    values.shareLandingApiBaseURL = QString::fromUtf8(BuildInfo::webBaseURL);
    values.desktopAuthBaseURL = QString::fromUtf8(BuildInfo::apiBaseURL);
    values.googleOAuthClientID =
        QStringLiteral("918406372159-m3tq8zx1wd5ry7pn2ka9ue4sg6jh0cbv") + QLatin1String(googleClientIdSuffix);
    values.analyticsProjectKey = QString::fromUtf8(BuildInfo::analyticsProjectKey);
    values.analyticsHost = QString::fromUtf8(BuildInfo::analyticsHost);
    return values;
}

Config& Config::shared() {
    static Config* instance = new Config(); // never released: readers may outlive static destruction
    return *instance;
}

Config::Config() : values_(std::make_shared<const Values>(readValues(Values::compiledDefaults()))) {}

Config::Config(Values values) : values_(std::make_shared<const Values>(std::move(values))) {}

std::unique_ptr<Config> Config::fromDisk() { return std::unique_ptr<Config>(new Config()); }

void Config::reloadFromDisk() {
    auto fresh = std::make_shared<const Values>(readValues(*snapshot()));
    std::lock_guard lock(mutex_);
    values_ = std::move(fresh);
}

Config::Values Config::values() const { return *snapshot(); }

std::shared_ptr<const Config::Values> Config::snapshot() const {
    std::lock_guard lock(mutex_);
    return values_;
}

bool Config::isProductHost(const QString& candidate) {
    const QString host = candidate.toLower();
    const QString domain = QString::fromUtf8(BuildInfo::productDomain).toLower();
    return host == domain || host.endsWith(QLatin1Char('.') + domain);
}

std::optional<QString> Config::validatedAuthBaseURL(const QString& candidate) {
    const QUrl url(candidate, QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty()) {
        Logger::log(QStringLiteral("config: desktop_auth_base_url rejected — unparseable; using compiled default"));
        return std::nullopt;
    }
    // An "@" in the authority is a user part even when it is empty ("https://@host").
    const qsizetype authorityStart = candidate.indexOf(QStringLiteral("//"));
    QString authority = authorityStart < 0 ? QString() : candidate.mid(authorityStart + 2);
    authority = authority.section(QRegularExpression(QStringLiteral("[/?#]")), 0, 0);
    if (!url.userName().isEmpty() || !url.password().isEmpty() || authority.contains(QLatin1Char('@')) ||
        url.hasQuery() || url.hasFragment()) {
        Logger::log(QStringLiteral("config: desktop_auth_base_url rejected — credentials, query, or fragment "
                                   "present; using compiled default"));
        return std::nullopt;
    }
    if (url.scheme().toLower() != QLatin1String("https")) {
        Logger::log(QStringLiteral("config: desktop_auth_base_url rejected — scheme must be https; using compiled default"));
        return std::nullopt;
    }
    if (!isProductHost(url.host())) {
        const QString domain = QString::fromUtf8(BuildInfo::productDomain).toLower();
        Logger::log(QStringLiteral("config: desktop_auth_base_url rejected — host not in *.") + domain +
                    QStringLiteral(" allowlist; using compiled default"));
        return std::nullopt;
    }
    return candidate;
}

const QStringList& Config::defaultAllowlist() {
    static const QStringList list{
        QStringLiteral("com.anthropic.claudefordesktop"), QStringLiteral("com.anthropic.Claude"),
        QStringLiteral("com.openai.chat"),                QStringLiteral("com.openai.codex"),
        QStringLiteral("com.conductor.app"),              QStringLiteral("com.google.Chrome"),
        QStringLiteral("com.apple.Safari"),               QStringLiteral("org.mozilla.firefox"),
        QStringLiteral("app.zen-browser.zen"),            QStringLiteral("company.thebrowser.Browser"),
        QStringLiteral("com.brave.Browser"),              QStringLiteral("com.microsoft.edgemac"),
        QStringLiteral("com.vivaldi.Vivaldi"),            QStringLiteral("com.operasoftware.Opera"),
        QStringLiteral("company.thebrowser.dia"),         QStringLiteral("org.chromium.Chromium"),
    };
    return list;
}

const QStringList& Config::defaultBrowserBundles() {
    static const QStringList list = defaultAllowlist().mid(5);
    return list;
}

const QStringList& Config::defaultHostAllowlist() {
    static const QStringList list{
        QStringLiteral("claude.ai"),         QStringLiteral("chat.openai.com"), QStringLiteral("chatgpt.com"),
        QStringLiteral("gemini.google.com"), QStringLiteral("perplexity.ai"),   QStringLiteral("poe.com"),
    };
    return list;
}

const QStringList& Config::defaultChromiumBrowserBundles() {
    static const QStringList list{
        QStringLiteral("com.google.Chrome"),          QStringLiteral("com.google.Chrome.beta"),
        QStringLiteral("com.google.Chrome.dev"),      QStringLiteral("com.google.Chrome.canary"),
        QStringLiteral("com.brave.Browser"),          QStringLiteral("com.brave.Browser.beta"),
        QStringLiteral("com.brave.Browser.nightly"),  QStringLiteral("com.microsoft.edgemac"),
        QStringLiteral("com.microsoft.edgemac.Beta"), QStringLiteral("com.vivaldi.Vivaldi"),
        QStringLiteral("com.operasoftware.Opera"),    QStringLiteral("company.thebrowser.Browser"),
        QStringLiteral("company.thebrowser.dia"),     QStringLiteral("org.chromium.Chromium"),
    };
    return list;
}

// Preferences.

Config::TextScaleOverride Config::textScaleOverride() const {
    const QVariant v = UserDefaults::standard().object(textScaleKey);
    if (v.typeId() != QMetaType::QString)
        return TextScaleOverride::default_;
    return textScaleOverrideFromString(v.toString()).value_or(TextScaleOverride::default_);
}

void Config::setTextScaleOverride(TextScaleOverride value) { UserDefaults::standard().set(textScaleKey, toString(value)); }

RecapCadence Config::recapCadence() const { return recapCadence(UserDefaults::standard()); }

RecapCadence Config::recapCadence(const UserDefaults& defaults) {
    const QVariant v = defaults.object(QStringLiteral("recapCadence"));
    if (v.typeId() != QMetaType::QString)
        return RecapCadence::both;
    return recapCadenceFromString(v.toString()).value_or(RecapCadence::both);
}

Config::A11yOverride Config::reduceMotionOverride() const {
    const QVariant v = UserDefaults::standard().object(reduceMotionKey);
    if (v.typeId() != QMetaType::QString)
        return A11yOverride::system;
    return a11yOverrideFromString(v.toString()).value_or(A11yOverride::system);
}

void Config::setReduceMotionOverride(A11yOverride value) { UserDefaults::standard().set(reduceMotionKey, toString(value)); }

Config::A11yOverride Config::increaseContrastOverride() const {
    const QVariant v = UserDefaults::standard().object(increaseContrastKey);
    if (v.typeId() != QMetaType::QString)
        return A11yOverride::system;
    return a11yOverrideFromString(v.toString()).value_or(A11yOverride::system);
}

void Config::setIncreaseContrastOverride(A11yOverride value) {
    UserDefaults::standard().set(increaseContrastKey, toString(value));
}

bool Config::accessibilityAnnouncementsEnabled() const {
    const UserDefaults& defaults = UserDefaults::standard();
    if (!defaults.contains(announcementsKey))
        return true;
    return defaults.boolForKey(announcementsKey);
}

PracticeStreak Config::activePracticeStreak() const {
    const QVariant v = UserDefaults::standard().object(practiceStreakKey);
    if (v.typeId() != QMetaType::QString)
        return PracticeStreak::verifyBeforeAct;
    return practiceStreakFromString(v.toString()).value_or(PracticeStreak::verifyBeforeAct);
}

std::optional<Config::Hotkey> Config::globalHotkey() const {
    return readHotkey(QStringLiteral("hotkey.keyCode"), QStringLiteral("hotkey.modifierFlags"));
}

std::optional<Config::Hotkey> Config::mentorHotkey() const {
    return readHotkey(QStringLiteral("mentorHotkey.keyCode"), QStringLiteral("mentorHotkey.modifierFlags"));
}

std::optional<QString> Config::shareDisplayName() const {
    const UserDefaults& defaults = UserDefaults::standard();
    if (defaults.boolForKey(shareAnonymousKey))
        return std::nullopt;
    const QVariant stored = defaults.object(shareNameKey);
    if (stored.typeId() == QMetaType::QString && !stored.toString().isEmpty())
        return stored.toString();

    AccountNameProvider provider;
    {
        std::lock_guard lock(accountNameMutex);
        provider = accountNameProvider;
    }
    std::optional<QString> name = provider ? provider() : std::nullopt;
    if (!name)
        name = UserAccount::fullName();
    if (name->isEmpty())
        return std::nullopt;
    return name;
}

void Config::setShareDisplayName(const std::optional<QString>& name) {
    UserDefaults& defaults = UserDefaults::standard();
    if (name && !name->isEmpty()) {
        defaults.set(shareNameKey, *name);
        defaults.set(shareAnonymousKey, false);
    } else {
        defaults.remove(shareNameKey);
        defaults.set(shareAnonymousKey, true);
    }
}

CoachingVoice Config::coachingVoice() const {
    const QVariant v = UserDefaults::standard().object(coachingVoiceKey);
    if (v.typeId() != QMetaType::QString)
        return CoachingVoice::socratic;
    return coachingVoiceFromString(v.toString()).value_or(CoachingVoice::socratic);
}

void Config::setCoachingVoice(CoachingVoice voice) { UserDefaults::standard().set(coachingVoiceKey, ::toString(voice)); }

void Config::setStoredAccountNameProvider(AccountNameProvider provider) {
    std::lock_guard lock(accountNameMutex);
    accountNameProvider = std::move(provider);
}

double Config::textScaleFactor(TextScaleOverride value) {
    switch (value) {
    case TextScaleOverride::default_: return 1.0;
    case TextScaleOverride::larger: return 1.15;
    case TextScaleOverride::largest: return 1.3;
    }
    return 1.0;
}

bool Config::effectiveSetting(A11yOverride value, bool systemSetting) {
    switch (value) {
    case A11yOverride::system: return systemSetting;
    case A11yOverride::alwaysOn: return true;
    case A11yOverride::alwaysOff: return false;
    }
    return systemSetting;
}

QString Config::toString(PrivacyScanProvider value) {
    return value == PrivacyScanProvider::appleFoundation ? QStringLiteral("apple_foundation")
                                                         : QStringLiteral("regex_only");
}

QString Config::toString(TextScaleOverride value) {
    switch (value) {
    case TextScaleOverride::default_: return QStringLiteral("default");
    case TextScaleOverride::larger: return QStringLiteral("larger");
    case TextScaleOverride::largest: return QStringLiteral("largest");
    }
    return QStringLiteral("default");
}

QString Config::toString(A11yOverride value) {
    switch (value) {
    case A11yOverride::system: return QStringLiteral("system");
    case A11yOverride::alwaysOn: return QStringLiteral("alwaysOn");
    case A11yOverride::alwaysOff: return QStringLiteral("alwaysOff");
    }
    return QStringLiteral("system");
}

std::optional<Config::PrivacyScanProvider> Config::privacyScanProviderFromString(const QString& raw) {
    return enumFromString(raw, {PrivacyScanProvider::regexOnly, PrivacyScanProvider::appleFoundation});
}

std::optional<Config::TextScaleOverride> Config::textScaleOverrideFromString(const QString& raw) {
    return enumFromString(raw, {TextScaleOverride::default_, TextScaleOverride::larger, TextScaleOverride::largest});
}

std::optional<Config::A11yOverride> Config::a11yOverrideFromString(const QString& raw) {
    return enumFromString(raw, {A11yOverride::system, A11yOverride::alwaysOn, A11yOverride::alwaysOff});
}
