#include "support/AtspiReader.h"
#include "support/QtPrinting.h"

#include "Platform/input/testing/XTestDriver.h"

#include <QDeadlineTimer>
#include <QProcess>
#include <QRect>
#include <QStringList>
#include <QThread>
#include <gtest/gtest.h>

#include <functional>

// The hot-key recorder on the session's X server beside a real mentor coordinator: the chord is typed
// through XTest, so the keys reach the page (or another client's grab) the way a user's would.

namespace {

// X keycodes of the US layout.
constexpr uint8_t keyK = 45, keyM = 58, escapeKey = 9;

class SettingsProbe {
public:
    SettingsProbe() {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DISPLAY"), testDisplay());
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        env.insert(QStringLiteral("ASAN_OPTIONS"), QStringLiteral("detect_leaks=0"));
        process_.setProcessEnvironment(env);
        process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process_.start(QStringLiteral(SETTINGS_PROBE_PATH), {});
    }
    ~SettingsProbe() {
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
        process_.write("state\n");
        process_.waitForBytesWritten(2000);
        return await(QStringLiteral("state ")).value_or(QStringLiteral("no answer"));
    }
    // The state once `wanted` holds of it (or the last one read after `ms`).
    QString awaitState(const std::function<bool(const QString&)>& wanted, int ms = 5000) {
        QDeadlineTimer deadline(ms);
        QString last = state();
        while (!wanted(last) && !deadline.hasExpired()) {
            QThread::msleep(50);
            last = state();
        }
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

bool has(const QString& state, const char* part) {
    return state.contains(QLatin1String(part));
}

TEST(HotkeyRecorderDesktop, ATypedChordRebindsTheMentorAndAGrabbedOneReadsTaken) {
    if (const auto missing = missingTestDesktop())
        GTEST_SKIP() << missing->toStdString();
    qputenv("DISPLAY", testDisplay().toLocal8Bit());
    XTestDriver x;
    ASSERT_TRUE(x.available());
    SettingsProbe probe;
    ASSERT_TRUE(probe.started());
    const auto recorder = probe.awaitRect(QStringLiteral("ready"));
    ASSERT_TRUE(recorder) << "the probe never showed its page";
    ASSERT_TRUE(has(probe.state(), "label=Ctrl+Shift+M")) << probe.state().toStdString();

    // A click starts recording; Ctrl+Shift+K typed on the keyboard becomes the mentor's chord.
    click(x, recorder->center());
    ASSERT_TRUE(has(probe.awaitState([](const QString& s) { return has(s, "recording=1"); }), "recording=1"));
    x.chord({XTestDriver::ControlL, XTestDriver::ShiftL}, keyK);
    x.sync();
    QString state = probe.awaitState([](const QString& s) { return has(s, "recording=0"); });
    EXPECT_TRUE(has(state, "recording=0 key=40 mask=768 calls=0 label=Ctrl+Shift+K")) << state.toStdString();

    // The coordinator took the new chord: it reaches the mentor, the old one no longer does.
    x.chord({XTestDriver::ControlL, XTestDriver::ShiftL}, keyM);
    x.sync();
    QThread::msleep(300);
    EXPECT_TRUE(has(probe.state(), "calls=0")) << probe.state().toStdString();
    x.chord({XTestDriver::ControlL, XTestDriver::ShiftL}, keyK);
    x.sync();
    state = probe.awaitState([](const QString& s) { return !has(s, "calls=0"); });
    EXPECT_FALSE(has(state, "calls=0")) << state.toStdString();

    // While recording the mentor lets go of its chord; another client grabs it, and once recording is
    // cancelled the chord cannot be registered again: the pill says so.
    click(x, recorder->center());
    ASSERT_TRUE(has(probe.awaitState([](const QString& s) { return has(s, "recording=1"); }), "recording=1"));
    XTestDriver other;
    ASSERT_TRUE(other.available());
    ASSERT_TRUE(other.grabKey(keyK, XTestDriver::ControlMask | XTestDriver::ShiftMask));
    other.sync();
    x.key(escapeKey, true);
    x.key(escapeKey, false);
    x.sync();
    state = probe.awaitState([](const QString& s) { return has(s, "taken"); });
    EXPECT_TRUE(has(state, "recording=0 key=40 mask=768")) << state.toStdString();
    EXPECT_TRUE(state.endsWith(QStringLiteral("label=Ctrl+Shift+K \u2014 taken"))) << state.toStdString();
    other.ungrabKey(keyK);
    x.releaseAll();
}

} // namespace
