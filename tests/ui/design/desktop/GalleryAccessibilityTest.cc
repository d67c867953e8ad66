#include "support/AtspiReader.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QProcess>
#include <gtest/gtest.h>

// The gallery program's controls as a screen reader sees them: read over the desktop's accessibility
// bus (AT-SPI's D-Bus protocol) from another process, under the session's X server.

namespace {

TEST(GalleryAccessibility, RolesValuesAndAPressThatTogglesTheSwitch) {
    if (const auto missing = missingTestDesktop())
        GTEST_SKIP() << missing->toStdString();
    AtspiReader atspi;
    ASSERT_TRUE(atspi.isConnected()) << atspi.error().toStdString();

    QProcess gallery;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), testDisplay());
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    env.insert(QStringLiteral("ASAN_OPTIONS"), QStringLiteral("detect_leaks=0"));
    env.insert(QStringLiteral("QT_LINUX_ACCESSIBILITY_ALWAYS_ON"), QStringLiteral("1"));
    gallery.setProcessEnvironment(env);
    gallery.setProcessChannelMode(QProcess::SeparateChannels);
    gallery.start(QStringLiteral(DESIGN_GALLERY_PATH), {});
    ASSERT_TRUE(gallery.waitForStarted(5000));
    ASSERT_TRUE(gallery.waitForReadyRead(15000)) << gallery.readAllStandardError().toStdString();
    ASSERT_EQ(gallery.readLine().trimmed(), QByteArray("ready"));

    const auto app = atspi.application(gallery.processId());
    ASSERT_TRUE(app) << "the gallery never appeared on the accessibility bus";
    const auto toggle = atspi.find(*app, QStringLiteral("Show the glyph"));
    const auto dropdown = atspi.find(*app, QStringLiteral("Recap cadence"));
    ASSERT_TRUE(toggle && dropdown);
    EXPECT_EQ(atspi.roleName(*toggle), QStringLiteral("check box"));
    EXPECT_EQ(atspi.roleName(*dropdown), QStringLiteral("combo box"));
    const QString valueIface = QStringLiteral("org.a11y.atspi.Value");
    EXPECT_DOUBLE_EQ(atspi.property(*toggle, valueIface, QStringLiteral("CurrentValue")).toDouble(), 0.0);

    // A styled label reads as static text named by its text.
    const auto label = atspi.find(*app, QStringLiteral("Three prompts today <b>so far</b>"));
    ASSERT_TRUE(label);
    EXPECT_EQ(atspi.roleName(*label), QStringLiteral("label"));

    // Press, by the action's name, as a screen reader's user would.
    ASSERT_TRUE(atspi.doAction(*toggle, QStringLiteral("press")));
    ASSERT_TRUE(gallery.waitForReadyRead(5000));
    EXPECT_EQ(gallery.readLine().trimmed(), QByteArray("switch 1"));
    QDeadlineTimer deadline(3000);
    while (atspi.property(*toggle, valueIface, QStringLiteral("CurrentValue")).toDouble() != 1.0 &&
           !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_DOUBLE_EQ(atspi.property(*toggle, valueIface, QStringLiteral("CurrentValue")).toDouble(), 1.0);

    gallery.closeWriteChannel();
    if (!gallery.waitForFinished(5000)) {
        gallery.kill();
        gallery.waitForFinished(2000);
    }
}

} // namespace
