// The engine's hand-offs: the bound composer is published for the prompt widget and follows its
// window (but reads nothing while paused), confirmed sends are stored by default, and the desktop
// chat apps' drafts and sends go through their transcript.
#include "CaptureEngineHarness.h"

#include "capture/NativeTranscriptWiring.h"
#include "store/Database.h"

#include "Platform/accessibility/ScreenGeometry.h"

namespace {

class CaptureHandOffTest : public CaptureEngineTest {
protected:
    CaptureHandOffTest() {
        place(window, QRectF(0, 0, 1200, 900));
        place(composer, QRectF(100, 700, 400, 40));
        ax->setAttribute(window, QStringLiteral("AXMinimized"), false);
    }
    // Accessibility frames (top-left origin) of the 1000-point-high screen.
    void place(const AXElement& element, const QRectF& raw) {
        ax->setAttribute(element, QStringLiteral("AXPosition"), raw.topLeft());
        ax->setAttribute(element, QStringLiteral("AXSize"), raw.size());
    }
    AXCapture::Environment withScreens() {
        AXCapture::Environment env = environment();
        env.screens = std::make_shared<FixedScreenGeometry>(
            std::vector<ScreenInfo>{{QRectF(0, 0, 1280, 1000), QRectF(0, 0, 1280, 976), 1}});
        return env;
    }
    void watch() {
        engine->onFocusedPromptFieldChanged =
            [this](const std::optional<AXCapture::FocusedPromptField>& field) { published.push_back(field); };
    }
    std::vector<std::optional<AXCapture::FocusedPromptField>> published;
};

TEST_F(CaptureHandOffTest, TheBoundComposerIsPublishedAndFollowsItsWindowUnlessPaused) {
    engine = AXCapture::create(withScreens());
    watch();
    type(composer, QStringLiteral("a draft being typed"));
    started();
    poll();
    ASSERT_EQ(published.size(), 1u);
    ASSERT_TRUE(published[0].has_value());
    EXPECT_EQ(published[0]->bundleID, chatApp);
    EXPECT_EQ(published[0]->frame, QRectF(100, 260, 400, 40)); // 1000 - (700 + 40)
    EXPECT_FALSE(published[0]->usesStandaloneGlyph);
    ASSERT_TRUE(engine->promptFieldHandle().has_value());
    EXPECT_EQ(engine->promptFieldHandle()->element, composer);

    // The window moves: its notice republishes at once.
    place(composer, QRectF(150, 700, 400, 40));
    ax->postNotification(app, QStringLiteral("AXWindowMoved"));
    settle();
    ASSERT_EQ(published.size(), 2u);
    EXPECT_EQ(published[1]->frame, QRectF(150, 260, 400, 40));

    // Paused, a notice and a refresh read nothing and publish nothing; the handle stays.
    paused = true;
    poll();
    place(composer, QRectF(200, 700, 400, 40));
    ax->clearCalls();
    ax->postNotification(app, QStringLiteral("AXWindowResized"));
    engine->requestPromptFieldFrameRefresh();
    settle();
    for (const auto& call : ax->calls())
        EXPECT_NE(call.element, composer)
            << call.operation.toStdString() << " " << call.attribute.toStdString();
    EXPECT_EQ(published.size(), 2u);
    EXPECT_TRUE(engine->promptFieldHandle().has_value());

    paused = false;
    engine->requestPromptFieldFrameRefresh();
    settle();
    ASSERT_EQ(published.size(), 3u);
    EXPECT_EQ(published[2]->frame, QRectF(200, 260, 400, 40));

    // No application in front (a minimised window leaves none): nothing stays published.
    workspace->setFrontmost(std::nullopt);
    poll();
    ASSERT_EQ(published.size(), 4u);
    EXPECT_FALSE(published[3].has_value());
    EXPECT_FALSE(engine->promptFieldHandle().has_value());
}

TEST_F(CaptureHandOffTest, ConfirmedSendsAreStoredAndCountedByDefault) {
    Database store(root.path() + QStringLiteral("/handoff.db"));
    store.open();
    AXCapture::Environment env = withScreens();
    env.persistence.store = &store;
    env.persistence.markCaptureVerified = [] {};
    env.persistence.track = [](const QString&, const QVariantMap&) {};
    env.persistence.scoreAndPulse = [](const Database::PromptRow&, bool) {};
    engine = AXCapture::create(env);
    started();
    const CaptureConfirmedSend send{QStringLiteral("a prompt confirmed by time-out"), chatApp,
                                    AXCaptureTestAccess::healthContext(*engine),
                                    AXCaptureTestAccess::telemetry(*engine)->currentToken()};
    ASSERT_TRUE(send.token.has_value());
    AXCaptureTestAccess::persist(*engine, send, QStringLiteral("timeout"));
    ASSERT_TRUE(CapturePersistence::waitForPersistsInFlight(std::chrono::seconds(10)));
    const auto rows = store.rawPromptsSince(QStringLiteral("2000-01-01"));
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0].source, chatApp);
    EXPECT_EQ(counter(CaptureHealthTelemetry::Counter::sendConfirmedTimeout), 1);
    EXPECT_EQ(counter(CaptureHealthTelemetry::Counter::persistSuccess), 1);
    EXPECT_EQ(logCount(QStringLiteral("persisted prompt (30 chars, none) from ") + chatApp), 1);
}

// Records what the wiring hands the transcript capture.
class RecordingTranscript final : public NativeTranscriptTarget {
public:
    void reset() override { ++resets; }
    void observeDraft(const QString& text, const QString& bundleID, const AXElement&,
                      const std::optional<AXElement>&, pid_t, const CaptureHealthContext&,
                      std::optional<std::uint64_t>) override {
        std::lock_guard guard(mutex);
        drafts.push_back(bundleID + QLatin1Char(':') + text);
    }
    void submitIntent(const QString&, pid_t, const QDateTime&, std::optional<QPointF>) override {}
    void retainAllowedBundles(const QSet<QString>&) override {}
    std::vector<CaptureConfirmedSend> poll(const QString&, pid_t) override {
        std::lock_guard guard(mutex);
        return std::exchange(confirmations, {});
    }
    std::mutex mutex;
    std::atomic<int> resets{0};
    QStringList drafts;
    std::vector<CaptureConfirmedSend> confirmations;
};

TEST_F(CaptureHandOffTest, TheDesktopChatAppsSendsAreTheirTranscripts) {
    const QString chatGPT = QStringLiteral("com.openai.chat");
    Config::Values values = config->values();
    values.allowlist.insert(chatGPT);
    config = std::make_unique<Config>(values);
    workspace->setFrontmost(RunningApplication{chatPid, chatGPT, QStringLiteral("ChatGPT"), {}});
    make();
    auto transcript = std::make_shared<RecordingTranscript>();
    engine->configureNativeTranscriptCapture(transcript);
    type(composer, QStringLiteral("a draft in the ChatGPT app"));
    started();
    poll();
    {
        std::lock_guard guard(transcript->mutex);
        ASSERT_FALSE(transcript->drafts.isEmpty());
        EXPECT_EQ(transcript->drafts.last(), chatGPT + QStringLiteral(":a draft in the ChatGPT app"));
    }
    // The field empties: no send of the engine's own, whatever the wait.
    type(composer, QString());
    poll(2);
    EXPECT_TRUE(persisted().empty());
    // The transcript confirms it: stored as a verified submission.
    {
        std::lock_guard guard(transcript->mutex);
        transcript->confirmations = {
            {QStringLiteral("a draft in the ChatGPT app"), chatGPT, {}, std::nullopt}};
    }
    poll();
    const auto sent = persisted();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].text, QStringLiteral("a draft in the ChatGPT app"));
    EXPECT_TRUE(sent[0].verified);
    EXPECT_EQ(logCount(QStringLiteral("send confirmed (chatgpt-transcript) in com.openai.chat: 26 chars")),
              1);
    engine->stop();
    EXPECT_GE(transcript->resets.load(), 1);
}

} // namespace
