// The capture engine end to end in Chromium: a prompt sent on the chat page at claude.ai is stored
// once, redacted and scored; the same page under another host stores nothing.
#include "../CaptureEndToEnd.h"

#include "support/ChromiumBrowser.h"
#include "support/LoopbackServer.h"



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

class CaptureEndToEndChromiumTest : public EndToEndFixture {
public:
    void SetUp() override {
        if (auto missing = chromiumMissing())
            GTEST_SKIP() << missing->toStdString();
        ASSERT_TRUE(enterTestDisplay()) << "no X display: run the tests through tests/run-in-session.sh";
        ASSERT_TRUE(Accessibility::current()->isProcessTrusted());
        keys = std::make_unique<XTestDriver>();
        ASSERT_TRUE(keys->available());
        ChromiumBrowser::servePage(web, page);
    }
    ~CaptureEndToEndChromiumTest() override {
        if (engine)
            engine->stop();
        browser.stop();
        if (!::testing::Test::IsSkipped())
            keepLog();
    }

    // Chromium showing the page under `host`, its text area focused.
    void open(const QString& host) {
        ChromiumBrowser::Options options;
        options.hosts = {host};
        ASSERT_TRUE(browser.start(web.port(), options));
        auto ax = Accessibility::current();
        const QString id = QStringLiteral("prompt-textarea");
        ASSERT_TRUE(waitUntil(
            [&] {
                const AXElement app = ax->application(browser.pid());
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
    ChromiumBrowser browser;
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
