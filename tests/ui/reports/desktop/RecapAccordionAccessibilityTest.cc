#include "support/AtspiReader.h"

#include <QDeadlineTimer>
#include <QProcess>
#include <gtest/gtest.h>

// The recap lens accordion as a screen reader sees and drives it, over the test desktop's
// accessibility bus from another process: each header a button named by its lens, prompts and share,
// whose press action opens and closes it, the card below moving with it.

namespace {

QString nextLine(QProcess& program, int timeoutMs) {
    QDeadlineTimer deadline(timeoutMs);
    while (!program.canReadLine() && !deadline.hasExpired() && program.state() == QProcess::Running)
        program.waitForReadyRead(int(std::max<qint64>(1, deadline.remainingTime())));
    return QString::fromUtf8(program.readLine()).trimmed();
}

struct Toggled {
    QString lens;
    bool expanded = false;
    int height = 0;
    int cardY = 0;
};

std::optional<Toggled> nextToggle(QProcess& program) {
    const QStringList words = nextLine(program, 5000).split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (words.size() != 5 || words[0] != QLatin1String("expanded"))
        return std::nullopt;
    return Toggled{words[1], words[2] == QLatin1String("1"), words[3].toInt(), words[4].toInt()};
}

TEST(RecapAccordionAccessibility, EachHeaderIsANamedButtonWhosePressTogglesIt) {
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
    probe.start(QStringLiteral(RECAP_ACCORDION_PROBE_PATH), {});
    ASSERT_TRUE(probe.waitForStarted(5000));
    ASSERT_EQ(nextLine(probe, 15000), QStringLiteral("ready")) << probe.readAllStandardError().toStdString();

    const auto app = atspi.application(probe.processId());
    ASSERT_TRUE(app) << "the probe never appeared on the accessibility bus";
    const QString openName = QStringLiteral("Task management, 3 prompts, 42 percent — tap to expand");
    const QString closedName = QStringLiteral("Information seeking, 2 prompts, 28 percent — tap to expand");
    const auto open = atspi.find(*app, openName);
    const auto closed = atspi.find(*app, closedName);
    ASSERT_TRUE(open) << "no header named " << openName.toStdString();
    ASSERT_TRUE(closed) << "no header named " << closedName.toStdString();
    for (const auto& header : {*open, *closed})
        EXPECT_EQ(atspi.roleName(header), QStringLiteral("push button"));

    // Pressing the open one closes it to its header; the card below comes up by the body's height.
    ASSERT_TRUE(atspi.doAction(*open, QStringLiteral("Press")));
    const auto first = nextToggle(probe);
    ASSERT_TRUE(first) << "pressing the open header changed nothing";
    EXPECT_EQ(first->lens, QStringLiteral("task"));
    EXPECT_FALSE(first->expanded);
    EXPECT_EQ(first->height, 52);

    // Pressing the closed one opens it; the card goes down.
    ASSERT_TRUE(atspi.doAction(*closed, QStringLiteral("Press")));
    const auto second = nextToggle(probe);
    ASSERT_TRUE(second) << "pressing the closed header changed nothing";
    EXPECT_EQ(second->lens, QStringLiteral("information"));
    EXPECT_TRUE(second->expanded);
    EXPECT_GT(second->height, 52 + 40);
    EXPECT_EQ(second->cardY, first->cardY + second->height - 52);

    // And back: the same press closes it again, the card where it was.
    ASSERT_TRUE(atspi.doAction(*closed, QStringLiteral("Press")));
    const auto third = nextToggle(probe);
    ASSERT_TRUE(third);
    EXPECT_EQ(third->lens, QStringLiteral("information"));
    EXPECT_FALSE(third->expanded);
    EXPECT_EQ(third->cardY, first->cardY);
    // The names stay as they were (the header names no state).
    EXPECT_TRUE(atspi.find(*app, closedName, 2000));

    probe.closeWriteChannel();
    if (!probe.waitForFinished(5000)) {
        probe.kill();
        probe.waitForFinished(2000);
    }
    EXPECT_EQ(probe.exitStatus(), QProcess::NormalExit);
}

} // namespace
