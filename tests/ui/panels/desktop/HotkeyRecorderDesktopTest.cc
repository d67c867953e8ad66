#include "support/AtspiReader.h"
#include "support/QtPrinting.h"

#include "Platform/input/testing/XTestDriver.h"

#include <QDeadlineTimer>
#include <QProcess>
#include <QRect>
#include <QRegularExpression>
#include <QStringList>
#include <QThread>
#include <gtest/gtest.h>

// The hot-key recorder of the Settings page on the session's X server, typed at through XTest as a
// user would, beside a real mentor coordinator that registers what the recorder stores.

namespace {

// X keycodes of the US layout the test server starts with.
constexpr uint8_t xJ = 44, xK = 45, xM = 58;

class Probe {
public:
    Probe() {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DISPLAY"), testDisplay());
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        env.insert(QStringLiteral("ASAN_OPTIONS"), QStringLiteral("detect_leaks=0"));
        process_.setProcessEnvironment(env);
        process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process_.start(QStringLiteral(SETTINGS_PROBE_PATH), {});
    }
    ~Probe() {
        process_.closeWriteChannel();
        if (!process_.waitForFinished(5000)) {
            process_.kill();
            process_.waitForFinished(2000);
        }
    }
    bool started() { return process_.waitForStarted(5000); }

    std::optional<QString> await(const QString& prefix, int ms = 5000) {
        QDeadlineTimer deadline(ms);
        for (;;) {
            while (process_.canReadLine()) {
                const QString line = QString::fromUtf8(process_.readLine()).trimmed();
                if (line.startsWith(prefix))
                    return line.mid(prefix.size()).trimmed();
            }
            if (deadline.hasExpired() || process_.state() != QProcess::Running)
                return std::nullopt;
            process_.waitForReadyRead(int(std::max<qint64>(1, std::min<qint64>(100, deadline.remainingTime()))));
        }
    }
    QString state() {
        process_.write("state\n");
        process_.waitForBytesWritten(2000);
        return await(QStringLiteral("state ")).value_or(QStringLiteral("no answer"));
    }
    // Asks until the state matches or the time is up; the last answer.
    QString awaitState(const QRegularExpression& wanted, int ms = 5000) {
        QDeadlineTimer deadline(ms);
        QString last;
        do {
            last = state();
            if (wanted.match(last).hasMatch())
                return last;
            QThread::msleep(50);
        } while (!deadline.hasExpired());
        return last;
    }

private:
    QProcess process_;
};

void click(XTestDriver& x, QPoint at) {
    x.moveTo(at.x(), at.y());
    x.button(1, true);
    x.button(1, false);
    x.sync();
}

QRegularExpression matching(const QString& pattern) {
    return QRegularExpression(pattern);
}

TEST(HotkeyRecorderDesktop, ATypedChordIsStoredRegisteredAndATakenOneMarked) {
    if (const auto missing = missingTestDesktop())
        GTEST_SKIP() << missing->toStdString();
    qputenv("DISPLAY", testDisplay().toLocal8Bit());
    XTestDriver x;
    ASSERT_TRUE(x.available());
    x.releaseAll();
    Probe probe;
    ASSERT_TRUE(probe.started());
    const auto ready = probe.await(QStringLiteral("ready"));
    ASSERT_TRUE(ready) << "the probe never showed its page";
    const QStringList v = ready->split(' ');
    ASSERT_EQ(v.size(), 4);
    const QRect recorder(v[0].toInt(), v[1].toInt(), v[2].toInt(), v[3].toInt());
    EXPECT_TRUE(probe.state().endsWith("label=Ctrl+Shift+M")) << probe.state().toStdString();

    // A click starts recording; Ctrl+Alt+J typed on the keyboard is stored (J, Command with Option).
    click(x, recorder.center());
    ASSERT_TRUE(probe.awaitState(matching("recording=1")).contains("recording=1"));
    x.chord({XTestDriver::ControlL, XTestDriver::AltL}, xJ);
    x.sync();
    const QString stored = probe.awaitState(matching("recording=0 key=38 mask=2304"));
    EXPECT_EQ(stored, "recording=0 key=38 mask=2304 calls=0 label=Ctrl+Alt+J");

    // The mentor registered it: the new chord reaches the coordinator, the old one no longer does.
    x.chord({XTestDriver::ControlL, XTestDriver::AltL}, xJ);
    x.sync();
    EXPECT_TRUE(probe.awaitState(matching("calls=1")).contains("calls=1")) << probe.state().toStdString();
    x.chord({XTestDriver::ControlL, XTestDriver::ShiftL}, xM);
    x.sync();
    QThread::msleep(300);
    EXPECT_TRUE(probe.state().contains("calls=1 ")) << probe.state().toStdString();

    // Another client holds Ctrl+Alt+K exactly (without Num Lock, as a client that ignores the lock
    // keys grabs it): typed with Num Lock on it reaches the recorder, but the mentor cannot have it.
    ASSERT_TRUE(x.grabKey(xK, XTestDriver::ControlMask | XTestDriver::Mod1Mask));
    x.setLock(XTestDriver::NumLock, XTestDriver::Mod2Mask, true);
    click(x, recorder.center());
    ASSERT_TRUE(probe.awaitState(matching("recording=1")).contains("recording=1"));
    x.chord({XTestDriver::ControlL, XTestDriver::AltL}, xK);
    x.sync();
    const QString taken = probe.awaitState(matching("taken"));
    x.setLock(XTestDriver::NumLock, XTestDriver::Mod2Mask, false);
    x.ungrabKey(xK);
    EXPECT_EQ(taken, "recording=0 key=40 mask=2304 calls=1 label=Ctrl+Alt+K \u2014 taken");
    x.releaseAll();
}

} // namespace
