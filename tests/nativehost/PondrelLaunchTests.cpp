#include "HostProcess.h"
#include "support/PrivateSessionBus.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

namespace {

// Pondrel itself, started as a user would, with its own home, configuration folder and session bus.
class PondrelLaunch : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(bus_.isRunning());
        ASSERT_TRUE(QDir().mkpath(home() + "/.velmor-coach"));
        ASSERT_TRUE(QDir().mkpath(config() + "/chromium"));
    }
    void TearDown() override {
        if (pondrel_.state() != QProcess::NotRunning) {
            pondrel_.kill();
            pondrel_.waitForFinished(5000);
        }
    }

    QString home() const { return dir_.path() + "/home"; }
    QString config() const { return dir_.path() + "/config"; }
    QString logText() const {
        QFile file(home() + "/.velmor-coach/velmor.log");
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }

    void start(const QString& locale) {
        QProcessEnvironment env = bus_.environment();
        env.insert("HOME", home());
        env.insert("XDG_CONFIG_HOME", config());
        env.insert("LANG", locale);
        env.insert("LC_ALL", locale);
        env.insert("QT_QPA_PLATFORM", "offscreen");
        pondrel_.setProcessEnvironment(env);
        pondrel_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        pondrel_.start(builtProgram("VelmorApp/Pondrel"), {});
        ASSERT_TRUE(pondrel_.waitForStarted(10000));
    }

    std::optional<bool> hostSaysRunning() const {
        QString problem;
        const auto reply = singleReplyFrame(
            runHost(frame("{\"type\":\"desktopStatus\"}"), bus_.environment()).standardOutput, &problem);
        if (!reply || !reply->value("running").isBool())
            return std::nullopt;
        return reply->value("running").toBool();
    }

    template <typename Condition> bool eventually(Condition condition) const {
        QDeadlineTimer deadline(30000);
        while (!deadline.hasExpired()) {
            if (condition())
                return true;
            QThread::msleep(50);
        }
        return condition();
    }

    QTemporaryDir dir_;
    PrivateSessionBus bus_;
    QProcess pondrel_;
};

TEST_F(PondrelLaunch, WhileItRunsTheHostSaysSoAndItsManifestPointsAtTheHost) {
    EXPECT_EQ(hostSaysRunning(), false);
    start("en_US.UTF-8");
    EXPECT_TRUE(eventually([&] { return hostSaysRunning() == true; }));

    const QString manifest = config() + "/chromium/NativeMessagingHosts/com.quorrin.pondrel.json";
    ASSERT_TRUE(eventually([&] { return logText().contains("native host: wrote 1 manifest(s): chromium"); }))
        << logText().toStdString();
    QFile file(manifest);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QJsonObject object = QJsonDocument::fromJson(file.readAll()).object();
    EXPECT_EQ(object.value("path").toString(), QFileInfo(hostProgram()).absoluteFilePath());
    EXPECT_EQ(object.value("name").toString(), "com.quorrin.pondrel");

    pondrel_.terminate();
    ASSERT_TRUE(pondrel_.waitForFinished(10000));
    EXPECT_EQ(pondrel_.exitCode(), 0);
    EXPECT_EQ(hostSaysRunning(), false);
}

TEST_F(PondrelLaunch, InABlockedRegionItNeitherClaimsItsNameNorWritesManifests) {
    start("de_DE.UTF-8");
    ASSERT_TRUE(eventually([&] {
        return logText().contains("region-gate: blocked region=DE; presenting modal");
    })) << logText().toStdString();
    EXPECT_EQ(hostSaysRunning(), false);
    EXPECT_FALSE(QFileInfo::exists(config() + "/chromium/NativeMessagingHosts"));
    EXPECT_FALSE(logText().contains("native host:"));
}

} // namespace
