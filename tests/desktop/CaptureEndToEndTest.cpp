// The capture engine end to end in the chat fixture (Qt on xcb): a sent prompt is stored once,
// redacted and scored; a paused send and an app off the allowlist store nothing; the published field
// follows the window.
#include "CaptureEndToEnd.h"

#include "ui/panels/DiagnosticsReport.h"

#include <QProcess>
#include <QStandardPaths>

using namespace capture_e2e;
using namespace desktop;

namespace {

const QString fixtureID = QStringLiteral("chat_fixture");

class CaptureEndToEndTest : public EndToEndFixture {
public:
    void SetUp() override {
        if (auto missing = missingComponent())
            GTEST_SKIP() << "the test desktop is incomplete: " << missing->toStdString();
        ASSERT_TRUE(enterTestDisplay()) << "no X display: run the tests through tests/run-in-session.sh";
        ASSERT_TRUE(Accessibility::current()->isProcessTrusted());
        keys = std::make_unique<XTestDriver>();
        ASSERT_TRUE(keys->available());
        fixture = std::make_unique<ChatFixture>(QStringList{QStringLiteral("CHAT_FIXTURE_MODE=send")});
        ASSERT_TRUE(fixture->started());
        ASSERT_TRUE(waitUntil(
            [&] {
                const auto front = Workspace::current()->frontmostApplication();
                return front && front->processIdentifier == fixture->pid();
            },
            10s))
            << "the chat fixture never came to the front";
    }
    ~CaptureEndToEndTest() override {
        if (engine)
            engine->stop();
        if (!::testing::Test::IsSkipped())
            keepLog();
    }

    // Types a draft and waits until the engine has published the field it is typed in.
    void typeDraft(const QString& text) {
        type(*keys, text);
        ASSERT_TRUE(waitUntil([&] { return engine->promptFieldHandle().has_value(); }, 10s))
            << "the engine never bound the fixture's prompt";
        waitUntil([] { return false; }, 600ms); // a few polls see the whole draft
    }

    std::unique_ptr<XTestDriver> keys;
    std::unique_ptr<ChatFixture> fixture;
};

TEST_F(CaptureEndToEndTest, ASentPromptIsStoredRedactedAndScoredOnce) {
    startEngine(values({fixtureID}));
    typeDraft(sentPrompt);
    pressReturn(*keys);
    ASSERT_TRUE(rowsReach(1)) << "the send was never stored";
    ASSERT_TRUE(staysAt(1));
    const auto stored = rows();
    EXPECT_EQ(stored[0].source, fixtureID);
    EXPECT_EQ(stored[0].text, sentPrompt);
    EXPECT_EQ(stored[0].redactedText, redacted);
    EXPECT_EQ(store.allRealUnassistedPrompts().size(), 1); // kind "none"
    ASSERT_TRUE(waitUntil([&] { return scoreRequests().size() >= 1; }, 10s)) << "no score request";
    waitUntil([] { return false; }, 300ms);
    const auto requests = scoreRequests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_FALSE(requests[0].body.contains("jane.doe"));
    EXPECT_TRUE(requests[0].body.contains("[REDACTED_EMAIL]"));
    // The glyph docks to the fixture's field: a plain app, no standalone glyph.
    const auto field = lastPublished();
    ASSERT_TRUE(field.has_value());
    EXPECT_EQ(field->bundleID, fixtureID);
    EXPECT_FALSE(field->usesStandaloneGlyph);

    // The diagnostics report over this run's log holds neither the prompt, its address nor the token.
    const QString report = DiagnosticsReport::build(DiagnosticsReport::Facts{}, DiagnosticsReport::readLog());
    ASSERT_FALSE(report.contains("(log unavailable)"));
    const QByteArray token = requests[0].header("Authorization").mid(7);
    ASSERT_FALSE(token.isEmpty());
    for (const QString& secret : {QStringLiteral("summarise the thread"), QStringLiteral("jane.doe"),
                                  QStringLiteral("example.com"), QString::fromLatin1(token)})
        EXPECT_FALSE(report.contains(secret)) << secret.toStdString();
}

TEST_F(CaptureEndToEndTest, APausedSendIsNeverStoredAndTheNextOneIs) {
    startEngine(values({fixtureID}));
    typeDraft(QStringLiteral("a draft typed before the pause"));
    paused = true;
    pressReturn(*keys);
    EXPECT_TRUE(staysAt(0));
    paused = false;
    EXPECT_TRUE(staysAt(0)) << "the paused send was stored after resuming";
    typeDraft(QStringLiteral("the next prompt after the pause"));
    pressReturn(*keys);
    ASSERT_TRUE(rowsReach(1));
    EXPECT_TRUE(staysAt(1));
    EXPECT_EQ(rows()[0].text, QStringLiteral("the next prompt after the pause"));
}

TEST_F(CaptureEndToEndTest, AnAppOffTheAllowlistStoresNothing) {
    startEngine(values());
    type(*keys, QStringLiteral("a prompt in an app nobody allowed"));
    waitUntil([] { return false; }, 600ms);
    pressReturn(*keys);
    EXPECT_TRUE(staysAt(0));
    EXPECT_FALSE(engine->promptFieldHandle().has_value());
}

TEST_F(CaptureEndToEndTest, AMinimisedWindowPublishesNothingUntilRestored) {
    REQUIRE_PROGRAMS(QStringLiteral("xdotool"));
    startEngine(values({fixtureID}));
    typeDraft(QStringLiteral("a draft in a window about to be minimised"));
    ASSERT_TRUE(waitUntil([&] { return lastPublished().has_value(); }, 5s));
    QProcess xdotool;
    const QString pid = QString::number(fixture->pid());
    xdotool.start(QStringLiteral("xdotool"),
                  {"search", "--pid", pid, "--name", "Chat fixture", "windowminimize"});
    ASSERT_TRUE(xdotool.waitForFinished(5000));
    EXPECT_TRUE(waitUntil([&] { return !lastPublished().has_value() && !engine->promptFieldHandle(); }, 10s))
        << "the minimised window's field is still published";
    xdotool.start(QStringLiteral("xdotool"),
                  {"search", "--pid", pid, "--name", "Chat fixture", "windowactivate"});
    ASSERT_TRUE(xdotool.waitForFinished(5000));
    fixture->command(QStringLiteral("focus prompt"));
    EXPECT_TRUE(waitUntil([&] { return lastPublished().has_value() && engine->promptFieldHandle(); }, 10s))
        << "the restored window's field never came back";
}

} // namespace
