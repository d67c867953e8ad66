// The capture engine end to end in Chromium: a prompt sent on the chat page at claude.ai is stored
// once, redacted and scored; the same page under another host stores nothing.
#include "../CaptureEndToEnd.h"

#include "support/LoopbackServer.h"

#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <unistd.h>

using namespace capture_e2e;
using namespace desktop;

namespace {

// Return without Shift sends: the field empties, as the chat sites' composers do.
const QByteArray page = R"(<!doctype html>
<html><head><title>Claude</title></head><body>
<div style="padding:12px;border:1px solid #888;width:560px">
<textarea id="prompt-textarea" placeholder="Message Claude" style="width:500px;height:80px;box-sizing:border-box"></textarea>
<button id="send" aria-label="Send message">Send</button>
</div>
<script>
  const field = document.getElementById('prompt-textarea');
  field.addEventListener('keydown', (e) => {
    if (e.key === 'Enter' && !e.shiftKey) { e.preventDefault(); field.value = ''; }
  });
  window.addEventListener('load', () => field.focus());
</script>
</body></html>
)";

const QString chromiumID = QStringLiteral("org.chromium.Chromium");

std::optional<QString> chromiumMissing() {
    if (auto missing = missingComponent())
        return QStringLiteral("the test desktop is incomplete: ") + *missing;
    if (QStandardPaths::findExecutable(QStringLiteral("chromium")).isEmpty())
        return QStringLiteral("Chromium is not installed");
    return std::nullopt;
}

class CaptureEndToEndChromiumTest : public EndToEndFixture {
public:
    void SetUp() override {
        if (auto missing = chromiumMissing())
            GTEST_SKIP() << missing->toStdString();
        ASSERT_TRUE(enterTestDisplay()) << "no X display: run the tests through tests/run-in-session.sh";
        ASSERT_TRUE(Accessibility::current()->isProcessTrusted());
        keys = std::make_unique<XTestDriver>();
        ASSERT_TRUE(keys->available());
        auto reply = LoopbackServer::Reply::text(200, page);
        reply.contentType = "text/html; charset=utf-8";
        web.route("GET", QStringLiteral("/"), reply);
    }
    ~CaptureEndToEndChromiumTest() override {
        if (engine)
            engine->stop();
        if (browser.state() != QProcess::NotRunning) {
            browser.terminate();
            if (!browser.waitForFinished(5000)) {
                browser.kill();
                browser.waitForFinished(5000);
            }
        }
        if (!::testing::Test::IsSkipped())
            keepLog();
    }

    // Chromium showing the page under `host`, its text area focused.
    void open(const QString& host) {
        QStringList arguments{
            QStringLiteral("--force-renderer-accessibility"),
            QStringLiteral("--disable-gpu"),
            QStringLiteral("--no-first-run"),
            QStringLiteral("--disable-background-networking"),
            QStringLiteral("--disable-component-update"),
            QStringLiteral("--disable-sync"),
            QStringLiteral("--disable-quic"),
            QStringLiteral("--password-store=basic"),
            QStringLiteral("--disable-notifications"),
            QStringLiteral("--user-data-dir=") + profile.path(),
            QStringLiteral("--window-position=0,0"),
            QStringLiteral("--window-size=1000,800"),
            QStringLiteral("--host-resolver-rules=MAP %1 127.0.0.1:%2").arg(host).arg(web.port())};
        if (getuid() == 0)
            arguments << QStringLiteral("--no-sandbox") << QStringLiteral("--test-type");
        arguments << QStringLiteral("http://%1/").arg(host);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove(QStringLiteral("LD_PRELOAD"));
        browser.setProcessEnvironment(env);
        browser.setStandardOutputFile(QProcess::nullDevice());
        browser.setStandardErrorFile(QProcess::nullDevice());
        browser.start(QStringLiteral("chromium"), arguments);
        ASSERT_TRUE(browser.waitForStarted(10000));
        auto ax = Accessibility::current();
        const QString id = QStringLiteral("prompt-textarea");
        ASSERT_TRUE(waitUntil(
            [&] {
                const AXElement app = ax->application(pid_t(browser.processId()));
                const auto focused = ax->copyAttributeValue(app, QStringLiteral("AXFocusedUIElement"));
                if (focused.ok() && focused.value.element() &&
                    textAttribute(*ax, *focused.value.element(), QStringLiteral("AXDOMIdentifier")) == id)
                    return true;
                const auto window = ax->copyAttributeValue(app, QStringLiteral("AXFocusedWindow"));
                if (!window.ok() || !window.value.element())
                    return false;
                if (auto field = findElement(
                        *ax, *window.value.element(),
                        [&](const AXElement& e) {
                            return textAttribute(*ax, e, QStringLiteral("AXDOMIdentifier")) == id;
                        },
                        20))
                    ax->setAttributeValue(*field, QStringLiteral("AXFocused"), AXValue(true));
                return false;
            },
            30s))
            << "Chromium never showed the page's text area as focused";
    }

    void typeDraft(const QString& text) {
        type(*keys, text);
        waitUntil([] { return false; }, 800ms);
    }

    LoopbackServer web;
    QTemporaryDir profile;
    QProcess browser;
    std::unique_ptr<XTestDriver> keys;
};

TEST_F(CaptureEndToEndChromiumTest, APromptSentAtClaudeIsStoredRedactedAndScoredOnce) {
    open(QStringLiteral("claude.ai"));
    startEngine(values());
    typeDraft(sentPrompt);
    ASSERT_TRUE(waitUntil([&] { return engine->promptFieldHandle().has_value(); }, 10s))
        << "the engine never bound the page's text area";
    pressReturn(*keys);
    ASSERT_TRUE(rowsReach(1)) << "the send was never stored";
    ASSERT_TRUE(staysAt(1));
    const auto stored = rows();
    EXPECT_EQ(stored[0].source, chromiumID);
    EXPECT_EQ(stored[0].text, sentPrompt);
    EXPECT_EQ(stored[0].redactedText, redacted);
    EXPECT_EQ(store.allRealUnassistedPrompts().size(), 1);
    ASSERT_TRUE(waitUntil([&] { return scoreRequests().size() >= 1; }, 10s)) << "no score request";
    waitUntil([] { return false; }, 300ms);
    const auto requests = scoreRequests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_FALSE(requests[0].body.contains("jane.doe"));
    const auto field = lastPublished();
    ASSERT_TRUE(field.has_value());
    EXPECT_EQ(field->bundleID, chromiumID);
}

TEST_F(CaptureEndToEndChromiumTest, TheSamePageUnderAnotherHostStoresNothing) {
    open(QStringLiteral("example.org"));
    startEngine(values());
    typeDraft(QStringLiteral("a prompt on a site nobody allowed"));
    pressReturn(*keys);
    EXPECT_TRUE(staysAt(0));
    EXPECT_FALSE(engine->promptFieldHandle().has_value());
    EXPECT_TRUE(scoreRequests().empty());
}

} // namespace
