#include "mentor/AXWriteback.h"

#include "Platform/accessibility/ScreenGeometry.h"
#include "Platform/accessibility/testing/ScriptedAccessibility.h"
#include "Platform/foundation/testing/ManualClock.h"
#include "Platform/hotkeys/KeyTable.h"
#include "Platform/input/testing/FakePasteboard.h"
#include "Platform/input/testing/FakeSyntheticKeys.h"
#include "Platform/workspace/testing/ScriptedWorkspace.h"
#include "core/Config.h"
#include "core/Logger.h"
#include "support/QtPrinting.h"

#include <QFile>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

using namespace AXWriteback;

namespace {

const QString chat = QStringLiteral("com.anthropic.claudefordesktop");
const QString chromium = QStringLiteral("org.chromium.Chromium");
const QString ownBundle = QStringLiteral("com.quorrin.velmorith");
constexpr pid_t chatPid = 4242;
constexpr pid_t browserPid = 5151;
constexpr pid_t otherPid = 6363;
constexpr pid_t ownPid = 999;
const QString draft = QStringLiteral("Help me plan the launch of our product");

Config::Values testValues() {
    Config::Values values = Config::Values::compiledDefaults();
    values.allowlist = {chat, chromium};
    values.browserBundles = {chromium};
    values.hostAllowlist = {QStringLiteral("claude.ai")};
    return values;
}

// One native chat app with a window and its prompt field, and a browser showing a chat page; the
// field's value, focus and windows are scripted. Sleeping advances the test's monotonic clock and
// lets a test react (focus settling, a window becoming active).
class AXWritebackTest : public ::testing::Test {
public:
    void SetUp() override {
        QFile::remove(Logger::fileURL());
        app = ax->addApplication(chatPid);
        window = ax->addElement(app, QStringLiteral("AXWindow"));
        field = ax->addElement(window, QStringLiteral("AXTextArea"));
        otherField = ax->addElement(window, QStringLiteral("AXTextArea"));
        secondWindow = ax->addElement(app, QStringLiteral("AXWindow"));
        secondField = ax->addElement(secondWindow, QStringLiteral("AXTextArea"));
        for (const auto& [element, in] :
             {std::pair{field, window}, {otherField, window}, {secondField, secondWindow}}) {
            ax->setAttribute(element, QStringLiteral("AXWindow"), in);
            ax->setAttribute(element, QStringLiteral("AXValue"), QStringLiteral("other text"));
        }
        ax->setAttribute(field, QStringLiteral("AXValue"), draft);
        ax->setAttribute(app, QStringLiteral("AXFocusedWindow"), window);
        ax->setFocusedElement(app, field);
        workspace->setFrontmost(RunningApplication{chatPid, chat, "Claude", "/usr/bin/claude"});
        workspace->setWindowNumber(chatPid, 77);
        keys->onPost = [this] {
            // The app pastes what the clipboard holds over the selected draft.
            if (keys->posts.back().keyCode == 9 && pasteTarget)
                ax->setAttribute(*pasteTarget, QStringLiteral("AXValue"),
                                 board->string().value_or(QString()));
        };

        Environment env;
        env.accessibility = ax;
        env.workspace = workspace;
        env.pasteboard = board;
        env.keys = keys;
        env.screens = screens;
        env.timers = timers;
        env.config = &config;
        env.now = [this] { return now; };
        env.sleep = [this](double seconds) {
            now += std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                std::chrono::duration<double>(seconds));
            ++sleeps;
            if (onSleep)
                onSleep();
        };
        env.ownPid = ownPid; // what is secret is capture's own secure-field test
        setEnvironment(std::move(env));
    }
    void TearDown() override {
        setEnvironment({});
        timers->advance(10); // a restore still waiting must not reach the next test
    }

    // Chromium in front, its focused text area inside a web document at `url`.
    void browserInFront(const QUrl& url) {
        browserApp = ax->addApplication(browserPid);
        browserWindow = ax->addElement(*browserApp, QStringLiteral("AXWindow"));
        document = ax->addElement(*browserWindow, QStringLiteral("AXWebArea"));
        group = ax->addElement(*document, QStringLiteral("AXGroup"));
        webField = ax->addElement(*group, QStringLiteral("AXTextArea"));
        ax->setAttribute(*document, QStringLiteral("AXURL"), url);
        ax->setAttribute(*webField, QStringLiteral("AXWindow"), *browserWindow);
        ax->setAttribute(*webField, QStringLiteral("AXValue"), draft);
        ax->setAttribute(*browserApp, QStringLiteral("AXFocusedWindow"), *browserWindow);
        ax->setFocusedElement(*browserApp, *webField);
        // No EditableText in Chromium, and no switch to build the tree on request.
        ax->setWriteResult(*webField, QStringLiteral("AXValue"), AXError::attributeUnsupported);
        ax->setWriteResult(*browserApp, QStringLiteral("AXManualAccessibility"),
                           AXError::attributeUnsupported);
        workspace->setFrontmost(RunningApplication{browserPid, chromium, "Chromium", "/usr/bin/chromium"});
        workspace->setWindowNumber(browserPid, 88);
    }

    QString value(const AXElement& element) {
        return ax->copyAttributeValue(element, QStringLiteral("AXValue")).value.text().value_or(QString());
    }
    int writes(const AXElement& element, const QString& attribute) {
        const auto calls = ax->calls();
        return int(std::count_if(calls.begin(), calls.end(), [&](const ScriptedAccessibility::Call& c) {
            return c.operation == QLatin1String("write") && c.element == element && c.attribute == attribute;
        }));
    }
    QString log() {
        QFile file(Logger::fileURL());
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }
    Target capture(pid_t pid = chatPid) {
        auto target = captureFocusedTarget(pid);
        EXPECT_TRUE(target) << describeFocusedTargetFailure(pid).toStdString();
        return target.value_or(Target{});
    }
    // The field refuses the value, so the rewrite is pasted.
    Target pasteOnlyTarget() {
        ax->setWriteResult(field, QStringLiteral("AXValue"), AXError::attributeUnsupported);
        return capture();
    }

    std::shared_ptr<ScriptedAccessibility> ax = std::make_shared<ScriptedAccessibility>();
    std::shared_ptr<ScriptedWorkspace> workspace = std::make_shared<ScriptedWorkspace>();
    std::shared_ptr<FakePasteboard> board = std::make_shared<FakePasteboard>();
    std::shared_ptr<FakeSyntheticKeys> keys = std::make_shared<FakeSyntheticKeys>();
    std::shared_ptr<FixedScreenGeometry> screens = std::make_shared<FixedScreenGeometry>(
        std::vector<ScreenInfo>{{QRectF(0, 0, 1280, 1024), QRectF(0, 40, 1280, 960), 1},
                                {QRectF(1280, 0, 800, 600), QRectF(1280, 0, 800, 600), 1}});
    std::shared_ptr<ManualClock> timers =
        std::make_shared<ManualClock>(QDateTime(QDate(2026, 3, 2), QTime(10, 0), Qt::UTC));
    Config config{testValues()};
    std::chrono::steady_clock::time_point now =
        std::chrono::steady_clock::time_point{} + std::chrono::hours(5);
    int sleeps = 0;
    std::function<void()> onSleep;
    std::optional<AXElement> pasteTarget;
    AXElement app, window, field, otherField, secondWindow, secondField;
    std::optional<AXElement> browserApp, browserWindow, document, group, webField;
};

TEST_F(AXWritebackTest, EveryFailureReasonInOrder) {
    const QString role = QStringLiteral(" (role=AXTextArea)");
    struct Case {
        const char* name;
        std::function<void(AXWritebackTest&)> arrange;
        QString reason;
        pid_t expected = chatPid;
    };
    const std::vector<Case> cases = {
        {"no frontmost app", [](auto& t) { t.workspace->setFrontmost(std::nullopt); }, "no frontmost app"},
        {"another app in front", [](auto&) {}, "frontmost app changed", otherPid},
        {"not allowlisted",
         [](auto& t) {
             t.workspace->setFrontmost(RunningApplication{chatPid, QStringLiteral("com.example.notes")});
         },
         "app not allowlisted"},
        {"no focused element",
         [](auto& t) { t.ax->setError(t.app, QStringLiteral("AXFocusedUIElement"), AXError::noValue); },
         "no focused element"},
        {"secure field",
         [](auto& t) {
             t.ax->setAttribute(t.field, QStringLiteral("AXSubrole"), QStringLiteral("AXSecureTextField"));
         },
         "secure field" + role},
        {"secure by placeholder",
         [](auto& t) {
             t.ax->setAttribute(t.field, QStringLiteral("AXPlaceholderValue"),
                                QStringLiteral("Paste your API key"));
         },
         "secure field" + role},
        {"browser page without an address",
         [](auto& t) {
             t.browserInFront(QUrl("https://claude.ai/"));
             t.ax->setError(*t.document, QStringLiteral("AXURL"), AXError::attributeUnsupported);
         },
         "no AXURL within 40 hops" + role, browserPid},
        {"browser address without a host", [](auto& t) { t.browserInFront(QUrl("file:///tmp/page.html")); },
         "AXURL has no host" + role, browserPid},
        {"host that only ends with an allowed host",
         [](auto& t) { t.browserInFront(QUrl("https://notclaude.ai/chat")); }, "host not allowlisted" + role,
         browserPid},
        {"element of another process",
         [](auto& t) {
             const AXElement stranger =
                 t.ax->addElement(t.ax->addApplication(otherPid), QStringLiteral("AXTextArea"));
             t.ax->setFocusedElement(t.app, stranger);
         },
         "focused element belongs to another process"},
        {"no focused window",
         [](auto& t) { t.ax->setError(t.app, QStringLiteral("AXFocusedWindow"), AXError::noValue); },
         "no focused window" + role},
        {"field without a window",
         [](auto& t) { t.ax->setError(t.field, QStringLiteral("AXWindow"), AXError::attributeUnsupported); },
         "field has no window" + role},
        {"field in another window",
         [](auto& t) { t.ax->setAttribute(t.field, QStringLiteral("AXWindow"), t.secondWindow); },
         "field is not in the focused window" + role},
        {"value not readable (a hung app)",
         [](auto& t) { t.ax->setError(t.field, QStringLiteral("AXValue"), AXError::cannotComplete); },
         "no readable AXValue" + role},
        {"value of another kind",
         [](auto& t) { t.ax->setAttribute(t.field, QStringLiteral("AXValue"), 3.0); },
         "no readable AXValue" + role},
        {"only white space",
         [](auto& t) { t.ax->setAttribute(t.field, QStringLiteral("AXValue"), QStringLiteral(" \n\t ")); },
         "field is empty" + role},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        ax = std::make_shared<ScriptedAccessibility>();
        workspace = std::make_shared<ScriptedWorkspace>();
        SetUp();
        c.arrange(*this);
        EXPECT_FALSE(captureFocusedTarget(c.expected));
        EXPECT_EQ(describeFocusedTargetFailure(c.expected), c.reason);
    }
    // Everything passes: the reason left is a focus that moved between the two reads.
    TearDown();
    ax = std::make_shared<ScriptedAccessibility>();
    workspace = std::make_shared<ScriptedWorkspace>();
    SetUp();
    EXPECT_TRUE(captureFocusedTarget(chatPid));
    EXPECT_EQ(describeFocusedTargetFailure(chatPid), "focus changed between reads" + role);
}

TEST_F(AXWritebackTest, WithoutAccessibilityNothingIsCapturedOrWritten) {
    const Target target = capture();
    ax->setTrusted(false);
    EXPECT_FALSE(captureFocusedTarget(chatPid));
    EXPECT_EQ(describeFocusedTargetFailure(chatPid), "no focused element");
    EXPECT_EQ(acceptRewrite("A better prompt", target), Acceptance::refused);
    EXPECT_TRUE(board->pastes.isEmpty());
    EXPECT_TRUE(keys->posts.empty());
}

TEST_F(AXWritebackTest, TargetHoldsWhatWasRead) {
    ax->setAttribute(field, QStringLiteral("AXValue"), draft + "  \n");
    const Target target = capture();
    EXPECT_EQ(target.pid, chatPid);
    EXPECT_EQ(target.window, window);
    EXPECT_EQ(target.element, field);
    EXPECT_EQ(target.value, draft + "  \n"); // untrimmed
    EXPECT_EQ(target.focus.bundleID, chat);
    EXPECT_EQ(target.focus.windowNumber, 77u);
    EXPECT_EQ(target.focus.element, field);
    EXPECT_EQ(target.focus.documentURL, std::nullopt);
}

TEST_F(AXWritebackTest, DocumentAddressAndAllowedHosts) {
    struct Case {
        const char* url;
        bool allowed;
    };
    const Case cases[] = {
        {"https://claude.ai/chat/1", true},
        {"https://CLAUDE.AI/chat/1", true}, // the page's host is lower-cased first
        {"https://www.claude.ai/", true},
        {"https://notclaude.ai/", false},
        {"https://claude.ai.example.com/", false},
        {"https://example.com/?claude.ai", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        browserInFront(QUrl(c.url));
        const auto snapshot = snapshotFocusIdentity();
        EXPECT_EQ(snapshot.has_value(), c.allowed);
        if (snapshot) {
            EXPECT_EQ(snapshot->documentURL, QUrl(c.url).toString());
        }
    }

    // An address text without a host is passed over; the walk goes on to the document.
    browserInFront(QUrl("https://claude.ai/new"));
    ax->setAttribute(*group, QStringLiteral("AXURL"), QStringLiteral("about:blank"));
    ASSERT_TRUE(snapshotFocusIdentity());
    EXPECT_EQ(snapshotFocusIdentity()->documentURL, "https://claude.ai/new");
    // An address text with a host ends the walk as read.
    ax->setAttribute(*group, QStringLiteral("AXURL"), QStringLiteral("https://claude.ai/frame"));
    EXPECT_EQ(snapshotFocusIdentity()->documentURL, "https://claude.ai/frame");

    // A native app's document address (a file) is kept without a host check.
    workspace->setFrontmost(RunningApplication{chatPid, chat});
    ax->setAttribute(window, QStringLiteral("AXURL"), QUrl("file:///home/user/notes.txt"));
    ASSERT_TRUE(snapshotFocusIdentity());
    EXPECT_EQ(snapshotFocusIdentity()->documentURL, "file:///home/user/notes.txt");
}

TEST_F(AXWritebackTest, SnapshotMatching) {
    const FocusSnapshot base{chat, chatPid, 77, field, QStringLiteral("https://claude.ai/")};
    struct Case {
        const char* name;
        std::function<void(FocusSnapshot& stored, FocusSnapshot& current)> change;
        bool matches;
    };
    const std::vector<Case> cases = {
        {"same", [](auto&, auto&) {}, true},
        {"stored window 0", [](auto& s, auto& c) { s.windowNumber = 0, c.windowNumber = 91; }, true},
        {"current window 0", [](auto&, auto& c) { c.windowNumber = 0; }, true},
        {"other window", [](auto&, auto& c) { c.windowNumber = 78; }, false},
        {"other bundle", [](auto&, auto& c) { c.bundleID = chromium; }, false},
        {"other pid", [](auto&, auto& c) { c.pid = otherPid; }, false},
        {"document gone", [](auto&, auto& c) { c.documentURL.reset(); }, false},
        {"other document", [](auto&, auto& c) { c.documentURL = QStringLiteral("https://claude.ai/2"); },
         false},
        {"both without document", [](auto& s, auto& c) { s.documentURL.reset(), c.documentURL.reset(); },
         true},
        {"element gone", [](auto&, auto& c) { c.element.reset(); }, false},
        {"both without element", [](auto& s, auto& c) { s.element.reset(), c.element.reset(); }, true},
    };
    for (const Case& c : cases) {
        FocusSnapshot stored = base, current = base;
        current.element = field; // a copy of the same handle
        c.change(stored, current);
        EXPECT_EQ(focusSnapshotMatches(stored, current), c.matches) << c.name;
    }
    // Capture with no known window number matches the window the field has later.
    workspace->setWindowNumber(chatPid, 0);
    const Target target = capture();
    EXPECT_EQ(target.focus.windowNumber, 0u);
    workspace->setWindowNumber(chatPid, 1234);
    EXPECT_EQ(acceptRewrite("Rewrite", target), Acceptance::written);
}

TEST_F(AXWritebackTest, UnchangedDraftIsWritten) {
    const Target target = capture();
    EXPECT_EQ(acceptRewrite("A sharper prompt", target), Acceptance::written);
    EXPECT_EQ(value(field), "A sharper prompt");
    EXPECT_TRUE(board->pastes.isEmpty());
    EXPECT_TRUE(keys->posts.empty());
    EXPECT_TRUE(workspace->activatedWindows().empty());
}

TEST_F(AXWritebackTest, EditedDraftIsRefused) {
    for (const QString& edited :
         {draft + ".", draft + " ", draft.left(draft.size() - 1), QString(draft).replace(0, 1, "h")}) {
        ax->setAttribute(field, QStringLiteral("AXValue"), draft);
        const Target target = capture();
        ax->setAttribute(field, QStringLiteral("AXValue"), edited);
        board->contents = {{"text/plain", "clip"}};
        EXPECT_EQ(acceptRewrite("A sharper prompt", target), Acceptance::refused);
        EXPECT_EQ(value(field), edited);
        EXPECT_EQ(board->contents.value("text/plain"), "clip");
        EXPECT_TRUE(keys->posts.empty());
    }
}

TEST_F(AXWritebackTest, AnotherWindowIsNotRefocused) {
    const Target target = capture();
    ax->setAttribute(app, QStringLiteral("AXFocusedWindow"), secondWindow);
    ax->setFocusedElement(app, secondField);
    EXPECT_EQ(acceptRewrite("A sharper prompt", target), Acceptance::refused);
    EXPECT_EQ(writes(field, QStringLiteral("AXFocused")), 0);
    EXPECT_EQ(value(field), draft);
    EXPECT_TRUE(workspace->activatedWindows().empty()); // no window is raised
}

TEST_F(AXWritebackTest, AnotherElementOfTheWindowIsRefocused) {
    const Target target = capture();
    ax->setFocusedElement(app, otherField);
    // The host moves focus a little after it is asked.
    onSleep = [this] {
        if (sleeps == 2)
            ax->setFocusedElement(app, field);
    };
    EXPECT_EQ(acceptRewrite("A sharper prompt", target), Acceptance::written);
    EXPECT_EQ(writes(field, QStringLiteral("AXFocused")), 1);
    EXPECT_EQ(value(field), "A sharper prompt");
    EXPECT_EQ(value(otherField), "other text");
}

TEST_F(AXWritebackTest, FocusThatNeverSettlesIsRefusedAfterItsDeadline) {
    const Target target = capture();
    ax->setFocusedElement(app, otherField);
    const auto started = now;
    EXPECT_EQ(acceptRewrite("A sharper prompt", target), Acceptance::refused);
    EXPECT_GE(now - started, std::chrono::milliseconds(300));
    EXPECT_LT(now - started, std::chrono::milliseconds(330));
    EXPECT_EQ(value(otherField), "other text");
    EXPECT_TRUE(log().contains("AXWriteback.focus: focus did not settle within 0.3s"));

    ax->setWriteResult(field, QStringLiteral("AXFocused"), AXError::attributeUnsupported);
    EXPECT_EQ(acceptRewrite("A sharper prompt", target), Acceptance::refused);
    EXPECT_TRUE(log().contains("AXWriteback.focus: host refused focus (-25205)"));
}

TEST_F(AXWritebackTest, RefusedValueIsPastedOverTheSelectedDraftAndTheClipboardComesBack) {
    const Target target = pasteOnlyTarget();
    pasteTarget = field;
    board->contents = {{"text/plain", "user clip"}, {"text/html", "<b>user clip</b>"}};
    EXPECT_EQ(acceptRewrite("A sharper prompt ✨", target), Acceptance::pasted);
    // The whole draft was selected first, so the paste replaces it.
    const AXTextRange wholeDraft{0, draft.size()};
    EXPECT_EQ(ax->copyAttributeValue(field, QStringLiteral("AXSelectedTextRange")).value.range(), wholeDraft);
    ASSERT_EQ(keys->posts.size(), 1u);
    EXPECT_EQ(keys->posts[0].keyCode, 9);
    EXPECT_EQ(keys->posts[0].flags, KeyTable::EventFlags::Command);
    EXPECT_EQ(value(field), "A sharper prompt ✨");
    EXPECT_TRUE(log().contains(
        "AXWriteback: clipboard-paste fallback fired (text length 18; will restore 2 prior types)"));
    EXPECT_FALSE(log().contains("sharper"));

    timers->advance(1.9);
    EXPECT_EQ(board->string(), "A sharper prompt ✨");
    EXPECT_TRUE(hasPendingRestore());
    timers->advance(0.1);
    EXPECT_EQ(board->contents,
              (QMap<QString, QByteArray>{{"text/plain", "user clip"}, {"text/html", "<b>user clip</b>"}}));
    EXPECT_FALSE(hasPendingRestore());
}

TEST_F(AXWritebackTest, ASelectionTheFieldRefusesIsMadeWithSelectAll) {
    const Target target = pasteOnlyTarget();
    ax->setWriteResult(field, QStringLiteral("AXSelectedTextRange"), AXError::attributeUnsupported);
    EXPECT_EQ(acceptRewrite("A sharper prompt", target), Acceptance::pasted);
    ASSERT_EQ(keys->posts.size(), 2u);
    EXPECT_EQ(keys->posts[0].keyCode, 0);
    EXPECT_EQ(keys->posts[0].flags, KeyTable::EventFlags::Command);
    EXPECT_EQ(keys->posts[1].keyCode, 9);
}

// An application that accepts the selection and applies it later: the paste waits for it, a
// bounded time; a selection that never reads back is pasted over without select-all.
TEST_F(AXWritebackTest, ThePasteWaitsForTheSelectionToLand) {
    struct Case {
        const char* name;
        int landsAfterSleeps; // -1: never
        bool readable;
        bool logged;
    } cases[] = {
        {"lands at once", 0, true, false},
        {"lands after a few polls", 4, true, false},
        {"never reads back", -1, true, true},
        {"cannot be read back", -1, false, false},
    };
    bool first = true;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (!first) {
            TearDown();
            ax = std::make_shared<ScriptedAccessibility>();
            keys = std::make_shared<FakeSyntheticKeys>();
            SetUp();
        }
        first = false;
        const Target target = pasteOnlyTarget();
        pasteTarget = field;
        const AXTextRange caret{draft.size(), 0};
        ax->setAttribute(field, QStringLiteral("AXSelectedTextRange"), caret);
        if (!c.readable)
            ax->setError(field, QStringLiteral("AXSelectedTextRange"), AXError::attributeUnsupported);
        if (c.landsAfterSleeps != 0)
            ax->setWriteDeferred(field, QStringLiteral("AXSelectedTextRange"));
        const int sleepsBefore = sleeps;
        onSleep = [&] {
            if (c.landsAfterSleeps > 0 && sleeps - sleepsBefore == c.landsAfterSleeps)
                ax->setAttribute(field, QStringLiteral("AXSelectedTextRange"), AXTextRange{0, draft.size()});
        };
        const auto started = now;
        EXPECT_EQ(acceptRewrite("A sharper prompt", target), Acceptance::pasted);
        std::vector<int> posted;
        for (const auto& post : keys->posts)
            posted.push_back(post.keyCode);
        EXPECT_EQ(posted, std::vector<int>{9}) << "the paste key alone, never select-all";
        EXPECT_LE(now - started, std::chrono::milliseconds(530)) << "the wait is bounded";
        if (c.landsAfterSleeps > 0)
            EXPECT_GE(now - started, std::chrono::milliseconds(100)) << "the paste waited";
        EXPECT_EQ(log().contains("AXWriteback: selection did not read back within 0.5s"), c.logged);
        onSleep = nullptr;
    }
}

TEST_F(AXWritebackTest, ClipboardRestore) {
    struct Case {
        const char* name;
        QMap<QString, QByteArray> before;
        std::function<void(FakePasteboard&)> meanwhile;
        QMap<QString, QByteArray> after;
    };
    const std::vector<Case> cases = {
        {"restored", {{"text/plain", "mine"}}, [](auto&) {}, {{"text/plain", "mine"}}},
        {"empty before: cleared", {}, [](auto&) {}, {}},
        {"the user copied: kept",
         {{"text/plain", "mine"}},
         [](auto& b) { b.takeOver("copied later"); },
         {{"text/plain", "copied later"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        board->contents = c.before;
        const Target target = pasteOnlyTarget();
        ASSERT_EQ(acceptRewrite("Rewrite", target), Acceptance::pasted);
        c.meanwhile(*board);
        timers->advance(2.0);
        EXPECT_EQ(board->contents, c.after);
    }
}

TEST_F(AXWritebackTest, SecondPasteTakesOverThePendingRestore) {
    board->contents = {{"text/plain", "mine"}};
    const Target target = pasteOnlyTarget();
    ASSERT_EQ(acceptRewrite("First rewrite", target), Acceptance::pasted);
    timers->advance(1.0);
    ASSERT_EQ(acceptRewrite("Second rewrite", target), Acceptance::pasted);
    EXPECT_TRUE(log().contains("will restore 1 prior types"));
    timers->advance(1.0); // the first paste's moment: nothing happens
    EXPECT_EQ(board->string(), "Second rewrite");
    timers->advance(1.0);
    EXPECT_EQ(board->contents, (QMap<QString, QByteArray>{{"text/plain", "mine"}}));
    EXPECT_EQ(board->writeBacks, 1);

    // With a copy of the user's own between the two pastes, that copy is what comes back.
    ASSERT_EQ(acceptRewrite("Third rewrite", target), Acceptance::pasted);
    board->takeOver("copied between");
    timers->advance(0.5);
    ASSERT_EQ(acceptRewrite("Fourth rewrite", target), Acceptance::pasted);
    timers->advance(2.0);
    EXPECT_EQ(board->string(), "copied between");
}

TEST_F(AXWritebackTest, PasteThatCannotRunIsRefused) {
    {
        SCOPED_TRACE("a clipboard this process cannot write (Wayland)");
        board->contents = {{"text/plain", "mine"}};
        board->writable = false;
        const Target target = pasteOnlyTarget();
        EXPECT_EQ(acceptRewrite("Rewrite", target), Acceptance::refused);
        EXPECT_TRUE(keys->posts.empty());
        EXPECT_EQ(board->string(), "mine");
        EXPECT_FALSE(hasPendingRestore());
    }
    {
        SCOPED_TRACE("no synthetic keys");
        board->writable = true;
        keys->deliver = false;
        const Target target = pasteOnlyTarget();
        EXPECT_EQ(acceptRewrite("Rewrite", target), Acceptance::refused);
        EXPECT_EQ(board->string(), "mine"); // back at once
        EXPECT_FALSE(hasPendingRestore());
    }
    {
        SCOPED_TRACE("no snapshot");
        keys->deliver = true;
        keys->posts.clear();
        EXPECT_FALSE(clipboardPasteFallback("Rewrite", std::nullopt));
        FocusSnapshot elsewhere{chat, chatPid, 77, otherField, std::nullopt};
        EXPECT_FALSE(clipboardPasteFallback("Rewrite", elsewhere));
        EXPECT_TRUE(keys->posts.empty());
    }
}

TEST_F(AXWritebackTest, ChromiumIsPastedInto) {
    browserInFront(QUrl("https://claude.ai/chat/9"));
    pasteTarget = webField;
    board->contents = {{"text/plain", "mine"}};
    const auto target = captureFocusedTarget(browserPid);
    ASSERT_TRUE(target) << describeFocusedTargetFailure(browserPid).toStdString();
    EXPECT_EQ(target->focus.documentURL, "https://claude.ai/chat/9");
    EXPECT_GE(writes(*browserApp, QStringLiteral("AXManualAccessibility")), 1); // refused, and ignored
    EXPECT_EQ(acceptRewrite("A sharper prompt", *target), Acceptance::pasted);
    EXPECT_EQ(value(*webField), "A sharper prompt");
    timers->advance(2.0);
    EXPECT_EQ(board->string(), "mine");
}

TEST_F(AXWritebackTest, FocusTakenByOurPanelGoesBackFirst) {
    // Our panel took the keyboard: a managed window of ours puts us in front; the bypass panel
    // leaves no application in front at all. Either way the app's window is no longer active.
    const struct {
        const char* name;
        std::optional<RunningApplication> holder;
    } cases[] = {
        {"our window in front", RunningApplication{ownPid, ownBundle, "Pondrel"}},
        {"no application in front", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        workspace->setFrontmost(RunningApplication{chatPid, chat, "Claude"});
        ax->setAttribute(app, QStringLiteral("AXFocusedWindow"), window);
        ax->setAttribute(field, QStringLiteral("AXValue"), draft);
        const Target target = capture();
        const std::size_t activatedBefore = workspace->activatedWindows().size();
        workspace->setFrontmost(c.holder);
        ax->setError(app, QStringLiteral("AXFocusedWindow"), AXError::noValue);
        const int sleepsBefore = sleeps;
        onSleep = [this, activatedBefore, sleepsBefore] {
            // The window comes back a few polls after it was asked for, within the 0.3 s.
            if (workspace->activatedWindows().size() > activatedBefore && sleeps == sleepsBefore + 3) {
                workspace->setFrontmost(RunningApplication{chatPid, chat, "Claude"});
                ax->setAttribute(app, QStringLiteral("AXFocusedWindow"), window);
            }
        };
        EXPECT_EQ(acceptRewrite("A sharper prompt", target), Acceptance::written);
        const auto activated = workspace->activatedWindows();
        ASSERT_EQ(activated.size(), activatedBefore + 1);
        EXPECT_EQ(activated.back(), 77u);
        EXPECT_EQ(value(field), "A sharper prompt");
        onSleep = nullptr;
    }
}

TEST_F(AXWritebackTest, FocusHeldByAnotherAppIsLeftAlone) {
    const Target target = capture();
    workspace->setFrontmost(RunningApplication{otherPid, QStringLiteral("org.gnome.TextEditor")});
    EXPECT_EQ(acceptRewrite("A sharper prompt", target), Acceptance::refused);
    EXPECT_TRUE(workspace->activatedWindows().empty());

    // Our window in front and the app's window never coming back: refused after the wait.
    workspace->setFrontmost(RunningApplication{ownPid, ownBundle});
    ax->setError(app, QStringLiteral("AXFocusedWindow"), AXError::noValue);
    EXPECT_EQ(acceptRewrite("A sharper prompt", target), Acceptance::refused);
    EXPECT_EQ(workspace->activatedWindows(), std::vector<std::uint32_t>{77});
    EXPECT_EQ(value(field), draft);
}

TEST_F(AXWritebackTest, AnchoredTargetFocusesCapturesComposer) {
    // The caret is in another field of the window; capture's composer handle names the prompt.
    ax->setFocusedElement(app, otherField);
    ax->setAttribute(otherField, QStringLiteral("AXValue"), QString());
    EXPECT_FALSE(captureFocusedTarget(chatPid));
    onSleep = [this] {
        if (ax->copyAttributeValue(field, QStringLiteral("AXFocused")).value.boolean() == true)
            ax->setFocusedElement(app, field);
    };
    const auto target = captureAnchoredTarget(field, window, chatPid);
    ASSERT_TRUE(target);
    EXPECT_EQ(target->element, field);
    EXPECT_EQ(target->value, draft);

    ax->setFocusedElement(app, otherField);
    EXPECT_FALSE(captureAnchoredTarget(field, secondWindow, chatPid)); // the handle's window differs
    EXPECT_FALSE(captureAnchoredTarget(field, window, otherPid));
    ax->setAttribute(field, QStringLiteral("AXSubrole"), QStringLiteral("AXSecureTextField"));
    EXPECT_FALSE(captureAnchoredTarget(field, std::nullopt, chatPid));
    EXPECT_EQ(writes(field, QStringLiteral("AXFocused")), 1);
}

TEST_F(AXWritebackTest, AnchorRectangleIsConvertedOnceAndKeptOnScreen) {
    auto place = [this](const AXElement& element, QPointF position, QSizeF size) {
        ax->setAttribute(element, QStringLiteral("AXPosition"), position);
        ax->setAttribute(element, QStringLiteral("AXSize"), size);
    };
    place(window, {50, 100}, {1000, 800});
    struct Case {
        const char* name;
        QPointF position;
        QSizeF size;
        QRectF expected;
    };
    const Case cases[] = {
        // Top-left y 600 of a 1024-high primary screen: y-up bottom 1024 - 600 - 50.
        {"field", {100, 600}, {400, 50}, QRectF(100, 374, 400, 50)},
        {"field nearly filling the window: the window", {50, 100}, {900, 500}, QRectF(50, 124, 1000, 800)},
        {"zero height: the window", {100, 600}, {400, 0}, QRectF(50, 124, 1000, 800)},
        {"beyond the right edge: pulled in", {1275, 600}, {100, 50}, QRectF(1260, 374, 100, 50)},
        {"below the visible frame: lifted", {100, 1000}, {400, 20}, QRectF(100, 60, 400, 20)},
    };
    for (const Case& c : cases) {
        place(field, c.position, c.size);
        EXPECT_EQ(anchorRectForFocusedElement(), c.expected) << c.name;
    }
    ax->setError(app, QStringLiteral("AXFocusedUIElement"), AXError::noValue);
    EXPECT_EQ(anchorRectForFocusedElement(), QRectF(50, 124, 1000, 800));
    ax->setError(app, QStringLiteral("AXFocusedWindow"), AXError::noValue);
    EXPECT_EQ(anchorRectForFocusedElement(), std::nullopt);
}

} // namespace
