// The whole onboarding flow on the test desktop, clicked and typed through XTest at the places the
// window reports over AT-SPI, as a user would: lens, chord, chip, own prompt, live rewrite, accept,
// capture, done.
#include "support/AtspiReader.h"
#include "support/QtPrinting.h"

#include "Platform/input/testing/XTestDriver.h"

#include <QDBusArgument>
#include <QDeadlineTimer>
#include <QProcess>
#include <QRect>
#include <QThread>
#include <gtest/gtest.h>

namespace {

constexpr uint8_t keyM = 58, keyA = 38, keySpace = 65;

uint8_t keycode(QChar c) {
    static const QString rows[] = {"qwertyuiop", "asdfghjkl", "zxcvbnm"};
    static const int starts[] = {24, 38, 52};
    for (int r = 0; r < 3; ++r)
        if (const qsizetype i = rows[r].indexOf(c); i >= 0)
            return uint8_t(starts[r] + i);
    return keySpace;
}

class OnboardingFlowDesktop : public ::testing::Test {
protected:
    void SetUp() override {
        if (const auto missing = missingTestDesktop())
            GTEST_SKIP() << missing->toStdString();
        qputenv("DISPLAY", testDisplay().toLocal8Bit());
        xtest = std::make_unique<XTestDriver>();
        ASSERT_TRUE(xtest->available());
        ASSERT_TRUE(atspi.isConnected()) << atspi.error().toStdString();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("DISPLAY", testDisplay());
        env.insert("QT_QPA_PLATFORM", "xcb");
        env.insert("QT_LINUX_ACCESSIBILITY_ALWAYS_ON", "1");
        env.insert("ASAN_OPTIONS", "detect_leaks=0");
        probe.setProcessEnvironment(env);
        probe.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        probe.start(ONBOARDING_PROBE_PATH, {});
        ASSERT_TRUE(probe.waitForStarted(5000));
        ASSERT_TRUE(await("ready"));
        const auto app = atspi.application(probe.processId());
        ASSERT_TRUE(app);
        root = *app;
    }
    void TearDown() override {
        if (probe.state() != QProcess::NotRunning) {
            probe.kill();
            probe.waitForFinished(3000);
        }
    }

    std::optional<QString> await(const QString& prefix, int ms = 10000) {
        QDeadlineTimer deadline(ms);
        while (!deadline.hasExpired() && probe.state() == QProcess::Running) {
            while (probe.canReadLine()) {
                const QString line = QString::fromUtf8(probe.readLine()).trimmed();
                if (line.startsWith(prefix))
                    return line;
            }
            probe.waitForReadyRead(100);
        }
        while (probe.canReadLine()) {
            const QString line = QString::fromUtf8(probe.readLine()).trimmed();
            if (line.startsWith(prefix))
                return line;
        }
        return std::nullopt;
    }
    std::optional<QRect> extents(const AtspiObject& object) {
        const QDBusMessage reply =
            atspi.call(object, "org.a11y.atspi.Component", "GetExtents", {QVariant::fromValue(uint(0))});
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
            return std::nullopt;
        const QDBusArgument argument = reply.arguments().at(0).value<QDBusArgument>();
        int left = 0, top = 0, width = 0, height = 0;
        argument.beginStructure();
        argument >> left >> top >> width >> height;
        argument.endStructure();
        return QRect(left, top, width, height);
    }
    // Clicks the middle of the first object named `name`.
    bool click(const QString& name) {
        const auto object = atspi.find(root, name);
        if (!object)
            return false;
        const auto at = extents(*object);
        if (!at || at->isEmpty())
            return false;
        xtest->moveTo(at->center().x(), at->center().y());
        xtest->button(1, true);
        xtest->button(1, false);
        xtest->sync();
        QThread::msleep(250);
        return true;
    }
    void chord() {
        xtest->chord({XTestDriver::ControlL, XTestDriver::ShiftL}, keyM);
        xtest->sync();
        QThread::msleep(250);
    }
    void type(const QString& text) {
        for (const QChar c : text) {
            xtest->key(keycode(c), true);
            xtest->key(keycode(c), false);
        }
        xtest->sync();
        QThread::msleep(250);
    }

    std::unique_ptr<XTestDriver> xtest;
    AtspiReader atspi;
    QProcess probe;
    AtspiObject root;
};

TEST_F(OnboardingFlowDesktop, ANewUserGoesFromALensToDone) {
    ASSERT_TRUE(click("Reason with the numbers"));
    ASSERT_TRUE(atspi.find(root, "Prompt")) << "the demo never showed";
    chord(); // the sample through the suggested lens
    ASSERT_TRUE(atspi.find(root, "LENS · STRATEGIC QUANTITATIVE REASONING"));
    ASSERT_TRUE(click("Tasks"));
    ASSERT_TRUE(atspi.find(root, "LENS · TASK MANAGEMENT"));

    ASSERT_TRUE(click("Prompt"));
    xtest->chord({XTestDriver::ControlL}, keyA);
    type("plan the launch steps for the team");
    chord(); // the user's own prompt: the live rewrite
    ASSERT_TRUE(atspi.find(root, "Live rewrite through task_management")) << "no live rewrite shown";
    ASSERT_TRUE(click("Accept this rewrite →"));
    ASSERT_TRUE(atspi.find(root,
                           "Accepted — that's the sharper version, now in your prompt box. Ctrl+Shift+M "
                           "does this inline, in any app."));

    ASSERT_TRUE(click("Continue →")); // signed in: straight to capture
    ASSERT_TRUE(atspi.find(root, "✓ Enabled"));
    ASSERT_TRUE(click("Continue →"));
    ASSERT_TRUE(atspi.find(root, "Let's go."));
    ASSERT_TRUE(click("Done →"));
    const auto finished = await("finished");
    ASSERT_TRUE(finished);
    EXPECT_EQ(*finished, "finished completed=1 lens=quantitative");
}

} // namespace
