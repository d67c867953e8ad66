#include "Platform/analytics/FatalSignalRecorder.h"
#include "Platform/analytics/HttpAnalyticsClient.h"
#include "Platform/http/testing/ScriptedHttpTransport.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <csignal>
#include <mutex>
#include <thread>

namespace {

// The death test's child runs this test again from the start: it must find the same folder.
QString sharedRecordFolder() {
    static QTemporaryDir dir;
    if (!qEnvironmentVariableIsSet("PONDREL_SIGNAL_TEST_DIR"))
        qputenv("PONDREL_SIGNAL_TEST_DIR", dir.path().toUtf8());
    return qEnvironmentVariable("PONDREL_SIGNAL_TEST_DIR");
}

} // namespace

TEST(FatalSignalRecorderDeathTest, AFatalSignalLeavesItsNameForTheNextLaunch) {
    for (const auto& [signal, name] : {std::pair{SIGSEGV, "SIGSEGV"}, std::pair{SIGABRT, "SIGABRT"},
                                       std::pair{SIGFPE, "SIGFPE"}}) {
        const QString record = sharedRecordFolder() + "/" + name + "/analytics-crash.record";
        QFile::remove(record);
        EXPECT_DEATH(
            {
                FatalSignalRecorder::install(record);
                std::raise(signal);
            },
            "");
        EXPECT_EQ(FatalSignalRecorder::takeRecord(record), QString(name));
        EXPECT_FALSE(QFile::exists(record)) << "a record is reported once";
        EXPECT_EQ(FatalSignalRecorder::takeRecord(record), std::nullopt);
    }
}

TEST(FatalSignalRecorder, ForeignRecordsAreDropped) {
    QTemporaryDir dir;
    const QString record = dir.path() + "/analytics-crash.record";
    QFile file(record);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("rm -rf /");
    file.close();
    EXPECT_EQ(FatalSignalRecorder::takeRecord(record), std::nullopt);
    EXPECT_FALSE(QFile::exists(record));
}

TEST(HttpAnalyticsClientCrashCapture, ARecordedCrashIsSentAsAnExceptionEvent) {
    QTemporaryDir dir;
    const QString record = dir.path() + "/analytics-crash.record";
    QFile file(record);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("SIGBUS");
    file.close();

    std::mutex mutex;
    std::vector<QByteArray> bodies;
    auto transport = std::make_shared<ScriptedHttpTransport>([&](const HttpRequest& request) {
        std::lock_guard lock(mutex);
        bodies.push_back(request.body);
        HttpResponse response;
        response.status = 200;
        return response;
    });
    {
        HttpAnalyticsClient client(transport);
        AnalyticsClientConfiguration configuration;
        configuration.projectKey = "key";
        configuration.host = "https://insights.example/";
        configuration.crashRecordPath = record;
        configuration.captureErrors = false; // a client told not to capture reports nothing
        client.setup(configuration);
        EXPECT_EQ(client.queuedCount(), 0u);
        EXPECT_TRUE(QFile::exists(record));
    }
    HttpAnalyticsClient client(transport);
    AnalyticsClientConfiguration configuration;
    configuration.projectKey = "key";
    configuration.host = "https://insights.example/";
    configuration.crashRecordPath = record;
    client.setup(configuration);
    EXPECT_FALSE(QFile::exists(record));
    ASSERT_EQ(client.queuedCount(), 1u);
    client.flush();
    for (int i = 0; i < 400 && client.queuedCount() > 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    std::lock_guard lock(mutex);
    ASSERT_EQ(bodies.size(), 1u);
    const QJsonObject event = QJsonDocument::fromJson(bodies[0]).object()["batch"].toArray()[0].toObject();
    EXPECT_EQ(event["event"].toString(), "$exception");
    EXPECT_EQ(event["properties"].toObject()["$exception_type"].toString(), "SIGBUS");
}
