#include "support/AtspiReader.h"
#include "support/PondrelProcess.h"
#include "support/PrivateSessionBus.h"
#include "support/QtPrinting.h"
#include "support/RequiredPrograms.h"

#include "Platform/foundation/UserDefaults.h"
#include "Platform/input/testing/XTestDriver.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRect>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

// The built Pondrel of an onboarded user whose accepted terms are out of date, on the test desktop:
// the terms window holds the launch; read to the end with the wheel, ticked and accepted through
// XTest it lets the launch go on; "Decline and Quit" ends the program normally.

namespace {

class LegalAcceptanceDesktop : public ::testing::Test {
protected:
    void SetUp() override {
        if (const auto missing = missingTestDesktop())
            GTEST_SKIP() << missing->toStdString();
        REQUIRE_PROGRAMS(QStringLiteral("dbus-daemon"), QStringLiteral("xdotool"));
        ASSERT_TRUE(bus.isRunning());
        qputenv("DISPLAY", testDisplay().toLocal8Bit());
        xtest = std::make_unique<XTestDriver>();
        ASSERT_TRUE(xtest->available());
        for (const char* folder : {"home", "config", "data"})
            QDir().mkpath(root.filePath(folder));
        // Onboarded, with terms accepted at versions that are no longer current.
        UserDefaults prefs(
            root.filePath("config/com.quorrin.velmorith/preferences/com.quorrin.velmorith.json"));
        prefs.set("onboarding.completed", true);
        prefs.set("legal.terms.accepted_version", "2025-01-01");
        prefs.set("legal.privacy.accepted_version", "2025-01-01");
    }
    void TearDown() override {
        if (pondrel.state() != QProcess::NotRunning) {
            pondrel.kill();
            pondrel.waitForFinished(3000);
        }
    }

    // Pondrel on the test display with a session bus of its own.
    void launch() {
        QProcessEnvironment env = bus.environment();
        env.insert("HOME", root.filePath("home"));
        env.insert("XDG_CONFIG_HOME", root.filePath("config"));
        env.insert("XDG_DATA_HOME", root.filePath("data"));
        env.insert("DISPLAY", testDisplay());
        env.insert("QT_QPA_PLATFORM", "xcb");
        env.insert("ASAN_OPTIONS", "detect_leaks=0");
        pondrel.setProcessEnvironment(env);
        pondrel.setStandardOutputFile(QProcess::nullDevice());
        pondrel.setStandardErrorFile(QProcess::nullDevice());
        pondrel.start(pondrelProgram(), {});
        ASSERT_TRUE(pondrel.waitForStarted());
        ASSERT_TRUE(
            waitForLog("legal-accept: version mismatch — standalone acceptance window (onboarded user)"))
            << log().toStdString();
        const auto found = windowOrigin();
        ASSERT_TRUE(found) << "no window titled \"Before you get started\"";
        origin = *found;
    }
    // Where the terms window's content stands on the screen: where the pointer lands when moved to
    // the window's own origin (the window's reported geometry counts the frame twice).
    std::optional<QPoint> windowOrigin() {
        QProcess search;
        search.start("xdotool",
                     {"search", "--sync", "--onlyvisible", "--pid", QString::number(pondrel.processId()),
                      "--name", "^Before you get started$", "mousemove", "--sync", "--window", "%1", "0", "0",
                      "getmouselocation", "--shell"});
        if (!search.waitForFinished(20000))
            return std::nullopt;
        int x = -1, y = -1;
        for (const QString& line : QString::fromUtf8(search.readAllStandardOutput()).split(u'\n')) {
            if (line.startsWith("X="))
                x = line.mid(2).toInt();
            else if (line.startsWith("Y="))
                y = line.mid(2).toInt();
        }
        return x >= 0 && y >= 0 ? std::optional<QPoint>(QPoint(x, y)) : std::nullopt;
    }
    QString log() const {
        QFile file(root.filePath("home/.velmor-coach/velmor.log"));
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }
    bool waitForLog(const QString& line, int ms = 30000) {
        QDeadlineTimer deadline(ms);
        while (!deadline.hasExpired()) {
            if (log().contains(line))
                return true;
            QThread::msleep(100);
        }
        return log().contains(line);
    }
    // True once `line` stands in the log after `mark`.
    bool waitForLogAfter(const QString& mark, const QString& line, int ms = 10000) {
        QDeadlineTimer deadline(ms);
        do {
            const QString text = log();
            const qsizetype at = text.indexOf(mark);
            if (at >= 0 && text.indexOf(line, at) > at)
                return true;
            QThread::msleep(100);
        } while (!deadline.hasExpired());
        return false;
    }
    // A click at a point of the 600 x 660 window (its layout at the default text size).
    void clickAt(QPoint inWindow) {
        xtest->moveTo(origin.x() + inWindow.x(), origin.y() + inWindow.y());
        xtest->button(1, true);
        xtest->button(1, false);
        xtest->sync();
    }
    // Wheels the document (the window's middle) down until the window says it was read to the end.
    bool scrollToTheEnd() {
        xtest->moveTo(origin.x() + 300, origin.y() + 280);
        for (int turn = 0; turn < 200; ++turn) {
            xtest->button(5, true);
            xtest->button(5, false);
            xtest->sync();
            if (turn % 10 == 9 && log().contains("legal-accept: read-to-end"))
                return true;
            QThread::msleep(20);
        }
        return waitForLog("legal-accept: read-to-end", 2000);
    }

    // The controls, in the window's coordinates.
    static constexpr QPoint acceptButton{474, 622}, declineButton{83, 622}, agreementLabel{250, 516};

    QTemporaryDir root;
    PrivateSessionBus bus;
    std::unique_ptr<XTestDriver> xtest;
    QProcess pondrel;
    QPoint origin;
};

TEST_F(LegalAcceptanceDesktop, ReadTickedAndAcceptedTheLaunchGoesOn) {
    launch();
    clickAt(acceptButton); // not read yet: nothing happens
    ASSERT_TRUE(scrollToTheEnd()) << log().toStdString();
    EXPECT_FALSE(log().contains("legal-accept: accepted")) << "accepted before it was read";
    clickAt(agreementLabel); // the label ticks the switch
    QThread::msleep(300);
    clickAt(acceptButton);
    ASSERT_TRUE(waitForLog("legal-accept: accepted terms=2026-06-18 privacy=2026-06-18"))
        << log().toStdString();
    // The launch goes on where it waited: the store is opened again (this desktop has no keyring, so
    // it goes on without one to the sign-in window in the end).
    EXPECT_TRUE(waitForLogAfter("legal-accept: accepted", "database opening at")) << log().toStdString();
    EXPECT_EQ(log().count("legal-accept: accepted"), 1);
    EXPECT_EQ(pondrel.state(), QProcess::Running);
}

TEST_F(LegalAcceptanceDesktop, DeclineEndsTheProgramNormally) {
    launch();
    clickAt(declineButton);
    ASSERT_TRUE(pondrel.waitForFinished(20000)) << log().toStdString();
    EXPECT_EQ(pondrel.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(pondrel.exitCode(), 0);
    const QString text = log();
    EXPECT_TRUE(text.contains("legal-accept: declined — terminating")) << text.toStdString();
    EXPECT_FALSE(text.contains("legal-accept: accepted")) << text.toStdString();
    EXPECT_FALSE(text.contains("onboarding: presenting window")) << text.toStdString();
}

} // namespace
