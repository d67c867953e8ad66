#include "Platform/hotkeys/testing/FakeGlobalHotKeys.h"
#include "Platform/foundation/NotificationCenter.h"
#include "Platform/foundation/Text.h"
#include "Platform/foundation/UserDefaults.h"
#include "Platform/workspace/testing/ScriptedWorkspace.h"
#include "core/Redaction.h"
#include "core/Logger.h"
#include "mentor/MentorCoordinator.h"
#include "mentor/MentorScorer.h"
#include "capture/RewriteTracker.h"
#include "support/Eventually.h"
#include "support/RecordingMentorPanel.h"
#include "support/ScoringServiceFixture.h"
#include "telemetry/Funnel.h"

#include <QFile>
#include <QThreadPool>
#include <gtest/gtest.h>

#include <future>

namespace {

using State = MentorPanel::State;

using RecordingPanel = RecordingMentorPanel;

// The write-back as the test scripts it; records what would have been written.
class ScriptedWriteback final : public MentorWriteback {
public:
    std::optional<QRectF> anchorRectForFocusedElement() override {
        ++anchorReads;
        if (!anchorsToGive.empty()) {
            auto next = anchorsToGive.front();
            anchorsToGive.erase(anchorsToGive.begin());
            return next;
        }
        return anchor;
    }
    std::optional<Target> captureFocusedTarget(pid_t expectedPID) override {
        if (!focused || focused->pid != expectedPID)
            return std::nullopt;
        return focused;
    }
    std::optional<Target> captureAnchoredTarget(const AXElement&, const std::optional<AXElement>&,
                                                pid_t expectedPID) override {
        ++anchoredCaptures;
        if (!anchored || anchored->pid != expectedPID)
            return std::nullopt;
        return anchored;
    }
    QString describeFocusedTargetFailure(pid_t) override { return QStringLiteral("no focused element"); }
    Acceptance acceptRewrite(const QString& text, const Target& target) override {
        written << text;
        writtenInto.push_back(target.value);
        return acceptance;
    }

    std::optional<QRectF> anchor = QRectF(600, 500, 400, 40);
    std::vector<std::optional<QRectF>> anchorsToGive; // answered first, one per read
    std::optional<Target> focused;
    std::optional<Target> anchored;
    Acceptance acceptance = Acceptance::written;
    QStringList written;
    std::vector<QString> writtenInto;
    int anchorReads = 0;
    int anchoredCaptures = 0;
};

// Blocks a scripted reply until the test opens it.
class Gate {
public:
    void open() { promise_.set_value(); }
    void wait() const { future_.wait_for(std::chrono::seconds(10)); }

private:
    std::promise<void> promise_;
    std::shared_future<void> future_ = promise_.get_future().share();
};

constexpr pid_t appPid = 4242;
const QString appBundle = QStringLiteral("com.openai.chat");
const QString draftWithEmail = QStringLiteral("Please write to ana.silva@example.com about the launch plan");

class MentorCoordinatorTest : public ScoringServiceFixture {
protected:
    MentorCoordinatorTest() {
        previousFunnel = Funnel::setEnvironment({&funnelDefaults, &analytics});
        workspace->setFrontmost(RunningApplication{appPid, appBundle, "ChatGPT", "/usr/bin/chatgpt"});
        setDraft(draftWithEmail);
        answerMeasure("task_management");
        service.script("POST", rewritePath, [this](const Request& request) {
            if (rewriteGate)
                rewriteGate->wait();
            const QString measure = request.json().object().value("measure").toString();
            return FakePondrelService::data(
                QJsonObject{{"result", QJsonObject{{"rewritten", "Rewrite through " + measure},
                                                   {"whyThisLens", "why " + measure}}}});
        });
        service.clearCalls();
        forgetEvents(); // the fixture's sign-in
    }
    ~MentorCoordinatorTest() override {
        coordinator.reset();
        pool.waitForDone();
        QCoreApplication::processEvents();
        Funnel::setEnvironment(previousFunnel);
    }

    void setDraft(const QString& value) {
        writeback->focused = MentorWriteback::Target{appPid, {}, {}, value, {}};
    }
    void answerMeasure(const std::optional<QString>& measure) {
        service.script("POST", scorePath, [this, measure](const Request&) {
            if (scoreGate)
                scoreGate->wait();
            QJsonObject content;
            if (measure)
                content.insert("weakestDimension", *measure);
            return FakePondrelService::data(QJsonObject{{"content", content}});
        });
    }

    MentorCoordinator& make(const PondrelLlmClient* llm = nullptr) {
        auto recording = std::make_unique<RecordingPanel>();
        panel = recording.get();
        MentorCoordinator::Dependencies d;
        d.panel = std::move(recording);
        d.writeback = writeback;
        d.workspace = workspace;
        d.hotKeys = &hotKeys;
        d.config = &config;
        d.client = llm ? llm : &client;
        d.store = &store;
        d.tracker = &tracker;
        d.analytics = &analytics;
        d.defaults = &nudgeDefaults;
        d.pool = &pool;
        d.now = [this] { return nowSeconds; };
        d.announce = [this](const QString& text, AppAccessibility::Priority priority) {
            announcements << text;
            EXPECT_EQ(priority, AppAccessibility::Priority::high);
        };
        coordinator = std::make_unique<MentorCoordinator>(std::move(d));
        return *coordinator;
    }

    bool shows(State::Kind kind) {
        return eventually([&] { return panel->current.kind == kind; });
    }
    bool showsRewrite() { return shows(State::Kind::rewrite); }

    // The events sent so far, with their properties (operational fields left out).
    std::vector<RecordingAnalyticsClient::Call> captures() {
        analytics.waitUntilIdle();
        std::vector<RecordingAnalyticsClient::Call> all = analyticsClient->captures();
        all.erase(all.begin(), all.begin() + std::min(forgotten, all.size()));
        return all;
    }
    void forgetEvents() {
        analytics.waitUntilIdle();
        forgotten = analyticsClient->captures().size();
    }
    std::vector<RecordingAnalyticsClient::Call> events(const QString& name) {
        std::vector<RecordingAnalyticsClient::Call> found;
        for (const auto& call : captures())
            if (call.name == name)
                found.push_back(call);
        return found;
    }
    QStringList eventNames() {
        QStringList names;
        for (const auto& call : captures())
            names << call.name;
        return names;
    }
    QVariant property(const QString& event, const QString& key, size_t index = 0) {
        const auto found = events(event);
        if (found.size() <= index)
            return {};
        return found[index].properties.value(key);
    }
    QStringList requestedMeasures() {
        QStringList measures;
        for (const Request& request : service.calls("POST", rewritePath))
            measures << request.json().object().value("measure").toString();
        return measures;
    }
    QStringList storedRewrites() {
        StoreFixtures::RawDb raw(store.fileURL(), QString::fromLatin1(Database::testKey));
        return raw.rows("SELECT measure, original_text, rewritten_text FROM rewrite_events ORDER BY id;")
            .value_or(QStringList{"<query failed>"});
    }

    size_t forgotten = 0;
    Funnel::Environment previousFunnel;
    UserDefaults funnelDefaults;
    UserDefaults nudgeDefaults;
    double nowSeconds = 1'800'000'000;
    FakeGlobalHotKeys hotKeys;
    RewriteTracker tracker;
    std::shared_ptr<ScriptedWorkspace> workspace = std::make_shared<ScriptedWorkspace>();
    std::shared_ptr<ScriptedWriteback> writeback = std::make_shared<ScriptedWriteback>();
    std::shared_ptr<Gate> scoreGate;
    std::shared_ptr<Gate> rewriteGate;
    QStringList announcements;
    QThreadPool pool;
    RecordingPanel* panel = nullptr;
    std::unique_ptr<MentorCoordinator> coordinator;
};

TEST_F(MentorCoordinatorTest, AcceptedRewriteIsWrittenTrackedStoredAndReported) {
    MentorCoordinator& mentor = make();
    mentor.onHotkeyPressed("hotkey");
    EXPECT_EQ(panel->calls.value(0), "show loading(-)");
    EXPECT_EQ(panel->anchors.at(0), QRectF(600, 500, 400, 40));
    ASSERT_TRUE(showsRewrite());
    EXPECT_EQ(panel->calls,
              (QStringList{"show loading(-)", "measure task_management",
                           "update rewrite(task_management: Rewrite through task_management)"}));

    panel->accept("Rewrite through task_management");
    EXPECT_EQ(writeback->written, QStringList{"Rewrite through task_management"});
    EXPECT_EQ(writeback->writtenInto, std::vector<QString>{draftWithEmail});
    EXPECT_EQ(panel->calls.mid(3), (QStringList{"hide", "hide", "dismiss"}));
    EXPECT_EQ(announcements, QStringList{"Rewrite inserted."});
    EXPECT_TRUE(tracker.isWithinBlockWindow("Rewrite through task_management"));
    EXPECT_EQ(storedRewrites(), QStringList{"task_management|" + Redaction::redact(draftWithEmail) +
                                            "|Rewrite through task_management"});

    EXPECT_EQ(eventNames(), (QStringList{"mentor_panel_shown", "rewrite_requested", "rewrite_completed",
                                         "rewrite_accepted"}));
    EXPECT_EQ(property("mentor_panel_shown", "trigger"), "hotkey");
    EXPECT_EQ(property("mentor_panel_shown", "state"), "rewrite");
    EXPECT_EQ(property("rewrite_requested", "lens_source"), "auto");
    EXPECT_EQ(property("rewrite_requested", "input_chars").toLongLong(),
              Text::graphemeCount(Redaction::redact(draftWithEmail)));
    EXPECT_EQ(property("rewrite_completed", "measure"), "task_management");
    EXPECT_TRUE(property("rewrite_completed", "duration_ms").canConvert<qint64>());
    EXPECT_EQ(property("rewrite_accepted", "writeback_success"), true);
    EXPECT_EQ(property("rewrite_accepted", "edited"), false);
}

TEST_F(MentorCoordinatorTest, NoRequestHoldsTheDraftAsTyped) {
    make().onHotkeyPressed("glyph");
    ASSERT_TRUE(showsRewrite());
    ASSERT_EQ(service.calls("POST", scorePath).size(), 1u);
    ASSERT_EQ(service.calls("POST", rewritePath).size(), 1u);
    const QString redacted = Redaction::redact(draftWithEmail);
    ASSERT_NE(redacted, draftWithEmail);
    EXPECT_EQ(service.calls("POST", scorePath)[0].json().object().value("text").toString(), redacted);
    EXPECT_EQ(service.calls("POST", scorePath)[0].json().object().value("operation").toString(), "mentor");
    EXPECT_EQ(service.calls("POST", rewritePath)[0].json().object().value("text").toString(), redacted);
    for (const Request& request : service.allCalls())
        EXPECT_FALSE(request.body.contains("ana.silva@example.com")) << request.path.toStdString();
    EXPECT_EQ(property("mentor_panel_shown", "trigger"), "glyph");

    panel->accept("Rewrite through task_management");
    QFile log(Logger::fileURL());
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QString logged = QString::fromUtf8(log.readAll());
    EXPECT_TRUE(logged.contains("MentorCoordinator: accepted (task_management, writeback=true, edited=false)"));
    EXPECT_FALSE(logged.contains("ana.silva"));
    EXPECT_FALSE(logged.contains("launch plan"));
    EXPECT_FALSE(logged.contains("Rewrite through"));
}

TEST_F(MentorCoordinatorTest, RefusalsBeforeAnySession) {
    struct Case {
        const char* name;
        std::function<void()> arrange;
        std::optional<QString> shown; // none: nothing shown
        QString blockedReason;
    };
    const Case cases[] = {
        {"not allowlisted",
         [this] {
             this->workspace->setFrontmost(
                 RunningApplication{appPid, QString("org.gnome.TextEditor"), "Text", ""});
         },
         std::nullopt, "not_allowlisted"},
        {"no frontmost app", [this] { this->workspace->setFrontmost(std::nullopt); }, QString("noText"),
         "no_text"},
        {"no focused field", [this] { this->writeback->focused.reset(); }, QString("noText"), "no_text"},
        {"capture's composer of another process",
         [this] {
             this->writeback->focused.reset();
             this->writeback->anchored = MentorWriteback::Target{appPid, {}, {}, draftWithEmail, {}};
             this->coordinator->promptFieldHandle = [] {
                 return MentorCoordinator::PromptFieldHandle{{}, std::nullopt, appPid + 1, appBundle};
             };
         },
         QString("noText"), "no_text"},
        // Seven user-perceived characters, two of them emoji sequences of several code points.
        {"seven characters",
         [this] {
             this->setDraft(
                 QString::fromUtf8("  ab\u00e9\U0001F469\u200D\U0001F4BB\U0001F1EB\U0001F1F7cd \n"));
         },
         QString("failed(Type at least a sentence before pressing Ctrl+Shift+M \u2014 the mentor needs "
                 "something to rewrite.)"),
         "too_short"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        forgetEvents();
        service.clearCalls();
        make();
        c.arrange();
        coordinator->onHotkeyPressed("hotkey");
        if (c.shown) {
            EXPECT_EQ(panel->calls, QStringList{"show " + *c.shown});
        } else {
            EXPECT_TRUE(panel->calls.isEmpty());
        }
        EXPECT_EQ(eventNames(), QStringList{"hotkey_blocked"});
        EXPECT_EQ(property("hotkey_blocked", "reason"), c.blockedReason);
        QCoreApplication::processEvents();
        pool.waitForDone();
        EXPECT_EQ(service.allCalls().size(), 0u);
        // Closing a refusal reports nothing.
        if (panel->visible)
            panel->dismiss();
        EXPECT_TRUE(events("mentor_panel_abandoned").empty());
        setDraft(draftWithEmail);
        workspace->setFrontmost(RunningApplication{appPid, appBundle, "ChatGPT", ""});
    }
}

TEST_F(MentorCoordinatorTest, EightCharactersWithEmojiStartASession) {
    const QString draft = QString::fromUtf8("ab\u00e9\U0001F469\u200D\U0001F4BB\U0001F1EB\U0001F1F7cde");
    ASSERT_EQ(Text::graphemeCount(draft), 8);
    setDraft(draft);
    make().onHotkeyPressed("hotkey");
    ASSERT_TRUE(showsRewrite());
    EXPECT_TRUE(events("hotkey_blocked").empty());
    EXPECT_EQ(service.calls("POST", rewritePath).size(), 1u);
}

TEST_F(MentorCoordinatorTest, TooShortTextNamesTheStoredShortcut) {
    UserDefaults::standard().set("mentorHotkey.keyCode", 0);           // A
    UserDefaults::standard().set("mentorHotkey.modifierFlags", 0x900); // command + option
    setDraft("short");
    make().onHotkeyPressed("hotkey");
    EXPECT_EQ(
        panel->current.reason,
        QString("Type at least a sentence before pressing Ctrl+Alt+A \u2014 the mentor needs something to "
                "rewrite."));
}

TEST_F(MentorCoordinatorTest, CapturesComposerOfTheFrontmostProcessWhenNoFieldIsFocused) {
    writeback->focused.reset();
    writeback->anchored = MentorWriteback::Target{appPid, {}, {}, draftWithEmail, {}};
    writeback->anchorsToGive = {QRectF(10, 20, 300, 30), QRectF(40, 50, 500, 60)};
    MentorCoordinator& mentor = make();
    mentor.promptFieldHandle = [] {
        return MentorCoordinator::PromptFieldHandle{{}, std::nullopt, appPid, appBundle};
    };
    mentor.onHotkeyPressed("hotkey");
    EXPECT_EQ(writeback->anchoredCaptures, 1);
    ASSERT_EQ(panel->anchors.size(), 1u);
    EXPECT_EQ(panel->anchors[0], QRectF(40, 50, 500, 60)); // read again after focusing
    ASSERT_TRUE(showsRewrite());
}

TEST_F(MentorCoordinatorTest, WeakestMeasureWithoutUsableAnswerFallsBackToBreadth) {
    struct Case {
        const char* name;
        std::function<void()> arrange;
    };
    const Case cases[] = {
        {"no measure named", [this] { this->answerMeasure(std::nullopt); }},
        {"a key outside the four", [this] { this->answerMeasure(QString("creativity")); }},
        {"service failure",
         [this] {
             this->service.script("POST", scorePath, FakePondrelService::message(503, "unavailable"));
         }},
        {"reply without content",
         [this] { this->service.script("POST", scorePath, FakePondrelService::data(QJsonObject{})); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        forgetEvents();
        c.arrange();
        service.clearCalls();
        make().onHotkeyPressed("hotkey");
        ASSERT_TRUE(showsRewrite());
        EXPECT_EQ(requestedMeasures(), QStringList{"breadth_of_approach"});
        EXPECT_TRUE(panel->calls.contains("measure breadth_of_approach"));
        EXPECT_EQ(property("rewrite_requested", "lens_source"), "auto");
        panel->dismiss();
    }
}

TEST_F(MentorCoordinatorTest, ScorerSendsNothingForShortDraftsAndAtMost4000Characters) {
    const auto weakest = [this](const QString& draft) {
        return BlockingTask::run([&] { return MentorScorer::weakestDimension(draft, client); });
    };
    EXPECT_EQ(weakest("  seven!  "), std::nullopt);
    EXPECT_EQ(service.calls("POST", scorePath).size(), 0u);

    const QString longDraft = QString(4100, QChar('x')) + QString::fromUtf8("\U0001F600");
    EXPECT_EQ(weakest(longDraft), QString("task_management"));
    ASSERT_EQ(service.calls("POST", scorePath).size(), 1u);
    EXPECT_EQ(service.calls("POST", scorePath)[0].json().object().value("text").toString(),
              QString(4000, QChar('x')));
}

TEST_F(MentorCoordinatorTest, FailedRewritesShowTheirReason) {
    struct Case {
        const char* name;
        std::function<void()> arrange;
        QString code;
        QString text;
    };
    const QString again =
        "The rewrite engine couldn't complete this one. Try a shorter prompt, or try again.";
    const Case cases[] = {
        {"503",
         [this] { this->service.script("POST", rewritePath, FakePondrelService::message(503, "down")); },
         "http_5xx", "The rewrite engine hit a problem on our side. Try again in a moment."},
        {"429",
         [this] { this->service.script("POST", rewritePath, FakePondrelService::message(429, "slow")); },
         "http_4xx", again},
        {"400",
         [this] { this->service.script("POST", rewritePath, FakePondrelService::message(400, "bad")); },
         "http_4xx", again},
        {"401 after the refresh too",
         [this] { this->service.script("POST", rewritePath, FakePondrelService::message(401, "no")); },
         "http_4xx", again},
        {"reply without a result",
         [this] {
             this->service.script("POST", rewritePath,
                                  FakePondrelService::data(QJsonObject{{"result", QJsonObject{}}}));
         },
         "parse_failure", "The rewrite engine returned something unexpected. Try again."},
        {"not JSON", [this] { this->service.script("POST", rewritePath, FakePondrelService::malformed()); },
         "other", "Couldn't reach the rewrite engine. Check your connection and try again."},
        {"signed out", [this] { this->manager.signOutLocal(); }, "signed_out",
         "Sign in to use the rewrite mentor."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        forgetEvents();
        c.arrange();
        make().onHotkeyPressed("hotkey");
        ASSERT_TRUE(shows(State::Kind::failed));
        EXPECT_EQ(panel->current.reason, c.text);
        EXPECT_EQ(property("rewrite_failed", "reason_code"), c.code);
        EXPECT_TRUE(property("rewrite_failed", "duration_ms").canConvert<qint64>());
        EXPECT_TRUE(panel->visible); // the session stays open until the panel closes
        panel->dismiss();
        EXPECT_EQ(property("mentor_panel_abandoned", "had_result"), false);
    }
}

TEST_F(MentorCoordinatorTest, TimedOutRewriteCannotReachTheEngine) {
    PondrelLlmClient impatient{HttpTransport::shared(), manager,
                               [this] { return config.desktopAuthBaseURL(); }, health,
                               std::chrono::milliseconds(300)};
    service.script("POST", rewritePath,
                   FakePondrelService::delayed(FakePondrelService::data(QJsonObject{}),
                                               std::chrono::milliseconds(3000)));
    make(&impatient).onHotkeyPressed("hotkey");
    ASSERT_TRUE(shows(State::Kind::failed));
    EXPECT_EQ(panel->current.reason,
              "Couldn't reach the rewrite engine. Check your connection and try again.");
    EXPECT_EQ(property("rewrite_failed", "reason_code"), "other");
}

TEST_F(MentorCoordinatorTest, LensSwitchUsesTheSessionsRewrites) {
    make().onHotkeyPressed("hotkey");
    ASSERT_TRUE(showsRewrite());

    panel->pickLens("task_management"); // the lens shown: nothing
    EXPECT_TRUE(events("rewrite_lens_switched").empty());

    panel->pickLens("quantitative");
    EXPECT_EQ(panel->calls.last(), "update loading(quantitative)");
    ASSERT_TRUE(eventually([&] {
        return panel->current.measure == "quantitative" && panel->current.kind == State::Kind::rewrite;
    }));
    EXPECT_EQ(property("rewrite_requested", "lens_source", 1), "user");

    panel->pickLens("task_management");
    EXPECT_EQ(panel->calls.last(), "update rewrite(task_management: Rewrite through task_management)");
    EXPECT_EQ(requestedMeasures(), (QStringList{"task_management", "quantitative"}));
    ASSERT_EQ(events("rewrite_lens_switched").size(), 2u);
    EXPECT_EQ(property("rewrite_lens_switched", "cached", 0), false);
    EXPECT_EQ(property("rewrite_lens_switched", "cached", 1), true);
    EXPECT_EQ(property("rewrite_lens_switched", "from", 1), "quantitative");
    EXPECT_EQ(property("rewrite_lens_switched", "to", 1), "task_management");

    panel->dismiss();
    EXPECT_EQ(property("mentor_panel_abandoned", "had_result"), true);
}

TEST_F(MentorCoordinatorTest, DismissalBeforeTheWeakestMeasureMakesNoRewriteRequest) {
    scoreGate = std::make_shared<Gate>();
    make().onHotkeyPressed("hotkey");
    ASSERT_TRUE(service.server().waitForRequests(1, std::chrono::seconds(5)));
    panel->dismiss();
    scoreGate->open();
    pool.waitForDone();
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    EXPECT_EQ(service.calls("POST", rewritePath).size(), 0u);
    EXPECT_EQ(panel->calls, (QStringList{"show loading(-)", "hide", "dismiss"}));
    EXPECT_EQ(eventNames(), (QStringList{"mentor_panel_shown", "mentor_panel_abandoned"}));
    EXPECT_EQ(property("mentor_panel_abandoned", "had_result"), false);
}

TEST_F(MentorCoordinatorTest, AnswersOfAnEndedSession) {
    // Cancelled while the request is out: the answer ends silently.
    rewriteGate = std::make_shared<Gate>();
    make().onHotkeyPressed("hotkey");
    ASSERT_TRUE(eventually([&] { return service.server().requestCount() == 2; }));
    panel->dismiss();
    rewriteGate->open();
    pool.waitForDone();
    QCoreApplication::processEvents();
    EXPECT_TRUE(events("rewrite_completed").empty());
    EXPECT_EQ(panel->current.kind, State::Kind::loading);

    // Back from the worker before the session ended: reported, not applied.
    rewriteGate.reset();
    forgetEvents();
    panel->calls.clear();
    coordinator->onHotkeyPressed("hotkey");
    ASSERT_TRUE(eventually([&] { return requestedMeasures().size() == 2; }));
    pool.waitForDone();                     // the answer is back; its continuation waits for the main thread
    coordinator->onHotkeyPressed("hotkey"); // toggles the panel closed
    QCoreApplication::processEvents();
    EXPECT_EQ(events("rewrite_completed").size(), 1u);
    EXPECT_EQ(panel->current.kind, State::Kind::loading);
    EXPECT_EQ(panel->calls.last(), "dismiss");
}

TEST_F(MentorCoordinatorTest, AcceptanceOutcomes) {
    // Refused: the source-changed notice, nothing recorded; the session stays open.
    writeback->acceptance = MentorWriteback::Acceptance::refused;
    make().onHotkeyPressed("hotkey");
    ASSERT_TRUE(showsRewrite());
    panel->accept("Rewrite through task_management");
    EXPECT_EQ(panel->calls.mid(3),
              (QStringList{"hide", "show failed(Your prompt or app changed. Focus the original "
                                   "draft and strengthen it again.)"}));
    EXPECT_EQ(panel->anchors.back(), QRectF(600, 500, 400, 40));
    EXPECT_TRUE(storedRewrites().isEmpty());
    EXPECT_FALSE(tracker.isWithinBlockWindow("Rewrite through task_management"));
    EXPECT_TRUE(events("rewrite_accepted").empty());
    EXPECT_TRUE(announcements.isEmpty());
    panel->dismiss();
    EXPECT_EQ(property("mentor_panel_abandoned", "had_result"), true);

    // Pasted and edited: what the panel passed is written, tracked and stored.
    writeback->acceptance = MentorWriteback::Acceptance::pasted;
    forgetEvents();
    coordinator->onHotkeyPressed("hotkey");
    ASSERT_TRUE(showsRewrite());
    panel->accept("My own edit of the rewrite", true);
    EXPECT_EQ(announcements, QStringList{"Rewrite copied to clipboard \u2014 paste to insert."});
    EXPECT_EQ(property("rewrite_accepted", "writeback_success"), false);
    EXPECT_EQ(property("rewrite_accepted", "edited"), true);
    EXPECT_TRUE(tracker.isWithinBlockWindow("My own edit of the rewrite"));
    EXPECT_EQ(storedRewrites(), QStringList{"task_management|" + Redaction::redact(draftWithEmail) +
                                            "|My own edit of the rewrite"});
    EXPECT_TRUE(events("mentor_panel_abandoned").empty());
}

TEST_F(MentorCoordinatorTest, ClosedStoreStillCountsTheAcceptance) {
    store.close();
    make().onHotkeyPressed("hotkey");
    ASSERT_TRUE(showsRewrite());
    panel->accept("Rewrite through task_management");
    EXPECT_EQ(announcements, QStringList{"Rewrite inserted."});
    EXPECT_EQ(events("rewrite_accepted").size(), 1u);
    EXPECT_TRUE(tracker.isWithinBlockWindow("Rewrite through task_management"));
    EXPECT_FALSE(panel->visible);
}

TEST_F(MentorCoordinatorTest, RecentlyAcceptedTextIsBlocked) {
    make().onHotkeyPressed("hotkey");
    ASSERT_TRUE(showsRewrite());
    panel->accept("Rewrite through task_management");

    // The field now holds the rewrite (with the host's trailing newline).
    setDraft("Rewrite through task_management\n");
    forgetEvents();
    service.clearCalls();
    coordinator->onHotkeyPressed("hotkey");
    EXPECT_EQ(panel->calls.last(), "show blocked");
    EXPECT_EQ(eventNames(), QStringList{"hotkey_blocked"});
    EXPECT_EQ(property("hotkey_blocked", "reason"), "recently_accepted");
    panel->dismiss();
    pool.waitForDone();
    EXPECT_EQ(service.allCalls().size(), 0u);
    EXPECT_EQ(eventNames(), QStringList{"hotkey_blocked"});
}

TEST_F(MentorCoordinatorTest, PressWhileShownClosesAndStopIsIdempotent) {
    MentorCoordinator& mentor = make();
    mentor.hotkey().install();
    ASSERT_EQ(hotKeys.registered.size(), 1u);
    mentor.onHotkeyPressed("hotkey");
    ASSERT_TRUE(showsRewrite());
    workspace->setFrontmost(RunningApplication{7, QString("org.gnome.TextEditor"), "Text", ""});
    mentor.onHotkeyPressed("glyph"); // whatever app is in front
    EXPECT_FALSE(panel->visible);
    EXPECT_EQ(property("mentor_panel_abandoned", "had_result"), true);

    workspace->setFrontmost(RunningApplication{appPid, appBundle, "ChatGPT", ""});
    forgetEvents();
    mentor.onHotkeyPressed("hotkey");
    mentor.stop();
    mentor.stop();
    EXPECT_TRUE(hotKeys.registered.empty());
    EXPECT_EQ(events("mentor_panel_abandoned").size(), 1u);
    pool.waitForDone();
    QCoreApplication::processEvents();
    EXPECT_EQ(service.calls("POST", rewritePath).size(), 1u); // only the first session's
}

TEST_F(MentorCoordinatorTest, HotKeyAndItsRecorder) {
    MentorCoordinator& mentor = make();
    mentor.hotkey().install();
    ASSERT_TRUE(hotKeys.press(46, 768));
    ASSERT_TRUE(eventually([&] { return panel->visible; }));

    NotificationCenter::shared().post(HotkeyManager::mentorHotkeyRecordingBegan);
    EXPECT_TRUE(hotKeys.registered.empty());
    UserDefaults::standard().set("mentorHotkey.keyCode", 0);
    UserDefaults::standard().set("mentorHotkey.modifierFlags", 768);
    NotificationCenter::shared().post(HotkeyManager::mentorHotkeyConfigDidChange);
    ASSERT_EQ(hotKeys.registered.size(), 1u);
    EXPECT_EQ(hotKeys.registered[0].keyCode, 0);
    panel->dismiss();
}

TEST_F(MentorCoordinatorTest, EngagedNextDraftNudgeIsReported) {
    nudgeDefaults.set("nextDraftNudge.lastShownAt", nowSeconds - 30);
    nudgeDefaults.set("nextDraftNudge.lastShownLens", "quantitative");
    make().onHotkeyPressed("hotkey");
    EXPECT_EQ(property("next_draft_nudge_engaged", "lens"), "quantitative");
    EXPECT_EQ(eventNames().value(0), "next_draft_nudge_engaged");
    EXPECT_EQ(eventNames().value(1), "mentor_panel_shown");
    panel->dismiss();
}

} // namespace
