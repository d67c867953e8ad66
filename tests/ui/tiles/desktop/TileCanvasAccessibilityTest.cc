#include "support/AtspiReader.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QProcess>
#include <gtest/gtest.h>

// The tile canvas as a screen reader sees it: read over the desktop's accessibility bus from
// another process, under the session's X server.

namespace {

TEST(TileCanvasAccessibility, OnePanelNamedByItsTileCountThenEmpty) {
    if (const auto missing = missingTestDesktop())
        GTEST_SKIP() << missing->toStdString();
    AtspiReader atspi;
    ASSERT_TRUE(atspi.isConnected()) << atspi.error().toStdString();

    QProcess probe;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), testDisplay());
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    env.insert(QStringLiteral("ASAN_OPTIONS"), QStringLiteral("detect_leaks=0"));
    env.insert(QStringLiteral("QT_LINUX_ACCESSIBILITY_ALWAYS_ON"), QStringLiteral("1"));
    probe.setProcessEnvironment(env);
    probe.setProcessChannelMode(QProcess::SeparateChannels);
    probe.start(QStringLiteral(TILE_CANVAS_PROBE_PATH), {});
    ASSERT_TRUE(probe.waitForStarted(5000));
    ASSERT_TRUE(probe.waitForReadyRead(15000)) << probe.readAllStandardError().toStdString();
    ASSERT_EQ(probe.readLine().trimmed(), QByteArray("ready"));

    const auto app = atspi.application(probe.processId());
    ASSERT_TRUE(app) << "the probe never appeared on the accessibility bus";
    // Three tiles, two of them rewrites: every tile counts.
    const auto canvas = atspi.find(*app, QStringLiteral("Today's prompt mosaic, 3 prompts captured"));
    ASSERT_TRUE(canvas);
    EXPECT_EQ(atspi.roleName(*canvas), QStringLiteral("panel"));

    probe.write("clear\n");
    ASSERT_TRUE(probe.waitForReadyRead(5000));
    EXPECT_EQ(probe.readLine().trimmed(), QByteArray("cleared"));
    // The same object, asked again, answers with the empty summary.
    QDeadlineTimer deadline(3000);
    while (atspi.name(*canvas) != QStringLiteral("Today's prompt mosaic, empty") && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_EQ(atspi.name(*canvas), QStringLiteral("Today's prompt mosaic, empty"));

    probe.closeWriteChannel();
    if (!probe.waitForFinished(5000)) {
        probe.kill();
        probe.waitForFinished(2000);
    }
}

} // namespace
