#include "DesktopSupport.h"

#include "Platform/input/testing/XTestDriver.h"
#include "core/Logger.h"
#include "support/TempRoot.h"
#include "transcript/ChatGPTTranscriptCapture.h"

#include <QElapsedTimer>
#include <QFile>
#include <gtest/gtest.h>

#include <map>
#include <thread>

namespace {

const QString chat = QStringLiteral("com.openai.chat");

// Drives the transcript capture the way the capture engine does: a draft reading every 0.2 s fed
// to observeDraft, the poll at the end of each tick, and the intent of a Return pressed.
class TranscriptCaptureQtTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (auto missing = desktop::missingComponent())
            GTEST_SKIP() << missing->toStdString();
        ASSERT_TRUE(desktop::enterTestDisplay());
        fixture = std::make_unique<desktop::ChatFixture>(
            QStringList{QStringLiteral("CHAT_FIXTURE_MODE=transcript")});
        ASSERT_TRUE(fixture->started());
        keys = std::make_unique<XTestDriver>();
        ASSERT_TRUE(keys->available());
        ax = Accessibility::current();
        reader = std::make_shared<TranscriptAXReader>(ax);
        capture = std::make_unique<ChatGPTTranscriptCapture>(reader);
        ASSERT_TRUE(fixture->command(QStringLiteral("focus prompt")));
        ASSERT_TRUE(desktop::waitUntil(
            [&] {
                window = reader->focusedWindow(fixture->pid());
                if (!window)
                    return false;
                composer = desktop::findElement(*ax, *window, [&](const AXElement& e) {
                    return desktop::textAttribute(*ax, e, QStringLiteral("AXRole")) ==
                           QLatin1String("AXTextArea");
                });
                return composer.has_value();
            },
            std::chrono::seconds(10)));
    }

    void type(const QString& text) {
        for (const QChar c : text) {
            if (c == QLatin1Char('\n')) {
                keys->chord({XTestDriver::ShiftL}, XTestDriver::Return);
                continue;
            }
            keys->chord({}, desktop::usKeycodes().at(c));
        }
        keys->sync();
    }

    // One engine tick: read the field, hand the reading over, poll.
    void tick() {
        const auto value = ax->copyAttributeValue(*composer, QStringLiteral("AXValue"));
        const QString draft = value.ok() ? value.value.text().value_or(QString()) : QString();
        const auto hint = ax->copyAttributeValue(*composer, QStringLiteral("AXWindow"));
        capture->observeDraft(draft, chat, *composer, hint.ok() ? hint.value.element() : std::nullopt,
                              fixture->pid(), CaptureHealthContext{}, 1);
        for (auto& send : capture->poll(chat, fixture->pid()))
            sends.push_back(std::move(send));
        lastDraft = draft;
    }

    // Ticks until `done` or the time-out.
    bool tickUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
        return desktop::waitUntil(
            [&] {
                tick();
                if (done())
                    return true;
                std::this_thread::sleep_for(std::chrono::milliseconds(200));
                return done();
            },
            timeout);
    }

    void sendWithReturn(const QString& prompt) {
        type(prompt);
        // The draft is seen and a complete scan has given it a baseline (scans are 0.5 s apart).
        ASSERT_TRUE(tickUntil([&] { return lastDraft == prompt; }, std::chrono::seconds(10)))
            << QString::fromLatin1(lastDraft.toUtf8().toPercentEncoding()).toStdString();
        QElapsedTimer settle;
        settle.start();
        tickUntil([&] { return settle.elapsed() > 1200; }, std::chrono::seconds(3));
        keys->chord({}, XTestDriver::Return);
        keys->sync();
        capture->submitIntent(chat, fixture->pid(), QDateTime::currentDateTimeUtc(), std::nullopt);
        tickUntil([&] { return !sends.empty(); }, std::chrono::seconds(8));
    }

    QString logText() {
        QFile file(Logger::fileURL());
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }

    TempRoot root;
    std::unique_ptr<desktop::ChatFixture> fixture;
    std::unique_ptr<XTestDriver> keys;
    std::shared_ptr<Accessibility> ax;
    std::shared_ptr<TranscriptAXReader> reader;
    std::unique_ptr<ChatGPTTranscriptCapture> capture;
    std::optional<AXElement> window;
    std::optional<AXElement> composer;
    std::vector<CaptureConfirmedSend> sends;
    QString lastDraft;
};

TEST_F(TranscriptCaptureQtTest, ReturnSendsOnePrompt) {
    const QString prompt = QStringLiteral("please summarise this");
    sendWithReturn(prompt);
    ASSERT_EQ(sends.size(), 1u);
    EXPECT_EQ(sends[0].text, prompt);
    EXPECT_EQ(sends[0].bundleID, chat);
    // Nothing more arrives from the same appearance.
    QElapsedTimer quiet;
    quiet.start();
    tickUntil([&] { return quiet.elapsed() > 1500; }, std::chrono::seconds(3));
    EXPECT_EQ(sends.size(), 1u);
    EXPECT_FALSE(logText().contains(prompt));
}

TEST_F(TranscriptCaptureQtTest, TwoLinePromptConfirmsByItsLines) {
    const QString prompt = QStringLiteral("first line here\nand the second");
    sendWithReturn(prompt);
    ASSERT_EQ(sends.size(), 1u);
    EXPECT_EQ(sends[0].text, prompt);
    const QString log = logText();
    EXPECT_FALSE(log.contains(QStringLiteral("first line here")));
    EXPECT_FALSE(log.contains(QStringLiteral("and the second")));
}

} // namespace
