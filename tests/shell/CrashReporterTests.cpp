#include "shell/CrashReporter.h"

#include "Platform/analytics/testing/RecordingAnalyticsClient.h"
#include "Platform/foundation/Bundle.h"
#include "Platform/foundation/Paths.h"
#include "core/Analytics.h"
#include "core/AnalyticsConsent.h"
#include "core/Config.h"
#include "support/TempRoot.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>

#include <gtest/gtest.h>

namespace {

class CrashReporterTest : public ::testing::Test {
protected:
    QString dumpPath() const { return Paths::dataDirectory() + QStringLiteral("/last-crash.json"); }

    // Runs the probe against this test's folders; it must die, not exit.
    void crash(const char* kind, const char* message) {
        QProcess probe;
        probe.start(QStringLiteral(CRASH_PROBE_PATH), {root.path(), QLatin1String(kind), QLatin1String(message)});
        ASSERT_TRUE(probe.waitForFinished(30'000));
        EXPECT_EQ(probe.exitStatus(), QProcess::CrashExit) << probe.readAllStandardError().toStdString();
    }

    QJsonObject readDump() const {
        QFile file(dumpPath());
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return QJsonDocument::fromJson(file.readAll()).object();
    }

    void writeDump(const QByteArray& bytes) {
        CrashReporter::dumpURL();
        QFile file(dumpPath());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }

    QString logText() const {
        QFile file(Paths::dataDirectory() + QStringLiteral("/velmor.log"));
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }

    TempRoot root;
    std::shared_ptr<RecordingAnalyticsClient> client = std::make_shared<RecordingAnalyticsClient>();
    Config config{Config::Values::compiledDefaults()};
    Analytics analytics{client, config};
};

TEST_F(CrashReporterTest, AnUncaughtExceptionLeavesADump) {
    crash("runtime_error", "disk on fire");
    const QJsonObject dump = readDump();
    EXPECT_EQ(QStringList(dump.keys()),
              (QStringList{"app_version", "build_number", "call_stack", "call_stack_return_addresses", "exception_name",
                           "exception_reason", "os_version", "timestamp_iso"}));
    EXPECT_EQ(dump.value("exception_name").toString(), QStringLiteral("std::runtime_error"));
    EXPECT_EQ(dump.value("exception_reason").toString(), QStringLiteral("disk on fire"));
    EXPECT_EQ(dump.value("app_version"), Bundle::main().infoDictionary.value("CFBundleShortVersionString").toString());
    EXPECT_EQ(dump.value("build_number"), Bundle::main().infoDictionary.value("CFBundleVersion").toString());
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\dZ$"))
                    .match(dump.value("timestamp_iso").toString())
                    .hasMatch());
    const QJsonArray stack = dump.value("call_stack").toArray();
    const QJsonArray addresses = dump.value("call_stack_return_addresses").toArray();
    ASSERT_FALSE(stack.isEmpty());
    EXPECT_EQ(stack.size(), addresses.size());
    for (const QJsonValue& address : addresses) {
        bool ok = false;
        address.toString().toULongLong(&ok);
        EXPECT_TRUE(ok) << address.toString().toStdString();
    }
    EXPECT_FALSE(QFile::exists(dumpPath() + QStringLiteral(".tmp")));
}

TEST_F(CrashReporterTest, AnExceptionWithoutAReasonAndASecondCrashReplacingTheFirst) {
    crash("runtime_error", "first");
    crash("int", "");
    QJsonObject dump = readDump();
    EXPECT_EQ(dump.value("exception_name").toString(), QStringLiteral("int"));
    EXPECT_EQ(dump.value("exception_reason").toString(), QString());
    // The second run forwarded the first dump (to its own analytics) before dying again.
    crash("empty", "");
    dump = readDump();
    EXPECT_EQ(dump.value("exception_name").toString(), QStringLiteral("std::runtime_error"));
    EXPECT_EQ(dump.value("exception_reason").toString(), QString());
}

TEST_F(CrashReporterTest, APriorDumpIsForwardedOnceAndDeleted) {
    analytics.configureIfConsented();
    writeDump(R"({"app_version":"0.0.1-old","build_number":"0","call_stack":["a","b"],)"
              R"("call_stack_return_addresses":["1","2"],"exception_name":"std::logic_error",)"
              R"("exception_reason":"bad","os_version":"Debian","timestamp_iso":"2025-03-14T08:05:07Z"})");
    CrashReporter::installAndFlushPrior(analytics);
    CrashReporter::installAndFlushPrior(analytics);
    analytics.waitUntilIdle();

    const auto captures = client->captures();
    ASSERT_EQ(captures.size(), 1u);
    EXPECT_EQ(captures[0].name, QStringLiteral("app_crashed"));
    const QVariantMap p = captures[0].properties;
    EXPECT_EQ(p.value("exception_name"), "std::logic_error");
    EXPECT_EQ(p.value("exception_reason"), "bad");
    EXPECT_EQ(p.value("call_stack").toStringList(), (QStringList{"a", "b"}));
    EXPECT_EQ(p.value("timestamp_iso"), "2025-03-14T08:05:07Z");
    EXPECT_EQ(p.value("app_version"), Bundle::main().infoDictionary.value("CFBundleShortVersionString"))
        << "the running build's version replaces the crashed one's";
    EXPECT_FALSE(QFile::exists(dumpPath()));
    EXPECT_EQ(logText().count(QStringLiteral("crash-reporter: forwarding")), 1);
}

TEST_F(CrashReporterTest, AnUnreadableDumpIsDiscarded) {
    analytics.configureIfConsented();
    for (const char* contents : {"[1, 2]", "{\"app_version\": \"1.0\"", "", "\"text\"", "\xff\xfe"}) {
        writeDump(contents);
        CrashReporter::installAndFlushPrior(analytics);
        EXPECT_FALSE(QFile::exists(dumpPath())) << contents;
    }
    analytics.waitUntilIdle();
    EXPECT_TRUE(client->captures().empty());
    EXPECT_EQ(logText().count(QStringLiteral("crash-reporter: prior dump unreadable; discarding")), 5);
}

TEST_F(CrashReporterTest, NoDumpMeansNothingAtAll) {
    analytics.configureIfConsented();
    CrashReporter::installAndFlushPrior(analytics);
    analytics.waitUntilIdle();
    EXPECT_TRUE(client->captures().empty());
    EXPECT_FALSE(logText().contains(QStringLiteral("crash-reporter")));
}

TEST_F(CrashReporterTest, WithoutConsentTheDumpIsDeletedAndNothingSent) {
    AnalyticsConsent::setGranted(false);
    analytics.configureIfConsented();
    writeDump(R"({"exception_name":"std::logic_error"})");
    CrashReporter::installAndFlushPrior(analytics);
    analytics.waitUntilIdle();
    EXPECT_TRUE(client->captures().empty());
    EXPECT_FALSE(QFile::exists(dumpPath()));
}

} // namespace
