// Binding the composer, the focus grace, value-change notices, browser pages and the recovery of a
// replaced composer in the desktop chat apps.
#include "CaptureEngineHarness.h"

#include <future>

using Access = AXCaptureTestAccess;
using Counter = CaptureHealthTelemetry::Counter;

namespace {

const QString chatGPT = QStringLiteral("com.openai.chat");
const QString chromium = QStringLiteral("org.chromium.Chromium");

} // namespace

TEST_F(CaptureEngineTest, ATypedDraftThatEmptiesIsStoredOnceWithItsText) {
    started();
    type(composer, QStringLiteral("  Summarise the meeting notes  "));
    poll();
    type(composer, QString());
    poll();
    poll(1);
    ASSERT_EQ(persisted().size(), 1u);
    EXPECT_EQ(persisted()[0].text, QStringLiteral("Summarise the meeting notes"));
    EXPECT_EQ(logCount(QStringLiteral("AX value observer installed for com.example.chat")), 1);
    EXPECT_EQ(logCount(QStringLiteral(
                  "possible send via poll in com.example.chat: 27 chars → 0 chars (confirming)")),
              1);
    for (const QString& line : logLines())
        EXPECT_FALSE(line.contains(QStringLiteral("meeting"))) << line.toStdString();
}

TEST_F(CaptureEngineTest, FocusOnAButtonKeepsTheComposerForTwoSeconds) {
    started();
    type(composer, QStringLiteral("draft kept while focus is away"));
    poll();
    const AXElement button = ax->addElement(window, QStringLiteral("AXButton"));
    ax->setFocusedElement(app, button);
    poll(); // arms the grace: deadline 2.0 s from now
    const QDateTime armed = clock->now();
    EXPECT_EQ(
        logCount(QStringLiteral("capture focus changed in com.example.chat; retaining composer for 2.0s")),
        1);
    type(composer, QStringLiteral("draft kept while focus is away, edited"));
    poll();
    EXPECT_EQ(logCount(QStringLiteral("text read via retained-composer in com.example.chat: 38 chars")), 1);
    poll(1.6); // 1.8 s after arming
    EXPECT_TRUE(Access::observed(*engine));
    poll(0.2); // 2.0 s
    EXPECT_EQ(armed.msecsTo(clock->now()), 2000);
    EXPECT_FALSE(Access::observed(*engine));
    EXPECT_EQ(logCount(QStringLiteral("capture focus grace ended in com.example.chat; releasing composer")),
              1);
    EXPECT_TRUE(Access::active(*engine).lastSeenValue.isEmpty());
    EXPECT_GE(counter(Counter::composerRoleMismatch), 1);
}

TEST_F(CaptureEngineTest, ValueChangeNoticesPassOnlyTheirGates) {
    struct Row {
        const char* name;
        std::function<void()> arrange;
        bool handled;
    };
    const AXElement other = ax->addElement(window, QStringLiteral("AXTextArea"));
    ax->setAttribute(other, QStringLiteral("AXValue"), QStringLiteral("another field's text"));
    AXElement notified = composer;
    const std::vector<Row> rows{
        {"the bound composer", [] {}, true},
        {"while paused", [&] { paused = true; }, false},
        {"untrusted", [&] { ax->setTrusted(false); }, false},
        {"another element", [&] { notified = other; }, false},
        {"another app in front",
         [&] {
             workspace->setFrontmost(RunningApplication{999, QStringLiteral("org.example.other"), {}, {}});
             QCoreApplication::processEvents();
         },
         false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        started();
        type(composer, QStringLiteral("first reading"));
        poll();
        ASSERT_TRUE(Access::observed(*engine));
        notified = composer;
        row.arrange();
        type(composer, QStringLiteral("first reading, changed"));
        ax->postNotification(notified, QStringLiteral("AXValueChanged"));
        settle();
        engine->stop();
        paused = false;
        ax->setTrusted(true);
        workspace->setFrontmost(RunningApplication{chatPid, chatApp, QStringLiteral("Chat"), {}});
        const bool read = Access::active(*engine).lastSeenValue == QStringLiteral("first reading, changed");
        EXPECT_EQ(read, row.handled);
        engine.reset();
    }
    EXPECT_EQ(logCount(QStringLiteral("text read via AXValueChanged in com.example.chat: 22 chars")), 1);
}

TEST_F(CaptureEngineTest, NoticesQueuedBehindABusyPollQueueAreReadOnce) {
    started();
    type(composer, QStringLiteral("first reading"));
    poll();
    ASSERT_TRUE(Access::observed(*engine));
    auto valueReads = [&] {
        int n = 0;
        for (const auto& call : ax->calls())
            n += call.operation == QLatin1String("read") && call.element == composer &&
                 call.attribute == QLatin1String("AXValue");
        return n;
    };
    // The poll queue is held (a poll or a transcript scan in progress) while the notices come.
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    Access::queue(*engine).async([released] { released.wait(); });
    type(composer, QStringLiteral("first reading, changed"));
    ax->clearCalls();
    for (int i = 0; i < 5; ++i)
        ax->postNotification(composer, QStringLiteral("AXValueChanged"));
    QCoreApplication::processEvents();
    release.set_value();
    settle();
    EXPECT_EQ(valueReads(), 1) << "one read answers every notice that waited";
    EXPECT_EQ(Access::active(*engine).lastSeenValue, QStringLiteral("first reading, changed"));
    // Once that read ran, the next notice is read again.
    type(composer, QStringLiteral("first reading, changed again"));
    ax->clearCalls();
    ax->postNotification(composer, QStringLiteral("AXValueChanged"));
    settle();
    EXPECT_EQ(valueReads(), 1);
    EXPECT_EQ(Access::active(*engine).lastSeenValue, QStringLiteral("first reading, changed again"));
    EXPECT_EQ(logCount(QStringLiteral("text read via AXValueChanged in com.example.chat: 22 chars")), 1);
    EXPECT_EQ(logCount(QStringLiteral("text read via AXValueChanged in com.example.chat: 28 chars")), 1);
}

TEST_F(CaptureEngineTest, BrowserPagesAreReadOnlyOnChatSites) {
    const pid_t browserPid = 6001;
    const AXElement browserApp = ax->addApplication(browserPid);
    const AXElement browserWindow = ax->addElement(browserApp, QStringLiteral("AXWindow"));
    const AXElement document = ax->addElement(browserWindow, QStringLiteral("AXWebArea"));
    const AXElement field = ax->addElement(document, QStringLiteral("AXTextArea"));
    ax->setAttribute(field, QStringLiteral("AXValue"), QStringLiteral("a question for the chat site"));
    ax->setFocusedElement(browserApp, field);
    struct Row {
        QString url;
        bool read;
    };
    const std::vector<Row> rows{
        {QStringLiteral("https://claude.ai/new"), true},
        {QStringLiteral("https://eu.claude.ai/chat/1"), true},
        {QStringLiteral("https://notclaude.ai/"), false},
        {QStringLiteral("https://CHATGPT.com/"), true},
        {QStringLiteral("https://example.com/"), false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.url.toStdString());
        ax->setAttribute(document, QStringLiteral("AXURL"), QUrl(row.url));
        workspace->setFrontmost(RunningApplication{browserPid, chromium, QStringLiteral("Chromium"), {}});
        started();
        EXPECT_EQ(Access::active(*engine).lastSeenValue == QStringLiteral("a question for the chat site"),
                  row.read);
        EXPECT_EQ(Access::observed(*engine).has_value(), row.read);
        poll();
        poll();
        engine->stop();
        engine.reset();
    }
    // The wake is written on every tick until it succeeds, and logged once per result.
    EXPECT_EQ(logCount(QStringLiteral("AX wake chromium browser org.chromium.Chromium pid=6001: manual=0")),
              int(rows.size()));
}

TEST_F(CaptureEngineTest, AChromiumBrowserAddedOnlyByTheAllowlistFileIsStillABrowser) {
    const pid_t bravePid = 6002;
    const AXElement braveApp = ax->addApplication(bravePid);
    const AXElement document = ax->addElement(braveApp, QStringLiteral("AXWebArea"));
    const AXElement field = ax->addElement(document, QStringLiteral("AXTextArea"));
    ax->setAttribute(field, QStringLiteral("AXValue"), QStringLiteral("text on some other page"));
    ax->setAttribute(document, QStringLiteral("AXURL"), QUrl(QStringLiteral("https://mail.example.com/")));
    ax->setFocusedElement(braveApp, field);
    ASSERT_FALSE(config->browserBundles().contains(QStringLiteral("com.brave.Browser.beta")));
    workspace->setFrontmost(RunningApplication{bravePid, QStringLiteral("com.brave.Browser.beta"), {}, {}});
    started();
    poll();
    EXPECT_TRUE(Access::active(*engine).lastSeenValue.isEmpty());
    EXPECT_FALSE(Access::observed(*engine));
}

TEST_F(CaptureEngineTest, TheHostWalkStopsAtFortyElements) {
    started();
    AXElement node = window;
    std::vector<AXElement> chain;
    for (int i = 0; i < 45; ++i) {
        node = ax->addElement(node, QStringLiteral("AXGroup"));
        chain.push_back(node);
    }
    // The 40th element counting the start (39 parents up) holds the address: found.
    ax->setAttribute(chain[5], QStringLiteral("AXURL"), QUrl(QStringLiteral("https://Claude.ai/")));
    EXPECT_EQ(Access::host(*engine, chain[44]), std::optional<QString>(QStringLiteral("claude.ai")));
    ax->setAttribute(chain[5], QStringLiteral("AXURL"), AXValue());
    ax->setAttribute(chain[4], QStringLiteral("AXURL"), QStringLiteral("https://claude.ai/"));
    EXPECT_EQ(Access::host(*engine, chain[44]), std::nullopt);
    EXPECT_EQ(logCount(QStringLiteral("host walk hit 40 hops without an AXURL for ")), 1);
}

TEST_F(CaptureEngineTest, BindingAnotherFieldOfTheSameAppForgetsADraftLeftBehind) {
    started();
    type(composer, QStringLiteral("a draft left in the first field"));
    poll();
    const AXElement second = ax->addElement(window, QStringLiteral("AXTextArea"));
    ax->setAttribute(second, QStringLiteral("AXValue"), QString());
    ax->setFocusedElement(app, second);
    poll();
    poll(1);
    EXPECT_TRUE(persisted().empty()) << "moving to an empty field is no send";
    // A field replaced as it is sent (the old one reads empty) still gives the send.
    type(second, QStringLiteral("the prompt in the second field"));
    poll();
    const AXElement third = ax->addElement(window, QStringLiteral("AXTextArea"));
    ax->setAttribute(third, QStringLiteral("AXValue"), QString());
    type(second, QString());
    ax->setFocusedElement(app, third);
    poll();
    poll(1);
    ASSERT_EQ(persisted().size(), 1u);
    EXPECT_EQ(persisted()[0].text, QStringLiteral("the prompt in the second field"));
}

TEST_F(CaptureEngineTest, AnotherPageOfTheSameBrowserForgetsTheDraft) {
    const pid_t browserPid = 6003;
    const AXElement browserApp = ax->addApplication(browserPid);
    const AXElement first = ax->addElement(browserApp, QStringLiteral("AXWebArea"));
    ax->setAttribute(first, QStringLiteral("AXURL"), QUrl(QStringLiteral("https://claude.ai/")));
    const AXElement firstField = ax->addElement(first, QStringLiteral("AXTextArea"));
    ax->setAttribute(firstField, QStringLiteral("AXValue"), QStringLiteral("a long draft on the first site"));
    ax->setFocusedElement(browserApp, firstField);
    workspace->setFrontmost(RunningApplication{browserPid, chromium, {}, {}});
    started();
    ASSERT_TRUE(Access::observed(*engine));
    const AXElement second = ax->addElement(browserApp, QStringLiteral("AXWebArea"));
    ax->setAttribute(second, QStringLiteral("AXURL"), QUrl(QStringLiteral("https://chatgpt.com/")));
    const AXElement secondField = ax->addElement(second, QStringLiteral("AXTextArea"));
    ax->setAttribute(secondField, QStringLiteral("AXValue"), QString());
    ax->setAttribute(firstField, QStringLiteral("AXValue"), QString()); // the old page is gone
    ax->setFocusedElement(browserApp, secondField);
    poll();
    poll(1);
    EXPECT_TRUE(persisted().empty());
}

TEST_F(CaptureEngineTest, AFailingObserverIsCountedOnceAndItsRetryKeepsTheBinding) {
    ax->failObservers = true;
    started();
    type(composer, QStringLiteral("typed while observers fail"));
    for (int i = 0; i < 5; ++i)
        poll();
    EXPECT_EQ(counter(Counter::observerInstallFailure), 1);
    EXPECT_EQ(logCount(QStringLiteral("AX observer create failed for com.example.chat: -25204")), 1);
    // Reading goes on through the polls, and the draft is still followed.
    EXPECT_EQ(Access::active(*engine).lastSeenValue, QStringLiteral("typed while observers fail"));
    EXPECT_TRUE(Access::observed(*engine));
    ax->failObservers = false;
    poll();
    EXPECT_EQ(logCount(QStringLiteral("AX value observer installed for com.example.chat")), 1);
    type(composer, QString());
    poll();
    poll(1);
    EXPECT_EQ(persisted().size(), 1u);
}

TEST_F(CaptureEngineTest, TheDiagnosticSummaryShowsNoPageText) {
    make();
    const AXElement field = ax->addElement(window, QStringLiteral("AXTextArea"));
    ax->setAttribute(field, QStringLiteral("AXTitle"), QStringLiteral("  My   private   title "));
    ax->setAttribute(field, QStringLiteral("AXDescription"), QString());
    ax->setAttribute(field, QStringLiteral("AXURL"),
                     QUrl(QStringLiteral("https://claude.ai/chat/secret-id?q=text")));
    ax->setAttribute(field, QStringLiteral("AXValue"), QStringLiteral("the draft"));
    EXPECT_EQ(Access::summary(*engine, field),
              QStringLiteral(R"(role="AXTextArea", title=(16 chars), url="https://claude.ai")"));
    EXPECT_EQ(Access::summary(*engine, AXElement()), QStringLiteral("(no safe attrs)"));
}

TEST(CaptureQuoting, DiagnosticStrings) {
    EXPECT_EQ(AXCapture::quoteDiagnosticString(QStringLiteral("  \n ")), std::nullopt);
    EXPECT_EQ(AXCapture::quoteDiagnosticString(QStringLiteral(" a  b\n\n c ")), QStringLiteral("\"a b c\""));
    EXPECT_EQ(AXCapture::quoteDiagnosticString(QString(121, QLatin1Char('x'))),
              QLatin1Char('"') + QString(120, QLatin1Char('x')) + QStringLiteral("...\""));
    EXPECT_EQ(AXCapture::quoteDiagnosticString(QString(120, QLatin1Char('x'))),
              QLatin1Char('"') + QString(120, QLatin1Char('x')) + QLatin1Char('"'));
}

// The ChatGPT desktop app: composer identities, a replaced composer and recovery by hit-testing.
class NativeComposerTest : public CaptureEngineTest {
protected:
    static constexpr pid_t gptPid = 7007;

    NativeComposerTest() {
        gptApp = ax->addApplication(gptPid);
        gptWindow = ax->addElement(gptApp, QStringLiteral("AXWindow"));
        container = ax->addElement(gptWindow, QStringLiteral("AXGroup"));
        oldComposer = area(QStringLiteral("composer-a"), QRectF(100, 600, 500, 40));
        ax->setAttribute(gptApp, QStringLiteral("AXFocusedWindow"), gptWindow);
        ax->setFocusedElement(gptApp, oldComposer);
        workspace->setFrontmost(RunningApplication{gptPid, chatGPT, QStringLiteral("ChatGPT"), {}});
    }

    AXElement area(const QString& identifier, const QRectF& frame, std::optional<AXElement> parent = {}) {
        const AXElement e = ax->addElement(parent.value_or(container), QStringLiteral("AXTextArea"));
        ax->setAttribute(e, QStringLiteral("AXValue"), QString());
        ax->setAttribute(e, QStringLiteral("AXWindow"), gptWindow);
        ax->setAttribute(e, QStringLiteral("AXIdentifier"), identifier);
        ax->setAttribute(e, QStringLiteral("AXPosition"), frame.topLeft());
        ax->setAttribute(e, QStringLiteral("AXSize"), frame.size());
        return e;
    }

    // Hits answer the element whose rectangle holds the point.
    void hits(std::vector<std::pair<QRectF, AXElement>> map) {
        ax->setHitTest(gptApp, [map](float x, float y) -> AXResult<AXElement> {
            for (const auto& [rect, element] : map)
                if (rect.contains(QPointF(x, y)))
                    return {AXError::success, element};
            return {AXError::noValue, {}};
        });
    }

    AXElement gptApp;
    AXElement gptWindow;
    AXElement container;
    AXElement oldComposer;
};

TEST_F(NativeComposerTest, RecoveryOutcomesFromTheHitTestMap) {
    const QRectF frame(100, 600, 500, 40);
    const AXElement otherWindow = ax->addElement(gptApp, QStringLiteral("AXWindow"));
    const AXElement same = area(QStringLiteral("composer-a"), frame);
    const AXElement moved = area(QStringLiteral("composer-a"), frame.translated(20, 0));
    const AXElement elsewhere = area(QStringLiteral("composer-a"), frame);
    ax->setAttribute(elsewhere, QStringLiteral("AXWindow"), otherWindow);
    const AXElement label = ax->addElement(container, QStringLiteral("AXStaticText"));
    const AXElement first = area(QStringLiteral("composer-a"), frame);
    const AXElement secondArea = area(QStringLiteral("composer-a"), frame);
    struct Row {
        const char* outcome;
        std::vector<std::pair<QRectF, AXElement>> map;
        bool found;
    };
    const std::vector<Row> rows{
        {"hit_unavailable", {}, false},
        {"no_visible_composer", {{frame, label}}, false},
        {"scope_mismatch", {{frame, elsewhere}}, false},
        {"ambiguous_hits",
         {{QRectF(100, 600, 250, 40), first}, {QRectF(350, 600, 250, 40), secondArea}},
         false},
        {"identity_mismatch", {{frame, moved}}, false},
        {"visible_composer_matched", {{frame, same}}, true},
    };
    started();
    for (const Row& row : rows) {
        SCOPED_TRACE(row.outcome);
        ASSERT_TRUE(Access::bind(*engine, oldComposer, chatGPT, gptPid, QStringLiteral("sig")));
        hits(row.map);
        const auto recovered = Access::recover(*engine, chatGPT, gptPid);
        EXPECT_EQ(Access::recoveryOutcome(*engine), QString::fromLatin1(row.outcome));
        EXPECT_EQ(recovered.has_value(), row.found);
        if (row.found) {
            EXPECT_EQ(*recovered, same);
        }
    }
    // The same outcome twice is logged once.
    hits({});
    Access::recover(*engine, chatGPT, gptPid);
    Access::recover(*engine, chatGPT, gptPid);
    EXPECT_EQ(logCount(QStringLiteral("capture composer recovery in com.openai.chat: hit_unavailable")), 2);

    // Another window in focus unbinds the composer.
    ax->setAttribute(gptApp, QStringLiteral("AXFocusedWindow"), otherWindow);
    EXPECT_FALSE(Access::recover(*engine, chatGPT, gptPid));
    EXPECT_EQ(Access::recoveryOutcome(*engine), QStringLiteral("window_changed"));
    EXPECT_FALSE(Access::observed(*engine));
}

TEST_F(NativeComposerTest, AReplacedComposerIsVerifiedEmptyAndItsClearReachesTheTranscript) {
    std::vector<std::pair<QString, QString>> drafts;
    std::vector<QString> cleared;
    make();
    Access::setDraftHandler(*engine, [&](const QString& draft, const QString& bundleID) {
        if (bundleID != chatGPT)
            return false;
        drafts.emplace_back(draft, bundleID);
        return true;
    });
    engine->onDraftCleared = [&](const QString& bundleID) { cleared.push_back(bundleID); };
    engine->start();
    settle();
    type(oldComposer, QStringLiteral("Explain the deployment plan"));
    poll();
    ASSERT_EQ(drafts.back().first, QStringLiteral("Explain the deployment plan"));

    // The app sends: the old area empties and a new one (another identity) takes focus.
    type(oldComposer, QString());
    const AXElement fresh = area(QStringLiteral("composer-b"), QRectF(100, 560, 500, 80));
    ax->setFocusedElement(gptApp, fresh);
    drafts.clear();
    poll();
    ASSERT_GE(drafts.size(), 2u);
    EXPECT_EQ(drafts[0].first, QString()) << "the old composer's empty value first";
    EXPECT_EQ(cleared, std::vector<QString>{chatGPT});
    EXPECT_EQ(Access::observed(*engine), std::optional<AXElement>(fresh));
    EXPECT_TRUE(Access::active(*engine).lastSeenValue.isEmpty());
    EXPECT_TRUE(persisted().empty()) << "the transcript confirms these apps' sends";
    engine->stop();
    engine.reset();
}

TEST_F(NativeComposerTest, AComposerWithoutAWindowIsNotBound) {
    const AXElement loose = area(QStringLiteral("composer-c"), QRectF(0, 0, 10, 10));
    ax->setAttribute(loose, QStringLiteral("AXWindow"), AXValue());
    started();
    EXPECT_FALSE(Access::bind(*engine, loose, chatGPT, gptPid, QStringLiteral("sig")));
    EXPECT_FALSE(Access::observed(*engine));
}

TEST_F(CaptureEngineTest, NoFocusedElementIsCountedAndLoggedEveryTwentyFifthTick) {
    // As Chromium shows itself without renderer accessibility: an application with nothing focused.
    const pid_t emptyPid = 6100;
    ax->addApplication(emptyPid);
    workspace->setFrontmost(RunningApplication{emptyPid, chromium, {}, {}});
    started();
    for (int i = 0; i < 30; ++i)
        poll();
    const qint64 ticks = Access::tickCount(*engine);
    EXPECT_EQ(logCount(QStringLiteral("no focused element in org.chromium.Chromium")),
              int((ticks + 24) / 25));
    EXPECT_GE(counter(Counter::focusedElementMissing), 30);
}

TEST_F(CaptureEngineTest, AWokenProcessWithoutFocusIsWokenAgainAfter150Ticks) {
    const pid_t wokenPid = 6200;
    const AXElement wokenApp = ax->addApplication(wokenPid);
    workspace->setFrontmost(RunningApplication{wokenPid, chatApp, {}, {}});
    started();
    for (int i = 0; i < 150; ++i)
        poll();
    EXPECT_EQ(logCount(QStringLiteral(
                  "AX wake retry armed for com.example.chat pid=6200: no focused element for 150 ticks")),
              1);
    int wakes = 0;
    for (const auto& call : ax->calls())
        wakes += call.operation == QLatin1String("write") && call.element == wokenApp &&
                 call.attribute == QLatin1String("AXManualAccessibility");
    EXPECT_EQ(wakes, 2) << "once at first, once more after the streak";
}

TEST_F(CaptureEngineTest, ThePerplexityFieldIsAnchoredButNeverRead) {
    const pid_t browserPid = 6300;
    const AXElement browserApp = ax->addApplication(browserPid);
    const AXElement document = ax->addElement(browserApp, QStringLiteral("AXWebArea"));
    ax->setAttribute(document, QStringLiteral("AXURL"), QUrl(QStringLiteral("https://www.perplexity.ai/")));
    const AXElement field = ax->addElement(document, QStringLiteral("AXTextField"));
    ax->setAttribute(field, QStringLiteral("AXValue"), QStringLiteral("what the user typed"));
    ax->setFocusedElement(browserApp, field);
    // A field the widget can be shown beside: on screen, in the focused window.
    const AXElement browserWindow = ax->addElement(browserApp, QStringLiteral("AXWindow"));
    ax->setAttribute(browserApp, QStringLiteral("AXFocusedWindow"), browserWindow);
    ax->setAttribute(browserWindow, QStringLiteral("AXMinimized"), false);
    ax->setAttribute(browserWindow, QStringLiteral("AXPosition"), QPointF(0, 0));
    ax->setAttribute(browserWindow, QStringLiteral("AXSize"), QSizeF(600, 400));
    ax->setAttribute(field, QStringLiteral("AXWindow"), browserWindow);
    ax->setAttribute(field, QStringLiteral("AXPosition"), QPointF(20, 300));
    ax->setAttribute(field, QStringLiteral("AXSize"), QSizeF(400, 30));
    workspace->setFrontmost(RunningApplication{browserPid, chromium, {}, {}});
    for (const QString& placeholder : {QStringLiteral("Ask anything…"), QStringLiteral("Search the web")}) {
        SCOPED_TRACE(placeholder.toStdString());
        ax->setAttribute(field, QStringLiteral("AXPlaceholderValue"), placeholder);
        ax->clearCalls();
        started();
        for (const auto& call : ax->calls())
            EXPECT_FALSE(call.element == field && call.attribute == QLatin1String("AXValue"));
        const auto handle = engine->promptFieldHandle();
        EXPECT_EQ(handle.has_value(), placeholder.startsWith(QStringLiteral("Ask")));
        EXPECT_FALSE(Access::observed(*engine));
        engine->stop();
        engine.reset();
    }
}

TEST_F(CaptureEngineTest, BindingTheSameElementAgainRegistersNothingNew) {
    started();
    const int installed = logCount(QStringLiteral("AX value observer installed"));
    ASSERT_EQ(installed, 1);
    ax->clearCalls();
    EXPECT_TRUE(
        Access::bind(*engine, composer, chatApp, chatPid, QStringLiteral("com.example.chat|AXTextArea|")));
    EXPECT_EQ(logCount(QStringLiteral("AX value observer installed")), 1);
    // Another subrole in the signature is another binding.
    EXPECT_TRUE(Access::bind(*engine, composer, chatApp, chatPid,
                             QStringLiteral("com.example.chat|AXTextArea|AXSearchField")));
    EXPECT_EQ(logCount(QStringLiteral("AX value observer installed")), 2);
}

TEST_F(CaptureEngineTest, TheDiagnosticDumpNamesRolesAndLengthsOnly) {
    Config::Values values = config->values();
    values.axDiagnosticsEnabled = true;
    config = std::make_unique<Config>(values);
    ax->setAttribute(window, QStringLiteral("AXTitle"), QStringLiteral("Budget for Acme merger"));
    ax->setAttribute(composer, QStringLiteral("AXPlaceholderValue"), QStringLiteral("Ask about Acme"));
    type(composer, QStringLiteral("the confidential draft"));
    started();
    QFile file(Logger::fileURL());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString all = QString::fromUtf8(file.readAll());
    EXPECT_TRUE(all.contains(
        QStringLiteral("AX diagnostics for com.example.chat: focused role=AXTextArea subrole=")));
    EXPECT_TRUE(all.contains(QStringLiteral("  focused attrs: role=\"AXTextArea\", placeholder=(14 chars)")));
    EXPECT_TRUE(all.contains(QStringLiteral("  parent[1]: role=\"AXWindow\", title=(22 chars)")));
    EXPECT_FALSE(all.contains(QStringLiteral("Acme")));
    EXPECT_FALSE(all.contains(QStringLiteral("confidential")));
}
