#include "support/AtspiReader.h"
#include "support/RequiredPrograms.h"
#include "support/ScreenGallery.h"

#include <QDeadlineTimer>
#include <QProcess>
#include <QThread>
#include <gtest/gtest.h>

#include <algorithm>

// The check of pictures of the screen, on a program of its own: the texts it shows found over the
// accessibility bus, its open menu's too, and judged on the screen's own pixels.

namespace {

QString readLine(QProcess& probe, int timeoutMs) {
    QDeadlineTimer deadline(timeoutMs);
    while (!probe.canReadLine() && !deadline.hasExpired())
        probe.waitForReadyRead(100);
    return QString::fromUtf8(probe.readLine()).trimmed();
}

TEST(ScreenCheckDesktop, FindsTheTextsOfTheWindowAndItsMenuAndJudgesThemOnTheScreen) {
    if (const auto missing = missingTestDesktop())
        GTEST_SKIP() << missing->toStdString();
    REQUIRE_PROGRAMS(QStringLiteral("import"));
    AtspiReader atspi;
    ASSERT_TRUE(atspi.isConnected()) << atspi.error().toStdString();

    QProcess probe;
    probe.setProcessEnvironment(testDesktopEnvironment());
    probe.start(QStringLiteral(SCREEN_CHECK_PROBE_PATH), {});
    ASSERT_TRUE(probe.waitForStarted(5000));
    ASSERT_EQ(readLine(probe, 15000), QStringLiteral("ready")) << probe.readAllStandardError().toStdString();
    const auto app = atspi.application(probe.processId());
    ASSERT_TRUE(app) << "the probe never appeared on the accessibility bus";
    const auto window = atspi.find(*app, QStringLiteral("Screen check probe"), 10000, 1);
    ASSERT_TRUE(window);
    // A menu is no child of its application on the bus: it is found as it shows.
    atspi.watchShowing();
    QThread::msleep(300); // the probe hears of the listener
    probe.write("menu\n");
    ASSERT_EQ(readLine(probe, 10000), QStringLiteral("menu"));

    const QImage screen = testScreen();
    ASSERT_FALSE(screen.isNull());
    const std::vector<PaintedText> texts = screenTexts(atspi, *app, screen.rect());
    QStringList found;
    for (const PaintedText& t : texts)
        found << t.text;
    for (const char* text : {"Readable on white", "Hardly there", "Sticking out of the box", "In sight",
                             "Share", "Copy Image", "Save Image\u2026"})
        EXPECT_TRUE(found.contains(QString::fromUtf8(text)))
            << text << " not among " << found.join(", ").toStdString();
    EXPECT_FALSE(found.contains(QStringLiteral("Scrolled away below"))) << "out of sight";

    const GalleryCheckResult result =
        inspectGalleryTexts(texts, screen, QStringLiteral("checks"), QStringLiteral("screen"));
    ASSERT_EQ(result.failures.size(), 2) << result.failures.join('\n').toStdString();
    EXPECT_TRUE(result.failures[0].contains(QStringLiteral("\"Hardly there\" is 1.4:1")) ||
                result.failures[1].contains(QStringLiteral("\"Hardly there\" is 1.4:1")))
        << result.failures.join('\n').toStdString();
    EXPECT_TRUE(result.failures.filter(QStringLiteral("\"Sticking out of the box\" is cut: needs")).size() ==
                1)
        << result.failures.join('\n').toStdString();

    probe.closeWriteChannel();
    if (!probe.waitForFinished(5000)) {
        probe.kill();
        probe.waitForFinished(2000);
    }
}

} // namespace
