#include "support/AtspiReader.h"

#include <QCoreApplication>
#include <QDBusVariant>
#include <QDeadlineTimer>
#include <QProcess>
#include <gtest/gtest.h>

#include <limits>

// The lab's mix dividers as a screen reader sees and drives them, over the test desktop's
// accessibility bus from another process: a slider with its name and both shares as description, a
// value that moves the divider, increment, and values no divider can take.

namespace {

QByteArray nextLine(QProcess& program, int timeoutMs) {
    QDeadlineTimer deadline(timeoutMs);
    while (!program.canReadLine() && !deadline.hasExpired())
        program.waitForReadyRead(int(std::max<qint64>(1, deadline.remainingTime())));
    return program.readLine().trimmed();
}

// Waits until `read` gives `expected` (the program answers on its own event loop).
QString settled(const std::function<QString()>& read, const QString& expected) {
    QDeadlineTimer deadline(3000);
    QString value = read();
    while (value != expected && !deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        value = read();
    }
    return value;
}

TEST(LabMixAccessibility, ADividerReadsBothSharesAndTakesOnlyValuesItCanHold) {
    if (const auto missing = missingTestDesktop())
        GTEST_SKIP() << missing->toStdString();
    AtspiReader atspi;
    ASSERT_TRUE(atspi.isConnected()) << atspi.error().toStdString();

    QProcess lab;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), testDisplay());
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    env.insert(QStringLiteral("ASAN_OPTIONS"), QStringLiteral("detect_leaks=0"));
    env.insert(QStringLiteral("QT_LINUX_ACCESSIBILITY_ALWAYS_ON"), QStringLiteral("1"));
    lab.setProcessEnvironment(env);
    lab.setProcessChannelMode(QProcess::SeparateChannels);
    lab.start(QStringLiteral(LAB_GALLERY_PATH), {});
    ASSERT_TRUE(lab.waitForStarted(5000));
    ASSERT_EQ(nextLine(lab, 15000), QByteArray("ready")) << lab.readAllStandardError().toStdString();

    const auto app = atspi.application(lab.processId());
    ASSERT_TRUE(app) << "the lab never appeared on the accessibility bus";
    const auto divider = atspi.find(*app, QStringLiteral("Information and Task divider"));
    ASSERT_TRUE(divider);
    EXPECT_EQ(atspi.roleName(*divider), QStringLiteral("slider"));
    const QString accessible = QStringLiteral("org.a11y.atspi.Accessible");
    const QString valueIface = QStringLiteral("org.a11y.atspi.Value");
    const auto description = [&] { return atspi.property(*divider, accessible, "Description").toString(); };
    EXPECT_EQ(description(), QStringLiteral("Information 25%, Task 25%"));
    EXPECT_EQ(atspi.property(*divider, valueIface, "CurrentValue").toDouble(), 25.0);
    const auto showMe = atspi.find(*app, QStringLiteral("Show me"));
    ASSERT_TRUE(showMe);
    EXPECT_EQ(atspi.roleName(*showMe), QStringLiteral("push button"));

    const auto setValue = [&](double v) {
        const QDBusMessage reply =
            atspi.call(*divider, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Set"),
                       {valueIface, QStringLiteral("CurrentValue"), QVariant::fromValue(QDBusVariant(v))});
        return reply.type() != QDBusMessage::ErrorMessage;
    };

    // 40 moves the divider: the legend and the description follow.
    ASSERT_TRUE(setValue(40));
    EXPECT_EQ(settled(description, "Information 40%, Task 10%"), QStringLiteral("Information 40%, Task 10%"));
    EXPECT_TRUE(atspi.find(*app, QStringLiteral("40%"), 3000)) << "the legend shows 40%";
    ASSERT_TRUE(atspi.doAction(*divider, QStringLiteral("increase")));
    EXPECT_EQ(settled(description, "Information 41%, Task 9%"), QStringLiteral("Information 41%, Task 9%"));

    // No number to take: nothing changes.
    setValue(std::numeric_limits<double>::quiet_NaN());
    setValue(std::numeric_limits<double>::infinity());
    QCoreApplication::processEvents(QEventLoop::AllEvents, 200);
    EXPECT_EQ(description(), QStringLiteral("Information 41%, Task 9%"));
    // Far past the end acts as 100: the divider stops on its neighbour.
    setValue(1e300);
    EXPECT_EQ(settled(description, "Information 50%, Task 0%"), QStringLiteral("Information 50%, Task 0%"));

    // And the program lives on.
    EXPECT_EQ(lab.state(), QProcess::Running);
    EXPECT_EQ(atspi.property(*divider, valueIface, "CurrentValue").toDouble(), 50.0);

    lab.closeWriteChannel();
    if (!lab.waitForFinished(5000)) {
        lab.kill();
        lab.waitForFinished(2000);
    }
    EXPECT_EQ(lab.exitStatus(), QProcess::NormalExit);
}

} // namespace
