// A fresh Pondrel on the test desktop opens its onboarding window and the window comes up visible.
#include "DesktopSupport.h"

#include "support/PondrelProcess.h"
#include "support/PrivateSessionBus.h"
#include "support/RequiredPrograms.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

TEST(OnboardingLaunch, AFreshStartPresentsTheOnboardingWindow) {
    REQUIRE_PROGRAMS(QStringLiteral("dbus-daemon"));
    PrivateSessionBus bus;
    ASSERT_TRUE(bus.isRunning());
    const bool onDisplay = desktop::enterTestDisplay();
    QTemporaryDir root;
    for (const char* folder : {"home", "config", "data"})
        QDir().mkpath(root.filePath(folder));
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("DBUS_SESSION_BUS_ADDRESS", bus.address());
    env.insert("HOME", root.filePath("home"));
    env.insert("XDG_CONFIG_HOME", root.filePath("config"));
    env.insert("XDG_DATA_HOME", root.filePath("data"));
    env.insert("QT_QPA_PLATFORM", onDisplay ? "xcb" : "offscreen");

    QProcess pondrel;
    pondrel.setProcessEnvironment(env);
    pondrel.setStandardOutputFile(QProcess::nullDevice());
    pondrel.setStandardErrorFile(QProcess::nullDevice());
    pondrel.start(pondrelProgram(), {});
    ASSERT_TRUE(pondrel.waitForStarted());
    const QString logPath = root.filePath("home/.velmor-coach/velmor.log");
    const auto log = [&] {
        QFile file(logPath);
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    };
    const bool presented = desktop::waitUntil([&] { return log().contains("onboarding window visible="); },
                                              std::chrono::seconds(45));
    pondrel.kill();
    pondrel.waitForFinished();
    ASSERT_TRUE(presented) << log().toStdString();
    EXPECT_TRUE(log().contains("onboarding: presenting window (fresh_install)")) << log().toStdString();
    EXPECT_TRUE(log().contains("onboarding window visible=true")) << log().toStdString();
    EXPECT_TRUE(log().contains("onboarding_screen_reached 2")) << log().toStdString();
}

} // namespace
