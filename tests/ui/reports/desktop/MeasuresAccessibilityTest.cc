#include "ui/reports/MeasureGuideCatalog.h"

#include "support/AtspiReader.h"

#include <QCoreApplication>
#include <QDBusArgument>
#include <QDeadlineTimer>
#include <QProcess>
#include <QSet>
#include <gtest/gtest.h>

// The Measures page as a screen reader sees it, read over the test desktop's accessibility bus from
// another process: buttons by their titles (a disabled arrow unavailable), texts as labels, all four
// cards in order whichever is scrolled in, and no names the page does not show.

namespace {

struct Node {
    AtspiObject object;
    QString name;
    QString role;
};

// Every object below `root`, depth first, in the order a screen reader walks them.
void walk(AtspiReader& atspi, const AtspiObject& root, QList<Node>& out, int depth = 0) {
    if (depth > 20)
        return;
    for (const AtspiObject& child : atspi.children(root)) {
        out.append({child, atspi.name(child), atspi.roleName(child)});
        walk(atspi, child, out, depth + 1);
    }
}

bool isEnabled(AtspiReader& atspi, const AtspiObject& object) {
    return atspi.has(object, AtspiState::enabled);
}

// Waits for the probe's next line.
QByteArray nextLine(QProcess& probe, int timeoutMs = 5000) {
    QDeadlineTimer deadline(timeoutMs);
    while (!probe.canReadLine() && !deadline.hasExpired())
        probe.waitForReadyRead(int(std::max<qint64>(1, deadline.remainingTime())));
    return probe.readLine().trimmed();
}

TEST(MeasuresAccessibility, ButtonsByTitleTextsAsLabelsAndEveryCardInOrder) {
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
    probe.start(QStringLiteral(MEASURES_PROBE_PATH), {});
    ASSERT_TRUE(probe.waitForStarted(5000));
    QByteArray line;
    do
        line = nextLine(probe, 15000);
    while (!line.isEmpty() && line != "ready");
    ASSERT_EQ(line, QByteArray("ready")) << probe.readAllStandardError().toStdString();

    const auto app = atspi.application(probe.processId());
    ASSERT_TRUE(app) << "the page never appeared on the accessibility bus";
    ASSERT_TRUE(atspi.find(*app, QStringLiteral("4 / 4")));
    QList<Node> nodes;
    walk(atspi, *app, nodes);

    auto byName = [&](const QString& name) -> std::optional<Node> {
        for (const Node& node : nodes)
            if (node.name == name)
                return node;
        return std::nullopt;
    };
    for (const QString& title :
         {QStringLiteral("The Quorrin science"), QString::fromUtf16(u"KPMG \u00B7 UT Austin study"),
          QString::fromUtf16(u"\u2039"), QString::fromUtf16(u"\u203A")}) {
        SCOPED_TRACE(title.toStdString());
        const auto node = byName(title);
        ASSERT_TRUE(node);
        EXPECT_EQ(node->role, QStringLiteral("push button"));
    }
    const auto previous = byName(QString::fromUtf16(u"\u2039"));
    const auto next = byName(QString::fromUtf16(u"\u203A"));
    EXPECT_FALSE(isEnabled(atspi, previous->object)) << "on the first card ‹ is unavailable";
    EXPECT_TRUE(isEnabled(atspi, next->object));

    // All four cards, in order, though only the first is scrolled in.
    int at = -1;
    for (const auto& guide : MeasureGuideCatalog::all()) {
        SCOPED_TRACE(guide.key.toStdString());
        int found = -1;
        for (int i = 0; i < nodes.size(); ++i)
            if (nodes[i].name == guide.displayName)
                found = i;
        ASSERT_GT(found, at);
        EXPECT_EQ(nodes[found].role, QStringLiteral("label"));
        at = found;
    }
    const auto title = byName(QStringLiteral("How your thinking is measured"));
    ASSERT_TRUE(title);
    EXPECT_EQ(title->role, QStringLiteral("label"));

    // Labels are named by their text; besides them only the four buttons carry names (no dot, card or
    // container is named).
    const QSet<QString> buttons{QStringLiteral("The Quorrin science"),
                                QString::fromUtf16(u"KPMG \u00B7 UT Austin study"),
                                QString::fromUtf16(u"\u2039"), QString::fromUtf16(u"\u203A")};
    for (const Node& node : nodes) {
        if (node.name.isEmpty() || node.role == QStringLiteral("label") ||
            node.role == QStringLiteral("frame"))
            continue;
        EXPECT_TRUE(buttons.contains(node.name) && node.role == QStringLiteral("push button"))
            << "unexpected name '" << node.name.toStdString() << "' (" << node.role.toStdString() << ")";
    }

    // A press of › as a screen reader's user would: the next card, and ‹ becomes available.
    ASSERT_TRUE(atspi.doAction(next->object, QStringLiteral("press")));
    EXPECT_EQ(nextLine(probe), QByteArray("card 1"));
    QDeadlineTimer deadline(3000);
    while (!isEnabled(atspi, previous->object) && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_TRUE(isEnabled(atspi, previous->object));

    probe.closeWriteChannel();
    if (!probe.waitForFinished(5000)) {
        probe.kill();
        probe.waitForFinished(2000);
    }
}

} // namespace
