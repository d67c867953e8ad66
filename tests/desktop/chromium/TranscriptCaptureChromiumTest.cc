// The transcript capture over AT-SPI against a chat page in Chromium: a contenteditable composer,
// each sent message one pre-wrapped block, a Send button, a search field, and "new chat", which
// pushes a new path as the ChatGPT app's pages do.
#include "../DesktopSupport.h"

#include "Platform/accessibility/AtspiAccessibility.h"
#include "Platform/input/testing/XTestDriver.h"
#include "core/Logger.h"
#include "support/ChromiumBrowser.h"
#include "support/LoopbackServer.h"
#include "support/TempRoot.h"
#include "transcript/ChatGPTTranscriptCapture.h"

#include <QElapsedTimer>
#include <QFile>
#include <gtest/gtest.h>

#include <map>
#include <thread>

using namespace desktop;
using namespace std::chrono_literals;

namespace {

const QString chat = QStringLiteral("com.openai.chat");

const QByteArray page = R"html(<!doctype html>
<html><head><title>ChatGPT</title></head><body>
<input id="search" type="search" aria-label="Search chats">
<button id="new" onclick="newChat()">New chat</button>
<main id="transcript"></main>
<div id="composer" contenteditable="true" role="textbox" aria-multiline="true" aria-label="Message"
     style="border:1px solid #888; min-height:3em"></div>
<button id="send" aria-label="Send" onclick="send()">&#x2191;</button>
<script>
  const composer = document.getElementById('composer');
  function send() {
    const text = composer.innerText.replace(/\n$/, '');
    if (!text.trim()) return;
    const message = document.createElement('div');
    message.style.whiteSpace = 'pre-wrap';
    message.textContent = text;
    document.getElementById('transcript').appendChild(message);
    composer.textContent = '';
  }
  function newChat() {
    history.pushState({}, '', '/c/' + Date.now());
    document.getElementById('transcript').textContent = '';
    composer.focus();
  }
  composer.addEventListener('keydown', (e) => {
    if (e.key === 'Enter' && !e.shiftKey) { e.preventDefault(); send(); }
  });
  // Return in the search field sends the draft too: the transcript shows it, yet no intent was seen.
  document.getElementById('search').addEventListener('keydown', (e) => { if (e.key === 'Enter') send(); });
  window.addEventListener('load', () => composer.focus());
</script>
</body></html>
)html";

class TranscriptCaptureChromiumTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (auto missing = chromiumMissing())
            GTEST_SKIP() << missing->toStdString();
        ASSERT_TRUE(enterTestDisplay());
        ChromiumBrowser::servePage(server, page);
        ChromiumBrowser::Options options;
        options.hosts = {QStringLiteral("chat.pondrel.test")};
        options.disableQuic = false;
        options.disableNotifications = false;
        ASSERT_TRUE(browser.start(server.port(), options));
        keys = std::make_unique<XTestDriver>();
        ASSERT_TRUE(keys->available());
        // One service for the whole program, as the application has it.
        ax = Accessibility::current();
        ASSERT_TRUE(ax->isProcessTrusted());
        reader = std::make_shared<TranscriptAXReader>(ax);
        capture = std::make_unique<ChatGPTTranscriptCapture>(reader);
        ASSERT_TRUE(waitUntil(
            [&] {
                const auto focused = ax->copyAttributeValue(app(), QStringLiteral("AXFocusedUIElement"));
                if (focused.ok() && focused.value.element() &&
                    textAttribute(*ax, *focused.value.element(), QStringLiteral("AXDOMIdentifier")) ==
                        QLatin1String("composer")) {
                    composer = focused.value.element();
                    return true;
                }
                // The page may come up without focus: focus the composer through accessibility.
                const auto window = reader->focusedWindow(pid());
                if (!window)
                    return false;
                if (auto field = findElement(
                        *ax, *window,
                        [&](const AXElement& e) {
                            return textAttribute(*ax, e, QStringLiteral("AXDOMIdentifier")) ==
                                   QLatin1String("composer");
                        },
                        20))
                    ax->setAttributeValue(*field, QStringLiteral("AXFocused"), AXValue(true));
                return false;
            },
            30s))
            << "Chromium never showed the page's composer as focused";
    }
    void TearDown() override {
        browser.stop();
    }

    pid_t pid() const { return browser.pid(); }
    AXElement app() { return ax->application(pid()); }

    void type(const QString& text) {
        for (const QChar c : text)
            keys->chord({}, usKeycodes().at(c));
        keys->sync();
    }
    void pressReturn() {
        keys->chord({}, XTestDriver::Return);
        keys->sync();
        capture->submitIntent(chat, pid(), QDateTime::currentDateTimeUtc(), std::nullopt);
    }

    void tick() {
        const auto value = ax->copyAttributeValue(*composer, QStringLiteral("AXValue"));
        const QString draft = value.ok() ? value.value.text().value_or(QString()) : QString();
        const auto hint = ax->copyAttributeValue(*composer, QStringLiteral("AXWindow"));
        capture->observeDraft(draft, chat, *composer, hint.ok() ? hint.value.element() : std::nullopt, pid(),
                              CaptureHealthContext{}, 1);
        for (auto& send : capture->poll(chat, pid()))
            sends.push_back(std::move(send));
        lastDraft = draft;
    }
    bool tickUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
        return waitUntil(
            [&] {
                tick();
                if (done())
                    return true;
                std::this_thread::sleep_for(200ms);
                return done();
            },
            timeout);
    }
    void tickFor(std::chrono::milliseconds span) {
        QElapsedTimer timer;
        timer.start();
        tickUntil([&] { return timer.elapsed() > span.count(); }, span + 2s);
    }
    void typeAndSettle(const QString& prompt) {
        type(prompt);
        ASSERT_TRUE(tickUntil([&] { return lastDraft.trimmed() == prompt; }, 10s))
            << "the draft never showed";
        tickFor(1200ms); // a complete scan gives the draft its baseline
    }
    QString logText() {
        QFile file(Logger::fileURL());
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }

    TempRoot root;
    LoopbackServer server;
    ChromiumBrowser browser;
    std::unique_ptr<XTestDriver> keys;
    std::shared_ptr<Accessibility> ax;
    std::shared_ptr<TranscriptAXReader> reader;
    std::unique_ptr<ChatGPTTranscriptCapture> capture;
    std::optional<AXElement> composer;
    std::vector<CaptureConfirmedSend> sends;
    QString lastDraft;
};

TEST_F(TranscriptCaptureChromiumTest, ReturnSendsOnePrompt) {
    const QString prompt = QStringLiteral("explain the difference");
    typeAndSettle(prompt);
    pressReturn();
    tickUntil([&] { return !sends.empty(); }, 8s);
    ASSERT_EQ(sends.size(), 1u);
    EXPECT_EQ(sends[0].text, prompt);
    tickFor(1500ms);
    EXPECT_EQ(sends.size(), 1u);
    EXPECT_FALSE(logText().contains(prompt));
}

TEST_F(TranscriptCaptureChromiumTest, ReturnInTheSearchFieldIsNoIntent) {
    const QString prompt = QStringLiteral("draft kept aside");
    typeAndSettle(prompt);
    // Focus moves to the search field, where Return makes the page send the draft by itself.
    const auto window = reader->focusedWindow(pid());
    ASSERT_TRUE(window);
    const auto search = findElement(
        *ax, *window,
        [&](const AXElement& e) {
            return textAttribute(*ax, e, QStringLiteral("AXDOMIdentifier")) == QLatin1String("search");
        },
        20);
    ASSERT_TRUE(search);
    ax->setAttributeValue(*search, QStringLiteral("AXFocused"), AXValue(true));
    ASSERT_TRUE(waitUntil(
        [&] {
            const auto focused = ax->copyAttributeValue(app(), QStringLiteral("AXFocusedUIElement"));
            return focused.ok() && focused.value.element() == search;
        },
        5s));
    pressReturn();
    ASSERT_TRUE(tickUntil([&] { return lastDraft.trimmed().isEmpty(); }, 5s)) << "the page kept the draft";
    tickFor(2000ms);
    EXPECT_TRUE(sends.empty());
}

TEST_F(TranscriptCaptureChromiumTest, NewChatDropsThePendingDraft) {
    const QString prompt = QStringLiteral("forgotten draft");
    typeAndSettle(prompt);
    pressReturn();
    // "New chat" before the confirming scan: the document changes under the pending send.
    const auto window = reader->focusedWindow(pid());
    ASSERT_TRUE(window);
    const auto button = findElement(
        *ax, *window,
        [&](const AXElement& e) {
            return textAttribute(*ax, e, QStringLiteral("AXDOMIdentifier")) == QLatin1String("new");
        },
        20);
    ASSERT_TRUE(button);
    const auto before = reader->documentIdentity(*window).value;
    // The page's own button, pressed through its accessible action stand-in: focus and Return.
    ax->setAttributeValue(*button, QStringLiteral("AXFocused"), AXValue(true));
    // Focus moves asynchronously; a Return sent before it lands goes to the emptied composer.
    ASSERT_TRUE(waitUntil(
        [&] {
            const auto focused = ax->copyAttributeValue(app(), QStringLiteral("AXFocusedUIElement"));
            return focused.ok() && focused.value.element() == button;
        },
        5s));
    keys->chord({}, XTestDriver::Return);
    keys->sync();
    ASSERT_TRUE(waitUntil([&] { return reader->documentIdentity(*window).value != before; }, 5s));
    tickFor(2500ms);
    EXPECT_TRUE(sends.empty());
    EXPECT_TRUE(logText().contains(QStringLiteral("chatgpt transcript capture: conversation_changed")));
}

} // namespace
