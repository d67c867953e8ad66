#include "core/Config.h"

#include "BuildInfo.h"
#include "Platform/foundation/Paths.h"
#include "core/Logger.h"
#include "support/TempRoot.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <thread>

namespace {

class ConfigTest : public ::testing::Test {
protected:
    void write(const char* name, const QByteArray& bytes) {
        QDir().mkpath(Paths::dataDirectory());
        QFile file(Paths::dataDirectory() + QLatin1Char('/') + QLatin1String(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
    }
    void writeConfig(const QByteArray& json) { write("config.json", json); }
    void writeAllowlist(const QByteArray& bytes) { write("allowlist.txt", bytes); }

    QString logText() const {
        QFile file(Paths::dataDirectory() + QStringLiteral("/velmor.log"));
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }
    int logCount(const QString& line) const { return static_cast<int>(logText().count(line)); }

    static QSet<QString> defaultsPlus(QStringList extra) {
        QSet<QString> set(Config::defaultAllowlist().begin(), Config::defaultAllowlist().end());
        for (const QString& s : extra)
            set.insert(s);
        return set;
    }

    TempRoot root;
};

const QString rejectedScheme =
    QStringLiteral("config: desktop_auth_base_url rejected — scheme must be https; using compiled default");
const QString rejectedCredentials = QStringLiteral(
    "config: desktop_auth_base_url rejected — credentials, query, or fragment present; using compiled default");
const QString rejectedHost =
    QStringLiteral("config: desktop_auth_base_url rejected — host not in *.quorrin.com allowlist; using compiled default");
const QString rejectedUnparseable =
    QStringLiteral("config: desktop_auth_base_url rejected — unparseable; using compiled default");

TEST_F(ConfigTest, NoDataFolderGivesExactlyTheCompiledDefaults) {
    ASSERT_FALSE(QDir(Paths::dataDirectory()).exists());
    const Config::Values v = Config::fromDisk()->values();
    EXPECT_EQ(v.allowlist.size(), 16);
    EXPECT_EQ(v.allowlist, defaultsPlus({}));
    EXPECT_EQ(v.browserBundles.size(), 11);
    EXPECT_TRUE(v.browserBundles.contains(QStringLiteral("com.google.Chrome")));
    EXPECT_FALSE(v.browserBundles.contains(QStringLiteral("com.conductor.app")));
    EXPECT_EQ(v.hostAllowlist.size(), 6);
    EXPECT_EQ(v.analysisHour, 7);
    EXPECT_FALSE(v.axDiagnosticsEnabled);
    EXPECT_TRUE(v.chromeAXCompatEnabled);
    EXPECT_FALSE(v.chromeAXCompatDiagnosticsEnabled);
    EXPECT_TRUE(v.nativeHostExtensionIDs.isEmpty());
    EXPECT_EQ(v.privacyScanProvider, Config::PrivacyScanProvider::regexOnly);
    EXPECT_EQ(v.privacyScanTimeoutMs, 1500);
    EXPECT_EQ(v.privacyScanMaxCharacters, 12000);
    EXPECT_FALSE(v.privacyScanDebugLogText);
    EXPECT_FALSE(v.privacyScanFailClosed);
    EXPECT_FALSE(v.cohortApiBaseURL.has_value());
    EXPECT_EQ(v.shareLandingApiBaseURL, QString::fromUtf8(BuildInfo::webBaseURL));
    EXPECT_EQ(v.desktopAuthBaseURL, QString::fromUtf8(BuildInfo::apiBaseURL));
    EXPECT_EQ(v.googleOAuthClientID,
              QStringLiteral("918406372159-m3tq8zx1wd5ry7pn2ka9ue4sg6jh0cbv.apps.googleusercontent.com"));
    EXPECT_TRUE(v.promptWidgetEnabled);
    EXPECT_TRUE(v.updateIdleInstallEnabled);
    EXPECT_EQ(v.updateIdleThresholdSeconds, 300.0);
    EXPECT_EQ(v.updateIdleForceAfterDays, 7);
    EXPECT_EQ(v.analyticsProjectKey, QStringLiteral("vkz_Tq4Rm8WnZb2YcL6HdJ9sXf3GpK7VtB5NhQ1eUa8MwC4r"));
    EXPECT_EQ(v.analyticsHost, QString::fromUtf8(BuildInfo::analyticsHost));
    EXPECT_FALSE(QDir(Paths::dataDirectory()).exists()) << "reading must not create the data folder";
    EXPECT_EQ(logText(), QString());
}

TEST_F(ConfigTest, DefaultListsKeepTheirOrder) {
    EXPECT_EQ(Config::defaultAllowlist().first(), QStringLiteral("com.anthropic.claudefordesktop"));
    EXPECT_EQ(Config::defaultBrowserBundles(), Config::defaultAllowlist().mid(5));
    EXPECT_EQ(Config::defaultBrowserBundles().last(), QStringLiteral("org.chromium.Chromium"));
    EXPECT_EQ(Config::defaultChromiumBrowserBundles().size(), 14);
    EXPECT_EQ(QSet<QString>(Config::defaultAllowlist().begin(), Config::defaultAllowlist().end()).size(), 16);
}

struct KeyCase {
    const char* json;
    std::function<QVariant(const Config::Values&)> read;
    QVariant expected;
};

QVariant hour(const Config::Values& v) { return v.analysisHour; }
QVariant timeout(const Config::Values& v) { return v.privacyScanTimeoutMs; }

TEST_F(ConfigTest, EveryKeyAcceptsItsFormAndKeepsTheDefaultOtherwise) {
    const auto strings = [](const QStringList& list) { return QVariant(list); };
    const std::vector<KeyCase> cases{
        {R"({"analysis_hour": 23})", hour, 23},
        {R"({"analysis_hour": 0})", hour, 0},
        {R"({"analysis_hour": 24})", hour, 7},
        {R"({"analysis_hour": -1})", hour, 7},
        {R"({"analysis_hour": 6.9})", hour, 6},
        {R"({"analysis_hour": "7"})", hour, 7},
        {R"({"analysis_hour": "3"})", hour, 7},
        {R"({"analysis_hour": true})", hour, 7},
        {R"({"analysis_hour": 1e30})", hour, 7},
        {R"({"privacy_scan_timeout_ms": 0})", timeout, 1500},
        {R"({"privacy_scan_timeout_ms": -5})", timeout, 1500},
        {R"({"privacy_scan_timeout_ms": 2500.7})", timeout, 2500},
        {R"({"privacy_scan_timeout_ms": 0.5})", timeout, 1500},
        {R"({"privacy_scan_timeout_ms": 1})", timeout, 1},
        {R"({"privacy_scan_timeout_ms": 1.5})", timeout, 1},
        {R"({"privacy_scan_timeout_ms": "2000"})", timeout, 1500},
        {R"({"privacy_scan_timeout_ms": 1e19})", timeout, 1500},
        {R"({"privacy_scan_timeout_ms": 9007199254740993})", timeout, Q_INT64_C(9007199254740993)},
        {R"({"privacy_scan_max_characters": 5000})", [](auto& v) { return QVariant(v.privacyScanMaxCharacters); }, 5000},
        {R"({"update_idle_threshold_seconds": 600})", [](auto& v) { return QVariant(v.updateIdleThresholdSeconds); }, 600.0},
        {R"({"update_idle_threshold_seconds": 12.9})", [](auto& v) { return QVariant(v.updateIdleThresholdSeconds); }, 12.0},
        {R"({"update_idle_threshold_seconds": 0})", [](auto& v) { return QVariant(v.updateIdleThresholdSeconds); }, 300.0},
        {R"({"update_idle_force_after_days": 3})", [](auto& v) { return QVariant(v.updateIdleForceAfterDays); }, 3},
        {R"({"update_idle_force_after_days": -3})", [](auto& v) { return QVariant(v.updateIdleForceAfterDays); }, 7},
        {R"({"native_host_extension_ids": ["abc", 1]})", [&](auto& v) { return strings(v.nativeHostExtensionIDs); }, QStringList()},
        {R"({"native_host_extension_ids": []})", [&](auto& v) { return strings(v.nativeHostExtensionIDs); }, QStringList()},
        {R"({"native_host_extension_ids": ["abc", "def"]})", [&](auto& v) { return strings(v.nativeHostExtensionIDs); },
         QStringList{QStringLiteral("abc"), QStringLiteral("def")}},
        {R"({"native_host_extension_ids": "abc"})", [&](auto& v) { return strings(v.nativeHostExtensionIDs); }, QStringList()},
        {R"({"privacy_scan_provider": "apple_foundation"})", [](auto& v) { return Config::toString(v.privacyScanProvider); }, "apple_foundation"},
        {R"({"privacy_scan_provider": "Apple_foundation"})", [](auto& v) { return Config::toString(v.privacyScanProvider); }, "regex_only"},
        {R"({"privacy_scan_provider": "apple_Foundation"})", [](auto& v) { return Config::toString(v.privacyScanProvider); }, "regex_only"},
        {R"({"ax_diagnostics": true})", [](auto& v) { return QVariant(v.axDiagnosticsEnabled); }, true},
        {R"({"ax_diagnostics": 1})", [](auto& v) { return QVariant(v.axDiagnosticsEnabled); }, false},
        {R"({"chrome_ax_compat": false})", [](auto& v) { return QVariant(v.chromeAXCompatEnabled); }, false},
        {R"({"chrome_ax_compat": "false"})", [](auto& v) { return QVariant(v.chromeAXCompatEnabled); }, true},
        {R"({"chrome_ax_compat_diagnostics": true})", [](auto& v) { return QVariant(v.chromeAXCompatDiagnosticsEnabled); }, true},
        {R"({"privacy_scan_fail_closed": true})", [](auto& v) { return QVariant(v.privacyScanFailClosed); }, true},
        {R"({"privacy_scan_debug_log_text": true})", [](auto& v) { return QVariant(v.privacyScanDebugLogText); }, false},
        {R"({"prompt_widget_enabled": false})", [](auto& v) { return QVariant(v.promptWidgetEnabled); }, false},
        {R"({"update_idle_install": false})", [](auto& v) { return QVariant(v.updateIdleInstallEnabled); }, false},
        {R"({"cohort_api_base_url": ""})", [](auto& v) { return QVariant(v.cohortApiBaseURL.value_or("<none>")); }, "<none>"},
        {R"({"cohort_api_base_url": 5})", [](auto& v) { return QVariant(v.cohortApiBaseURL.value_or("<none>")); }, "<none>"},
        {R"({"cohort_api_base_url": " https://c.example "})", [](auto& v) { return QVariant(v.cohortApiBaseURL.value_or("<none>")); }, " https://c.example "},
        {R"({"share_landing_api_base_url": ""})", [](auto& v) { return QVariant(v.shareLandingApiBaseURL); }, BuildInfo::webBaseURL},
        {R"({"share_landing_api_base_url": "https://s.example"})", [](auto& v) { return QVariant(v.shareLandingApiBaseURL); }, "https://s.example"},
        {R"({"analytics_project_key": ""})", [](auto& v) { return QVariant(*v.analyticsProjectKey); }, BuildInfo::analyticsProjectKey},
        {R"({"analytics_project_key": "key-1"})", [](auto& v) { return QVariant(*v.analyticsProjectKey); }, "key-1"},
        {R"({"analytics_host": "http://127.0.0.1:9"})", [](auto& v) { return QVariant(v.analyticsHost); }, "http://127.0.0.1:9"},
        {R"({"google_oauth_client_id": "abc"})", [](auto& v) { return QVariant(v.googleOAuthClientID); }, "abc"},
        {R"({"desktop_auth_base_url": "https://staging.quorrin.com/api"})", [](auto& v) { return QVariant(v.desktopAuthBaseURL); }, "https://staging.quorrin.com/api"},
        {R"({"desktop_auth_base_url": ""})", [](auto& v) { return QVariant(v.desktopAuthBaseURL); }, BuildInfo::apiBaseURL},
        // One bad key does not spoil the others.
        {R"({"analysis_hour": "x", "prompt_widget_enabled": false})", [](auto& v) { return QVariant(v.promptWidgetEnabled); }, false},
        {R"({"analysis_hour": 5, "prompt_widget_enabled": "no"})", hour, 5},
        {R"({"unknown_key": 1, "analysis_hour": 9})", hour, 9},
    };
    for (const KeyCase& c : cases) {
        writeConfig(c.json);
        const QVariant actual = c.read(Config::fromDisk()->values());
        EXPECT_EQ(actual.toString(), c.expected.toString()) << c.json;
    }
}

// A positive-integer key whose value truncates to 0 or less keeps its default and says so in the log;
// a value of another type is left out silently.
TEST_F(ConfigTest, PositiveIntegerKeysRefuseZeroAndLessWithTheirLogLine) {
    const Config::Values defaults = Config::Values::compiledDefaults();
    const char* const keys[] = {"privacy_scan_timeout_ms", "privacy_scan_max_characters",
                                "update_idle_threshold_seconds", "update_idle_force_after_days"};
    const auto read = [](const Config::Values& v) {
        return std::vector<double>{double(v.privacyScanTimeoutMs), double(v.privacyScanMaxCharacters),
                                   v.updateIdleThresholdSeconds, double(v.updateIdleForceAfterDays)};
    };
    for (const char* key : keys) {
        for (const char* value : {"0.5", "0", "-3", "0.999", "-0.5", "-1e30"}) {
            QFile::remove(Paths::dataDirectory() + QStringLiteral("/velmor.log"));
            writeConfig(QStringLiteral(R"({"%1": %2, "analysis_hour": 9})").arg(key, value).toUtf8());
            const Config::Values v = Config::fromDisk()->values();
            EXPECT_EQ(read(v), read(defaults)) << key << " " << value;
            EXPECT_EQ(v.analysisHour, 9) << "the other keys still apply";
            EXPECT_EQ(logCount(QStringLiteral("config: %1 rejected — not a positive integer; using compiled default")
                                   .arg(key)),
                      1)
                << key << " " << value << "\n" << logText().toStdString();
        }
        QFile::remove(Paths::dataDirectory() + QStringLiteral("/velmor.log"));
        writeConfig(QStringLiteral(R"({"%1": "5"})").arg(key).toUtf8());
        EXPECT_EQ(read(Config::fromDisk()->values()), read(defaults)) << key;
        EXPECT_EQ(logText(), QString()) << key;
    }
}

TEST_F(ConfigTest, IgnoredKeysChangeNothing) {
    writeConfig(R"({"desktop_auth_bypass": true, "desktop_dev_storage": true, "desktop_auth_system_browser": true,
                    "privacy_scan_debug_log_text": true})");
    const Config::Values v = Config::fromDisk()->values();
    const Config::Values d = Config::Values::compiledDefaults();
    EXPECT_EQ(v.desktopAuthBaseURL, d.desktopAuthBaseURL);
    EXPECT_FALSE(v.privacyScanDebugLogText);
    EXPECT_EQ(v.allowlist, d.allowlist);
}

TEST_F(ConfigTest, AnUnusableFileContributesNothing) {
    for (const char* contents : {"{not json", "[1, 2]", "7", "\"text\"", "", "{\"analysis_hour\": 3,}"}) {
        writeConfig(contents);
        EXPECT_EQ(Config::fromDisk()->analysisHour(), 7) << contents;
    }
    EXPECT_EQ(logText(), QString()) << "unusable files are silent";
}

TEST_F(ConfigTest, AuthBaseURLRules) {
    struct Case {
        const char* candidate;
        bool accepted;
        QString logLine;
    };
    const std::vector<Case> cases{
        {"http://api.quorrin.com", false, rejectedScheme},
        {"HTTP://api.quorrin.com", false, rejectedScheme},
        {"ftp://api.quorrin.com", false, rejectedScheme},
        {"https://api.quorrin.com/?debug=1", false, rejectedCredentials},
        {"https://api.quorrin.com/#top", false, rejectedCredentials},
        {"https://user@api.quorrin.com", false, rejectedCredentials},
        {"https://user:secret@api.quorrin.com", false, rejectedCredentials},
        {"https://@api.quorrin.com", false, rejectedCredentials},
        {"http://api.quorrin.com?x=1", false, rejectedCredentials}, // the first failing test decides
        {"https://evil.example", false, rejectedHost},
        {"https://quorrin.com.evil.example", false, rejectedHost},
        {"https://evilquorrin.com", false, rejectedHost},
        {"https://api.quorrin.com.", false, rejectedHost},
        {"not a url", false, rejectedUnparseable},
        {"https://", false, rejectedUnparseable},
        {"https://quorrin.com", true, {}},
        {"https://STAGING.Quorrin.COM/Base", true, {}},
        {"HTTPS://api.quorrin.com:8443/v2", true, {}},
    };
    for (const Case& c : cases) {
        Logger::resetForTesting();
        QFile::remove(Paths::dataDirectory() + QStringLiteral("/velmor.log"));
        const auto result = Config::validatedAuthBaseURL(QString::fromUtf8(c.candidate));
        if (c.accepted) {
            EXPECT_EQ(result, QString::fromUtf8(c.candidate)) << c.candidate;
            EXPECT_FALSE(logText().contains(QStringLiteral("rejected"))) << c.candidate;
        } else {
            EXPECT_FALSE(result.has_value()) << c.candidate;
            EXPECT_EQ(logCount(c.logLine), 1) << c.candidate << "\n" << logText().toStdString();
            EXPECT_EQ(logCount(QStringLiteral("rejected")), 1) << c.candidate;
        }
    }
}

TEST_F(ConfigTest, AnHttpBaseURLInTheFileIsRejectedAtStartUpWithItsLogLine) {
    writeConfig(R"({"desktop_auth_base_url": "http://api.quorrin.com", "analysis_hour": 4})");
    const auto config = Config::fromDisk();
    EXPECT_EQ(config->desktopAuthBaseURL(), QString::fromUtf8(BuildInfo::apiBaseURL));
    EXPECT_EQ(config->analysisHour(), 4);
    EXPECT_EQ(logCount(rejectedScheme), 1);
    config->reloadFromDisk();
    EXPECT_EQ(logCount(rejectedScheme), 2) << "logged once per reload";
}

TEST_F(ConfigTest, GivenValuesAreTakenAsTheyStand) {
    Config::Values values = Config::Values::compiledDefaults();
    values.desktopAuthBaseURL = QStringLiteral("http://127.0.0.1:4567");
    const Config config(values);
    EXPECT_EQ(config.desktopAuthBaseURL(), QStringLiteral("http://127.0.0.1:4567"));
    EXPECT_EQ(logText(), QString());
}

TEST_F(ConfigTest, AllowlistLinesAreTrimmedAndCommentsSkipped) {
    writeAllowlist("\r\n  com.example.one\t\r\n# a comment\r\n   # indented comment\r\n\r\n\r\n");
    EXPECT_EQ(Config::fromDisk()->allowlist(), defaultsPlus({QStringLiteral("com.example.one")}));
}

TEST_F(ConfigTest, AllowlistSplitsAtEveryLineBreak) {
    writeAllowlist(QStringLiteral("a\nb\vc\fd\re\u0085f\u2028g\u2029h\r\n\u00a0i\u3000\ncom.openai.chat\nA\na").toUtf8());
    EXPECT_EQ(Config::fromDisk()->allowlist(),
              defaultsPlus({"a", "b", "c", "d", "e", "f", "g", "h", "i", "A"}));
}

TEST_F(ConfigTest, AllowlistThatIsNotUtf8AddsNothing) {
    writeAllowlist("com.example.one\n\xff\xfe com.example.two\n");
    EXPECT_EQ(Config::fromDisk()->allowlist(), defaultsPlus({}));
}

TEST_F(ConfigTest, ReloadReplacesEveryFileValue) {
    writeAllowlist("com.example.one\ncom.example.two\n");
    writeConfig(R"({"analysis_hour": 3, "prompt_widget_enabled": false})");
    const auto config = Config::fromDisk();
    ASSERT_TRUE(config->allowlist().contains(QStringLiteral("com.example.two")));
    ASSERT_EQ(config->analysisHour(), 3);

    writeAllowlist("com.example.one\n");
    QFile::remove(Paths::dataDirectory() + QStringLiteral("/config.json"));
    config->reloadFromDisk();
    EXPECT_EQ(config->allowlist(), defaultsPlus({QStringLiteral("com.example.one")}));
    EXPECT_EQ(config->analysisHour(), 7);
    EXPECT_TRUE(config->promptWidgetEnabled());
    EXPECT_EQ(config->hostAllowlist().size(), 6);
}

TEST_F(ConfigTest, ReadersDuringReloadSeeWholeSets) {
    const QByteArray first = R"({"analysis_hour": 3, "privacy_scan_timeout_ms": 3000})";
    const QByteArray second = R"({"analysis_hour": 5, "privacy_scan_timeout_ms": 5000})";
    writeConfig(first);
    writeAllowlist("com.example.three\n");
    const auto config = Config::fromDisk();

    std::atomic<bool> done{false};
    std::atomic<int> torn{0};
    std::atomic<long> reads{0};
    std::vector<std::thread> readers;
    for (int i = 0; i < 4; ++i)
        readers.emplace_back([&] {
            while (!done) {
                const Config::Values v = config->values();
                if (v.privacyScanTimeoutMs != v.analysisHour * 1000)
                    ++torn;
                if (v.allowlist.size() != 17 || config->hostAllowlist().size() != 6)
                    ++torn;
                const int h = config->analysisHour();
                if (h != 3 && h != 5)
                    ++torn;
                ++reads;
            }
        });
    for (int i = 0; i < 200; ++i) {
        writeConfig(i % 2 ? first : second);
        config->reloadFromDisk();
    }
    done = true;
    for (auto& t : readers)
        t.join();
    EXPECT_EQ(torn, 0);
    EXPECT_GT(reads, 0);
}

} // namespace
