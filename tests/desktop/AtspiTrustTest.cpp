// Trust without an accessibility bus: a child test process on a session bus of its own.
#include "Platform/accessibility/AtspiAccessibility.h"
#include "support/PrivateSessionBus.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <gtest/gtest.h>

namespace {

TEST(AtspiTrustTest, WithoutAnAccessibilityBusNothingIsTrustedAndReadsFailAtOnce) {
    if (qEnvironmentVariableIsSet("PONDREL_TRUST_CHILD")) {
        AtspiAccessibility ax;
        EXPECT_FALSE(ax.isProcessTrusted());
        EXPECT_FALSE(ax.isProcessTrusted(true)) << "asking cannot enable a bus that is not there";
        QElapsedTimer timer;
        timer.start();
        const AXElement app = ax.application(1);
        EXPECT_EQ(ax.copyAttributeValue(app, QStringLiteral("AXRole")).error, AXError::apiDisabled);
        EXPECT_EQ(ax.setAttributeValue(app, QStringLiteral("AXValue"), AXValue(QStringLiteral("x"))), AXError::apiDisabled);
        EXPECT_EQ(ax.createObserver(1, [](const AXElement&, const QString&) {}).error, AXError::apiDisabled);
        EXPECT_LT(timer.elapsed(), 100);
        return;
    }
    PrivateSessionBus bus;
    ASSERT_TRUE(bus.isRunning());
    QProcessEnvironment env = bus.environment();
    env.insert(QStringLiteral("PONDREL_TRUST_CHILD"), QStringLiteral("1"));
    env.remove(QStringLiteral("DISPLAY")); // libatspi would find the desktop's bus through the X server
    env.remove(QStringLiteral("AT_SPI_BUS_ADDRESS"));
    QProcess child;
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=AtspiTrustTest.*")});
    ASSERT_TRUE(child.waitForFinished(30000));
    EXPECT_EQ(child.exitCode(), 0) << child.readAll().toStdString();
}

} // namespace
