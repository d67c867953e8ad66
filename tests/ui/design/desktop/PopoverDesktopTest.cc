#include "support/AtspiReader.h"
#include "support/QtPrinting.h"

#include "Platform/input/testing/XTestDriver.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QProcess>
#include <QRect>
#include <QStringList>
#include <gtest/gtest.h>

#include <memory>

// Popovers on the session's X server, clicked through XTest as a user would: the pointer and keyboard
// grabs, the press that closes a popup and where it goes are the window system's, not a test's.

namespace {

constexpr uint8_t escapeKey = 9;

class Probe {
public:
    Probe() {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DISPLAY"), testDisplay());
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        env.insert(QStringLiteral("ASAN_OPTIONS"), QStringLiteral("detect_leaks=0"));
        process_.setProcessEnvironment(env);
        process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process_.start(QStringLiteral(POPOVER_PROBE_PATH), {});
    }
    ~Probe() {
        process_.closeWriteChannel();
        if (!process_.waitForFinished(5000)) {
            process_.kill();
            process_.waitForFinished(2000);
        }
    }

    void send(const char* command) {
        process_.write(QByteArray(command) + '\n');
        process_.waitForBytesWritten(2000);
    }
    // The next line starting with `prefix`, the rest of it; every line read on the way is kept.
    std::optional<QString> await(const QString& prefix, int ms = 5000) {
        QDeadlineTimer deadline(ms);
        for (;;) {
            while (process_.canReadLine()) {
                const QString line = QString::fromUtf8(process_.readLine()).trimmed();
                seen_ << line;
                if (line.startsWith(prefix))
                    return line.mid(prefix.size()).trimmed();
            }
            if (deadline.hasExpired() || process_.state() != QProcess::Running)
                return std::nullopt;
            process_.waitForReadyRead(
                int(std::max<qint64>(1, std::min<qint64>(100, deadline.remainingTime()))));
        }
    }
    std::optional<QRect> awaitRect(const QString& prefix) {
        const auto rest = await(prefix + QLatin1Char(' '));
        if (!rest)
            return std::nullopt;
        const QStringList v = rest->split(QLatin1Char(' '));
        if (v.size() != 4)
            return std::nullopt;
        return QRect(v[0].toInt(), v[1].toInt(), v[2].toInt(), v[3].toInt());
    }
    QString state() {
        send("state");
        return await(QStringLiteral("state ")).value_or(QStringLiteral("no answer"));
    }
    // Lines seen since the last call.
    QStringList drainSeen() {
        QStringList lines = seen_;
        seen_.clear();
        return lines;
    }
    bool started() { return process_.waitForStarted(5000); }

private:
    QProcess process_;
    QStringList seen_;
};

void click(XTestDriver& x, QPoint at) {
    x.moveTo(at.x(), at.y());
    x.button(1, true);
    x.button(1, false);
    x.sync();
}

TEST(PopoverDesktop, OutsideClicksEscapeAndPopupsOpenedFromPopups) {
    if (const auto missing = missingTestDesktop())
        GTEST_SKIP() << missing->toStdString();
    qputenv("DISPLAY", testDisplay().toLocal8Bit());
    XTestDriver x;
    ASSERT_TRUE(x.available());
    Probe probe;
    ASSERT_TRUE(probe.started());
    const auto hostButton = probe.awaitRect(QStringLiteral("ready"));
    ASSERT_TRUE(hostButton) << "the probe never showed its window";

    // Alone: below the button, 4 px down, centred; a click inside reaches its content.
    probe.send("alone");
    const auto alone = probe.awaitRect(QStringLiteral("alone"));
    const auto inside = probe.awaitRect(QStringLiteral("inside"));
    ASSERT_TRUE(alone && inside);
    EXPECT_EQ(alone->top(), hostButton->bottom() + 1 + 4);
    EXPECT_NEAR(alone->center().x(), hostButton->center().x(), 1);
    click(x, inside->center());
    EXPECT_TRUE(probe.await(QStringLiteral("pressed inside")));
    EXPECT_EQ(probe.state(), QStringLiteral("alone=1 outer=0 inner=0"));

    // A click outside (on the host's own button) closes it and goes no further.
    probe.drainSeen();
    click(x, hostButton->center());
    EXPECT_TRUE(probe.await(QStringLiteral("closed alone")));
    EXPECT_EQ(probe.state(), QStringLiteral("alone=0 outer=0 inner=0"));
    EXPECT_FALSE(probe.drainSeen().contains(QStringLiteral("pressed host")));

    // Esc closes it.
    probe.send("alone");
    ASSERT_TRUE(probe.awaitRect(QStringLiteral("alone")));
    x.key(escapeKey, true);
    x.key(escapeKey, false);
    x.sync();
    EXPECT_TRUE(probe.await(QStringLiteral("closed alone")));

    // Opened from another popup: above the tile; a click elsewhere in that popup closes only it.
    probe.send("outer");
    const auto outer = probe.awaitRect(QStringLiteral("outer"));
    const auto tile = probe.awaitRect(QStringLiteral("tile"));
    ASSERT_TRUE(outer && tile);
    probe.send("inner");
    const auto inner = probe.awaitRect(QStringLiteral("inner"));
    ASSERT_TRUE(inner);
    EXPECT_EQ(inner->bottom() + 1, tile->top() - 4);
    EXPECT_EQ(probe.state(), QStringLiteral("alone=0 outer=1 inner=1"));
    click(x, outer->topLeft() + QPoint(20, 20));
    EXPECT_TRUE(probe.await(QStringLiteral("closed inner")));
    EXPECT_EQ(probe.state(), QStringLiteral("alone=0 outer=1 inner=0"));

    // A click on the outer popup's tile closes the inner one and presses nothing.
    probe.send("inner");
    ASSERT_TRUE(probe.awaitRect(QStringLiteral("inner")));
    probe.drainSeen();
    click(x, tile->center());
    EXPECT_TRUE(probe.await(QStringLiteral("closed inner")));
    EXPECT_EQ(probe.state(), QStringLiteral("alone=0 outer=1 inner=0"));
    EXPECT_FALSE(probe.drainSeen().contains(QStringLiteral("pressed tile")));

    // A click outside both: the outer popup closes too.
    probe.send("inner");
    ASSERT_TRUE(probe.awaitRect(QStringLiteral("inner")));
    click(x, hostButton->center());
    EXPECT_TRUE(probe.await(QStringLiteral("closed inner")));
    EXPECT_TRUE(probe.await(QStringLiteral("closed outer")));
    EXPECT_EQ(probe.state(), QStringLiteral("alone=0 outer=0 inner=0"));
    x.releaseAll();
}

} // namespace
