#include "Platform/foundation/Bundle.h"
#include "Platform/foundation/UserDefaults.h"
#include "Platform/updater/testing/ScriptedUpdateController.h"
#include "core/Config.h"
#include "core/Logger.h"
#include "core/ScoringActivity.h"
#include "shell/Updater.h"
#include "support/TempRoot.h"

#include <QCoreApplication>
#include <QFile>
#include <gtest/gtest.h>

namespace {

QString logText() {
    QFile file(Logger::fileURL());
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

class UpdaterTest : public ::testing::Test {
protected:
    std::unique_ptr<Updater> make(bool idleInstall, bool notificationsAvailable) {
        Config::Values values = Config::Values::compiledDefaults();
        values.updateIdleInstallEnabled = idleInstall;
        config = std::make_unique<Config>(values);
        Updater::Dependencies d;
        d.controller = controller;
        d.config = config.get();
        d.defaults = &defaults;
        d.bundle = &bundle;
        d.notificationAvailability = [notificationsAvailable](std::function<void(bool)> answer) {
            answer(notificationsAvailable);
        };
        d.post = [this](const Updater::Notification& n, std::function<void(std::optional<QString>)> done) {
            posted.push_back(n);
            done(std::nullopt);
        };
        d.idleSignals = [] { return UpdateIdleInstaller::Signals{}; };
        auto updater = std::make_unique<Updater>(d);
        QCoreApplication::processEvents(); // the availability answer arrives on the main thread
        return updater;
    }

    TempRoot root;
    UserDefaults defaults;
    Bundle bundle = Bundle::main();
    std::unique_ptr<Config> config;
    std::shared_ptr<ScriptedUpdateController> controller = std::make_shared<ScriptedUpdateController>();
    std::vector<Updater::Notification> posted;
};

UpdateItem item() {
    UpdateItem i;
    i.version = "2";
    i.displayVersion = "1.1.0";
    return i;
}

} // namespace

TEST_F(UpdaterTest, TheStagingAnswerFollowsIdleInstallAndNotifications) {
    struct Row {
        bool idle;
        bool notifications;
        bool answer;
        bool handlerKept;
        bool watching;
        bool notified;
    };
    const std::vector<Row> rows{{true, true, true, true, true, true},
                                {true, false, true, true, true, false},
                                {false, true, true, true, false, true},
                                {false, false, false, false, false, false}};
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << "idle=" << row.idle << " notifications=" << row.notifications);
        posted.clear();
        auto updater = make(row.idle, row.notifications);
        EXPECT_EQ(updater->canPresentRestartNudge(), row.notifications);
        int installs = 0;
        EXPECT_EQ(updater->willInstallUpdateOnQuit(item(), [&] { ++installs; }), row.answer);
        EXPECT_EQ(static_cast<bool>(updater->stagedInstallHandler), row.handlerKept);
        EXPECT_EQ(updater->idleInstaller().isWatching(), row.watching);
        ASSERT_EQ(posted.size(), row.notified ? 1u : 0u);
        if (row.notified) {
            EXPECT_EQ(posted.front().identifier, "pondrel.updateready.1.1.0");
            EXPECT_EQ(posted.front().title, "Pondrel 1.1.0 is ready.");
            EXPECT_EQ(posted.front().userInfo.value("action").toString(), "install_update");
            EXPECT_EQ(posted.front().userInfo.value("notif_kind").toString(), "update_ready");
        }
        EXPECT_EQ(defaults.stringForKey(UpdateIdleInstaller::stagedVersionKey), "2");
    }
}

TEST_F(UpdaterTest, DelegateAnswersLogAndClear) {
    auto updater = make(true, true);
    EXPECT_EQ(controller->starts, 1);
    EXPECT_TRUE(updater->allowedChannels().isEmpty());
    defaults.set(Updater::betaChannelKey, true);
    EXPECT_EQ(updater->allowedChannels(), QSet<QString>{"beta"});

    updater->willInstallUpdateOnQuit(item(), [] {});
    ASSERT_TRUE(ScoringActivity::reserveInstallIfIdle());
    updater->didAbort("the archive's signature does not verify");
    EXPECT_FALSE(updater->stagedInstallHandler);
    EXPECT_FALSE(updater->idleInstaller().isWatching());
    EXPECT_EQ(ScoringActivity::installReservedUntil(), 0); // released at once
    EXPECT_TRUE(defaults.contains(UpdateIdleInstaller::stagedVersionKey)); // an abort keeps the staging

    updater->didNotFindUpdate();
    EXPECT_FALSE(defaults.contains(UpdateIdleInstaller::stagedVersionKey));
    const QString log = logText();
    EXPECT_TRUE(log.contains("Updater: aborted with error: the archive's signature does not verify"));
    EXPECT_TRUE(log.contains("Updater: no update available (current=v1.0.0 (1))"));
    EXPECT_TRUE(log.contains("Updater: 1.1.0 staged for install on quit"));
}

TEST_F(UpdaterTest, TheIdleInstallerCallsTheStagedHandlerOrReleasesTheReservation) {
    auto updater = make(true, false);
    int installs = 0;
    updater->willInstallUpdateOnQuit(item(), [&] { ++installs; });
    updater->idleInstaller().install("idle");
    EXPECT_EQ(installs, 1);
    updater->clearInstallHandler();
    ASSERT_TRUE(ScoringActivity::reserveInstallIfIdle());
    updater->idleInstaller().install("idle");
    EXPECT_EQ(installs, 1);
    EXPECT_EQ(ScoringActivity::installReservedUntil(), 0);
    EXPECT_TRUE(logText().contains("Updater: idle install fired (idle) but no staged handler"));
}

TEST(UpdaterVersionTest, MissingPartsReadAsAQuestionMark) {
    Bundle bundle = Bundle::main();
    EXPECT_EQ(Updater::currentVersionDisplay(bundle), "v1.0.0 (1)");
    bundle.infoDictionary.remove("CFBundleVersion");
    EXPECT_EQ(Updater::currentVersionDisplay(bundle), "v1.0.0 (?)");
}
