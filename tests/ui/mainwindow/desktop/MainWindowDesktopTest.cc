#include "support/AtspiReader.h"
#include "support/QtPrinting.h"
#include "support/RequiredPrograms.h"

#include <QDeadlineTimer>
#include <QProcess>
#include <QRect>
#include <QTemporaryDir>
#include <gtest/gtest.h>

// The main window on the session's X server with its window manager: showing it makes it the active
// window, and the frame the user left comes back in the next run.

namespace {

class Probe {
public:
    explicit Probe(const QString& preferences) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DISPLAY"), testDisplay());
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        env.insert(QStringLiteral("ASAN_OPTIONS"), QStringLiteral("detect_leaks=0"));
        process_.setProcessEnvironment(env);
        process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process_.start(QStringLiteral(MAINWINDOW_PROBE_PATH), {preferences});
    }
    ~Probe() {
        process_.closeWriteChannel();
        if (!process_.waitForFinished(5000)) {
            process_.kill();
            process_.waitForFinished(2000);
        }
    }
    bool ready() { return process_.waitForStarted(5000) && await(QStringLiteral("ready")).has_value(); }
    std::optional<QStringList> ask(const char* command, const QString& answer) {
        process_.write(QByteArray(command) + '\n');
        process_.waitForBytesWritten(2000);
        const auto rest = await(answer + QLatin1Char(' '));
        if (!rest)
            return std::nullopt;
        return rest->split(QLatin1Char(' '), Qt::SkipEmptyParts);
    }

private:
    std::optional<QString> await(const QString& prefix, int ms = 10000) {
        QDeadlineTimer deadline(ms);
        for (;;) {
            while (process_.canReadLine()) {
                const QString line = QString::fromUtf8(process_.readLine()).trimmed() + QLatin1Char(' ');
                if (line.startsWith(prefix))
                    return line.mid(prefix.size()).trimmed();
            }
            if (deadline.hasExpired() || process_.state() != QProcess::Running)
                return std::nullopt;
            process_.waitForReadyRead(100);
        }
    }
    QProcess process_;
};

QString activeWindow() {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), testDisplay());
    QProcess xdotool;
    xdotool.setProcessEnvironment(env);
    xdotool.start(QStringLiteral("xdotool"), {QStringLiteral("getactivewindow")});
    xdotool.waitForFinished(5000);
    return QString::fromUtf8(xdotool.readAllStandardOutput()).trimmed();
}

QRect rectOf(const QStringList& words, int from) {
    return QRect(words[from].toInt(), words[from + 1].toInt(), words[from + 2].toInt(), words[from + 3].toInt());
}

TEST(MainWindowDesktop, ShowActivatesTheWindowAndItsFrameComesBack) {
    if (const auto missing = missingTestDesktop())
        GTEST_SKIP() << missing->toStdString();
    REQUIRE_PROGRAMS("xdotool");
    QTemporaryDir home;
    const QString preferences = home.path() + QStringLiteral("/preferences.json");
    QRect left;
    {
        Probe probe(preferences);
        ASSERT_TRUE(probe.ready());
        const auto shown = probe.ask("show", QStringLiteral("shown"));
        ASSERT_TRUE(shown && shown->size() == 6);
        EXPECT_EQ((*shown)[1], QStringLiteral("1")) << "the window is not active";
        EXPECT_EQ(activeWindow(), (*shown)[0]);
        const QRect centred = rectOf(*shown, 2);
        EXPECT_EQ(centred.size(), QSize(1040, 760));

        const auto framed = probe.ask("frame 140 110 920 620", QStringLiteral("framed"));
        ASSERT_TRUE(framed && framed->size() == 4);
        left = rectOf(*framed, 0);
        EXPECT_EQ(left.size(), QSize(920, 620));
        EXPECT_NE(left.topLeft(), centred.topLeft());
        const auto closed = probe.ask("close", QStringLiteral("closed"));
        ASSERT_TRUE(closed);
        EXPECT_EQ((*closed)[0], QStringLiteral("0"));
    }
    Probe next(preferences);
    ASSERT_TRUE(next.ready());
    const auto shown = next.ask("show", QStringLiteral("shown"));
    ASSERT_TRUE(shown && shown->size() == 6);
    EXPECT_EQ(rectOf(*shown, 2), left);
    EXPECT_EQ(activeWindow(), (*shown)[0]);
}

} // namespace
