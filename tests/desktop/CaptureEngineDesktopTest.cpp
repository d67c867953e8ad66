// The capture engine on the real accessibility bus and window system, against the chat fixture:
// text typed with XTest and then sent reaches the persist hook once; the password field and an app
// off the allowlist give nothing. The log is left in build/capture-desktop/.
#include "CaptureEngineHarness.h"

#include "Platform/foundation/UserDefaults.h"
#include "Platform/input/testing/XTestDriver.h"
#include "Platform/workspace/X11Workspace.h"
#include "capture/AXCapture.h"
#include "core/Config.h"
#include "core/Logger.h"
#include "support/TempRoot.h"
#include "transcript/CaptureWatchdog.h"

#include <QRegularExpression>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <gtest/gtest.h>

#include <map>
#include <mutex>

using namespace std::chrono_literals;

namespace {

const QString fixtureApp = QStringLiteral("chat_fixture");

class CaptureEngineDesktopTest : public desktop::CaptureEngineTest {
protected:
    void SetUp() override {
        if (auto missing = desktop::missingComponent())
            GTEST_SKIP() << missing->toStdString();
        ASSERT_TRUE(desktop::enterTestDisplay());
        // Return sends in this mode, as in a chat app: the draft moves above the field, which empties.
        fixture = std::make_unique<desktop::ChatFixture>(
            QStringList{QStringLiteral("CHAT_FIXTURE_MODE=transcript")});
        ASSERT_TRUE(fixture->started());
        keys = std::make_unique<XTestDriver>();
        ASSERT_TRUE(keys->available());
        workspace = std::make_shared<X11Workspace>();
        ASSERT_TRUE(fixture->command(QStringLiteral("focus prompt")));
        ASSERT_TRUE(desktop::waitUntil(
            [&] {
                const auto front = workspace->frontmostApplication();
                return front && front->processIdentifier == fixture->pid();
            },
            10s))
            << "the fixture's window never became active";
    }

    void TearDown() override {
        CaptureEngineTest::TearDown();
        keepLog();
    }

    void startEngine(bool allowFixture) {
        Config::Values values = Config::Values::compiledDefaults();
        if (allowFixture)
            values.allowlist.insert(fixtureApp);
        CaptureEngineTest::startEngine(values);
    }

    std::unique_ptr<desktop::ChatFixture> fixture;
};

TEST_F(CaptureEngineDesktopTest, TextTypedAndSentReachesTheHookOnce) {
    startEngine(true);
    ASSERT_TRUE(desktop::waitUntil(
        [&] { return logText().contains(QStringLiteral("AX value observer installed for chat_fixture")); },
        10s))
        << logText().toStdString();
    const QString prompt = QStringLiteral("please summarise the release notes");
    type(prompt);
    ASSERT_TRUE(desktop::waitUntil(
        [&] {
            // Read whole by a value change or by the poll (whose line names the role), whichever is first.
            return logText().contains(QRegularExpression(QStringLiteral("in chat_fixture( role=\\S*)?: 34 chars")));
        }, 10s))
        << logText().toStdString();
    keys->chord({}, XTestDriver::Return);
    keys->sync();
    ASSERT_TRUE(desktop::waitUntil([&] { return !received().empty(); }, 5s)) << logText().toStdString();
    runFor(1500ms);
    const auto got = received();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].text, prompt);
    EXPECT_EQ(got[0].bundleID, fixtureApp);
    const QString log = logText();
    EXPECT_EQ(log.count(QStringLiteral("send confirmed (")), 1);
    EXPECT_FALSE(log.contains(QStringLiteral("release notes")));
}

TEST_F(CaptureEngineDesktopTest, ThePasswordFieldAndAnAppOffTheAllowlistGiveNothing) {
    startEngine(true);
    ASSERT_TRUE(desktop::waitUntil(
        [&] { return logText().contains(QStringLiteral("AX value observer installed for chat_fixture")); },
        10s));
    ASSERT_TRUE(fixture->command(QStringLiteral("focus password")));
    type(QStringLiteral("another secret word"));
    runFor(1000ms);
    keys->chord({}, XTestDriver::Return);
    keys->sync();
    runFor(2500ms);
    EXPECT_TRUE(received().empty());
    EXPECT_FALSE(logText().contains(QStringLiteral("secret")));
    engine->stop();

    // The same app, not on the allowlist: typed and sent, nothing is read.
    startEngine(false);
    ASSERT_TRUE(fixture->command(QStringLiteral("focus prompt")));
    type(QStringLiteral("a prompt nobody may read"));
    runFor(1000ms);
    keys->chord({}, XTestDriver::Return);
    keys->sync();
    runFor(1500ms);
    EXPECT_TRUE(received().empty());
    EXPECT_TRUE(logText().contains(QStringLiteral("frontmost: chat_fixture (allowlisted: false)")));
}

} // namespace
