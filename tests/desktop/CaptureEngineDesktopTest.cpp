// The capture engine on the real accessibility bus and window system, against the chat fixture:
// text typed with XTest and then sent reaches the persist hook once; the password field and an app
// off the allowlist give nothing. The log is left in build/capture-desktop/.
#include "DesktopSupport.h"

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

// US-layout keycodes of what the prompts below are typed from.
const std::map<QChar, uint8_t>& keycodes() {
    static const std::map<QChar, uint8_t> codes{
        {'q', 24}, {'w', 25}, {'e', 26}, {'r', 27}, {'t', 28}, {'y', 29}, {'u', 30}, {'i', 31}, {'o', 32},
        {'p', 33}, {'a', 38}, {'s', 39}, {'d', 40}, {'f', 41}, {'g', 42}, {'h', 43}, {'j', 44}, {'k', 45},
        {'l', 46}, {'z', 52}, {'x', 53}, {'c', 54}, {'v', 55}, {'b', 56}, {'n', 57}, {'m', 58}, {' ', 65}};
    return codes;
}

struct Send {
    QString text;
    QString bundleID;
};

class CaptureEngineDesktopTest : public ::testing::Test {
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
        if (engine)
            engine->stop();
        engine.reset();
        // Left for people to read; the test itself checks it too.
        const QString folder = QStringLiteral(PONDREL_BUILD_DIR) + QStringLiteral("/capture-desktop");
        QDir().mkpath(folder);
        const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
        QFile out(folder + QLatin1Char('/') + QString::fromLatin1(test->test_suite_name()) +
                  QLatin1Char('.') + QString::fromLatin1(test->name()) + QStringLiteral(".log"));
        if (out.open(QIODevice::WriteOnly | QIODevice::Truncate))
            out.write(logText().toUtf8());
    }

    void startEngine(bool allowFixture) {
        Config::Values values = Config::Values::compiledDefaults();
        if (allowFixture)
            values.allowlist.insert(fixtureApp);
        config = std::make_unique<Config>(values);
        CaptureWatchdog::Environment watch;
        watch.defaults = &defaults;
        watch.trusted = [] { return true; };
        watch.paused = [](const QDateTime&) { return false; };
        watchdog = std::make_unique<CaptureWatchdog>(watch);
        AXCapture::Environment env;
        env.workspace = workspace;
        env.config = config.get();
        env.defaults = &defaults;
        env.watchdog = watchdog.get();
        env.track = [](const QString&, const QVariantMap&, quint64) {};
        engine = AXCapture::create(env);
        engine->setPersistHook([this](const QString& prompt, const QString& bundleID,
                                      const CaptureHealthContext&, std::optional<quint64>, bool) {
            std::lock_guard lock(mutex);
            sends.push_back({prompt, bundleID});
        });
        engine->start();
    }

    void type(const QString& text) {
        for (const QChar c : text)
            keys->chord({}, keycodes().at(c));
        keys->sync();
    }

    QString logText() {
        QFile file(Logger::fileURL());
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }

    std::vector<Send> received() {
        std::lock_guard lock(mutex);
        return sends;
    }

    // Runs the main thread for `duration`.
    void runFor(std::chrono::milliseconds duration) {
        QElapsedTimer timer;
        timer.start();
        desktop::waitUntil([&] { return timer.elapsed() >= duration.count(); }, duration + 1s);
    }

    TempRoot root;
    UserDefaults defaults;
    std::unique_ptr<desktop::ChatFixture> fixture;
    std::unique_ptr<XTestDriver> keys;
    std::shared_ptr<X11Workspace> workspace;
    std::unique_ptr<Config> config;
    std::unique_ptr<CaptureWatchdog> watchdog;
    std::shared_ptr<AXCapture> engine;
    std::mutex mutex;
    std::vector<Send> sends;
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
