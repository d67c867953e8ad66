#include "capture/PromptFieldGeometry.h"
#include "capture/PromptFieldPublisher.h"
#include "capture/GlyphPlacement.h"

#include "Platform/accessibility/testing/ScriptedAccessibility.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

void PrintTo(const FocusedPromptField& f, std::ostream* os) {
    auto rect = [](const QRectF& r) {
        return QStringLiteral("(%1,%2 %3x%4)")
            .arg(r.x())
            .arg(r.y())
            .arg(r.width())
            .arg(r.height())
            .toStdString();
    };
    *os << f.bundleID.toStdString() << " " << rect(f.frame) << " action "
        << (f.trailingAction ? rect(*f.trailingAction) : std::string("none")) << " standalone "
        << f.usesStandaloneGlyph << " gap " << f.standaloneGlyphGap;
}

namespace {

constexpr double screenTop = 1000; // the primary screen's maxY

// A scripted tree whose frames are given in screen coordinates (y up) and stored the way
// accessibility reports them (top-left origin).
class GeometryFixture : public ::testing::Test {
public:
    std::shared_ptr<ScriptedAccessibility> ax = std::make_shared<ScriptedAccessibility>();
    std::shared_ptr<FixedScreenGeometry> screens = std::make_shared<FixedScreenGeometry>(
        std::vector<ScreenInfo>{{QRectF(0, 0, 1280, screenTop), QRectF(0, 0, 1280, screenTop - 24), 1}});
    PromptFieldGeometry geometry{ax, screens};
    AXElement app = ax->addApplication(42);
    AXElement window = element(app, "AXWindow", QRectF(0, 0, 1200, 900));

    AXElement element(const AXElement& parent, const QString& role, std::optional<QRectF> frame = {}) {
        AXElement e = ax->addElement(parent, role);
        if (frame)
            place(e, *frame);
        return e;
    }
    void place(const AXElement& e, const QRectF& r) {
        ax->setAttribute(e, "AXPosition", QPointF(r.x(), screenTop - (r.y() + r.height())));
        ax->setAttribute(e, "AXSize", QSizeF(r.width(), r.height()));
    }
    std::vector<AXElement> kids(const AXElement& e) {
        return ax->copyAttributeValue(e, "AXChildren").value.list().value_or(std::vector<AXElement>{});
    }
};

// The editor every box test measures against: minY 100, maxY 140, minX 100, maxX 500.
const QRectF editorFrame(100, 100, 400, 40);

TEST_F(GeometryFixture, FramesConvertAboutThePrimaryScreenAndNeedFiniteEdgesAndASize) {
    auto small = std::make_shared<FixedScreenGeometry>(
        std::vector<ScreenInfo>{{QRectF(0, 0, 1280, 900), QRectF(0, 0, 1280, 900), 1}});
    PromptFieldGeometry onSmall(ax, small);
    const AXElement e = ax->addElement(window, "AXTextArea");
    ax->setAttribute(e, "AXPosition", QPointF(30, 100));
    ax->setAttribute(e, "AXSize", QSizeF(200, 10));
    EXPECT_EQ(onSmall.rawAXFrame(e), QRectF(30, 100, 200, 10));
    EXPECT_EQ(onSmall.frameForElement(e), QRectF(30, 790, 200, 10));

    PromptFieldGeometry noScreen(ax, std::make_shared<FixedScreenGeometry>(std::vector<ScreenInfo>{}));
    EXPECT_EQ(noScreen.frameForElement(e), std::nullopt);

    const double inf = std::numeric_limits<double>::infinity();
    for (const auto& [position, size] :
         std::vector<std::pair<QPointF, QSizeF>>{{{30, 100}, {0, 10}},
                                                 {{30, 100}, {200, -1}},
                                                 {{inf, 100}, {200, 10}},
                                                 {{30, std::nan("")}, {200, 10}}}) {
        ax->setAttribute(e, "AXPosition", position);
        ax->setAttribute(e, "AXSize", size);
        EXPECT_EQ(geometry.rawAXFrame(e), std::nullopt) << position.x() << "," << size.width();
    }
    // A position that reads as something else, or not at all (Wayland answers noValue), gives none.
    ax->setAttribute(e, "AXPosition", QStringLiteral("30,100"));
    EXPECT_EQ(geometry.rawAXFrame(e), std::nullopt);
    ax->setError(e, "AXPosition", AXError::noValue);
    EXPECT_EQ(geometry.rawAXFrame(e), std::nullopt);
}

TEST_F(GeometryFixture, AnEditorDirectlyInTheWindowIsItsOwnBox) {
    const AXElement editor = element(window, "AXTextArea", editorFrame);
    EXPECT_EQ(geometry.composerGeometry(editor, editorFrame, window), (ComposerGeometry{editorFrame, {}}));
}

// An ancestor whose top lies `above` points over the editor's top, its other edges within bounds, with
// one button either in the bottom row (accepted) or beside the editor (never accepted in a box).
TEST_F(GeometryFixture, AncestorTopsDecideTightLooseOrNothing) {
    struct Case {
        double above;
        bool buttonBelow;
        bool chosen;     // the ancestor is the answer
        bool withButton; // ... with the button as trailing action
    };
    for (const Case& c :
         std::vector<Case>{{200, true, false, false},
                           {150, true, true, true},
                           {30, true, true, true},
                           {0, true, false, false},
                           // No trailing button: only a tight box with a button child is kept.
                           {150, false, false, false},
                           {30, false, true, false}}) {
        const QRectF box(90, 60, 430, 80 + c.above);
        const AXElement ancestor = element(window, "AXGroup", box);
        const AXElement editor = element(ancestor, "AXTextArea", editorFrame);
        const QRectF button = c.buttonBelow ? QRectF(495, 65, 20, 20) : QRectF(505, 110, 12, 20);
        element(ancestor, "AXButton", button);
        const ComposerGeometry g = geometry.composerGeometry(editor, editorFrame, window);
        const ComposerGeometry expected{c.chosen ? box : editorFrame,
                                        c.withButton ? std::optional<QRectF>(button) : std::nullopt};
        EXPECT_EQ(g, expected) << "top " << c.above << (c.buttonBelow ? " button below" : " button beside");
    }
}

TEST_F(GeometryFixture, ATightBoxWithoutAButtonChildIsPassedOver) {
    const QRectF box(90, 60, 430, 110);
    const AXElement ancestor = element(window, "AXGroup", box);
    const AXElement editor = element(ancestor, "AXTextArea", editorFrame);
    // A button that the search would accept, but only inside a group: the box has no button child.
    const AXElement group = element(ancestor, "AXGroup", QRectF(480, 62, 38, 36));
    element(group, "AXButton", QRectF(495, 65, 20, 20));
    EXPECT_EQ(geometry.composerGeometry(editor, editorFrame, window), (ComposerGeometry{editorFrame, {}}));
}

TEST_F(GeometryFixture, TheRightmostButtonWinsUnlessALooseBoxHasOneNearerTheEditorsBottom) {
    const QRectF tight(90, 60, 430, 110);
    const QRectF loose(90, 60, 430, 230);
    const QRectF right(495, 65, 20, 20);  // middle 75: 25 below the editor's bottom edge
    const QRectF nearer(470, 75, 35, 20); // middle 85: 15 below it, further left
    const QRectF level(460, 65, 30, 20);  // middle 75, further left
    for (bool reversed : {false, true}) {
        const AXElement inTight = element(window, "AXGroup", tight);
        std::vector<QRectF> order =
            reversed ? std::vector<QRectF>{right, level} : std::vector<QRectF>{level, right};
        for (const QRectF& b : order)
            element(inTight, "AXButton", b);
        EXPECT_EQ(geometry.trailingComposerAction(kids(inTight), tight, editorFrame,
                                                  ComposerActionLayout::tightContainer),
                  right);

        const AXElement inLoose = element(window, "AXGroup", loose);
        order = reversed ? std::vector<QRectF>{nearer, right} : std::vector<QRectF>{right, nearer};
        for (const QRectF& b : order)
            element(inLoose, "AXButton", b);
        EXPECT_EQ(geometry.trailingComposerAction(kids(inLoose), loose, editorFrame,
                                                  ComposerActionLayout::looseContainer),
                  nearer);
        // Tight rules know nothing of middles.
        EXPECT_EQ(geometry.trailingComposerAction(kids(inLoose), loose, editorFrame,
                                                  ComposerActionLayout::tightContainer),
                  right);
    }
}

TEST_F(GeometryFixture, ButtonsOutsideTheBoxOrBandAreSkippedAndGroupsAreSearchedToTheirDepth) {
    const QRectF box(90, 60, 430, 110);
    const AXElement container = element(window, "AXGroup", box);
    element(container, "AXButton", QRectF(200, 65, 20, 20)); // too far left of the box's right edge
    element(container, "AXButton", QRectF(500, 50, 30, 20)); // sticks out of the box
    element(container, "AXStaticText", QRectF(495, 65, 20, 20));
    EXPECT_EQ(geometry.trailingComposerAction(kids(container), box, editorFrame,
                                              ComposerActionLayout::tightContainer),
              std::nullopt);
    // A button three groups down is depth 4: beyond a tight box's depth 3, within a loose one's 5.
    AXElement parent = container;
    for (int i = 0; i < 3; ++i)
        parent = element(parent, "AXGroup", QRectF(480, 62, 40, 40));
    element(parent, "AXButton", QRectF(495, 65, 20, 20));
    EXPECT_EQ(geometry.trailingComposerAction(kids(container), box, editorFrame,
                                              ComposerActionLayout::tightContainer),
              std::nullopt);
    EXPECT_EQ(geometry.trailingComposerAction(kids(container), box, editorFrame,
                                              ComposerActionLayout::looseContainer),
              QRectF(495, 65, 20, 20));
}

TEST_F(GeometryFixture, TheCodexCheckboxBesideTheEditorsEdgeIsAcceptedOnlyWhenNarrow) {
    const QRectF box(90, 60, 430, 120); // maxX 520
    for (const auto& [width, accepted] : std::vector<std::pair<double, bool>>{{40, true}, {50, false}}) {
        const AXElement container = element(window, "AXGroup", box);
        const QRectF checkbox(490 - width, 110, width, 20); // right edge 10 left of the editor's
        element(container, "AXCheckBox", checkbox);
        EXPECT_EQ(geometry.trailingComposerAction(kids(container), box, editorFrame,
                                                  ComposerActionLayout::codexDesktop),
                  accepted ? std::optional<QRectF>(checkbox) : std::nullopt)
            << width;
        // The other desktop apps want it wholly right of the editor.
        EXPECT_EQ(geometry.trailingComposerAction(kids(container), box, editorFrame,
                                                  ComposerActionLayout::nestedActions),
                  std::nullopt);
    }
}

TEST_F(GeometryFixture, TheZenGeminiFooterNeedsBothToggles) {
    const QRectF composer(100, 100, 400, 80);
    const QRectF wrapper(100, 50, 400, 130); // 50 below the composer, other edges equal
    for (const auto& [labels, expected] :
         std::vector<std::pair<QStringList, double>>{{{"Chat", "Task"}, -50}, {{"Chat"}, 0}}) {
        const AXElement outer = element(window, "AXGroup", wrapper);
        const AXElement inner = element(outer, "AXGroup", composer);
        const AXElement footer = element(outer, "AXGroup", QRectF(100, 55, 400, 40));
        double x = 110;
        for (const QString& label : labels) {
            const AXElement toggle = element(footer, "AXCheckBox", QRectF(x, 60, 60, 24));
            ax->setAttribute(toggle, label == "Chat" ? "AXTitle" : "AXDescription", label);
            x += 70;
        }
        EXPECT_EQ(geometry.zenGeminiLandingOffset(inner, composer), expected)
            << labels.join(",").toStdString();
    }
}

TEST_F(GeometryFixture, NestedActionsFindTheButtonBesideTheEditorElseTheDockFrame) {
    const QRectF box(90, 90, 440, 60);
    const AXElement container = element(window, "AXGroup", box);
    const AXElement editor = element(container, "AXTextArea", editorFrame);
    const QRectF send(505, 110, 20, 20);
    element(container, "AXButton", send);
    EXPECT_EQ(geometry.composerGeometryWithNestedActions(editor, editorFrame, window, false,
                                                         ComposerActionLayout::nestedActions),
              (ComposerGeometry{box, send}));
    // The Codex test wants 16 points of margin right of the editor: this box has 30, the button 5.
    EXPECT_EQ(geometry.composerGeometryWithNestedActions(editor, editorFrame, window, false,
                                                         ComposerActionLayout::codexDesktop),
              (ComposerGeometry{box, send}));
    // A browser box may not be wider than 2.5 editors; with nothing found the dock frame answers.
    const QRectF wide(50, 90, 1050, 60);
    const AXElement outer = element(window, "AXGroup", wide);
    const AXElement lone = element(outer, "AXTextArea", editorFrame);
    EXPECT_EQ(geometry.composerGeometryWithNestedActions(lone, editorFrame, window, false,
                                                         ComposerActionLayout::zenGemini),
              (ComposerGeometry{editorFrame, {}}));
}

TEST(GlyphPlacementTest, DockFrameKeepsTheOutermostAncestorWithinBounds) {
    const QRectF composer(100, 100, 200, 50);
    EXPECT_EQ(GlyphPlacement::dockFrame(composer, {}), composer);
    const QRectF first(95, 95, 210, 60);
    const QRectF second(90, 90, 220, 70);
    const QRectF third(0, 80, 600, 90); // three times as wide
    EXPECT_EQ(GlyphPlacement::dockFrame(composer, {first, second, third}), second);
    // Exactly twice as wide and exactly 60 taller still qualify; one that does not contain it stops.
    const QRectF bound(100, 100, 400, 110);
    EXPECT_EQ(GlyphPlacement::dockFrame(composer, {bound}), bound);
    EXPECT_EQ(GlyphPlacement::dockFrame(composer, {QRectF(101, 90, 220, 70), bound}), composer);
    EXPECT_EQ(GlyphPlacement::dockFrame(composer, {QRectF(100, 100, 400.5, 50)}), composer);
    EXPECT_EQ(GlyphPlacement::dockFrame(composer, {QRectF(100, 100, 200, 110.5)}), composer);
}

TEST(GlyphPlacementTest, ZenFooterOffsetBounds) {
    const QRectF composer(100, 100, 400, 80); // maxY 180
    auto wrapperBelow = [&](double d, double leftShift = 0) {
        return QRectF(100 + leftShift, 100 + d, 400 - leftShift, 80 - d);
    };
    EXPECT_EQ(GlyphPlacement::zenGeminiFooterOffset(composer, wrapperBelow(-40)), -40);
    EXPECT_EQ(GlyphPlacement::zenGeminiFooterOffset(composer, wrapperBelow(-64)), -64);
    EXPECT_EQ(GlyphPlacement::zenGeminiFooterOffset(composer, wrapperBelow(-39.5)), std::nullopt);
    EXPECT_EQ(GlyphPlacement::zenGeminiFooterOffset(composer, wrapperBelow(-64.5)), std::nullopt);
    EXPECT_EQ(GlyphPlacement::zenGeminiFooterOffset(composer, wrapperBelow(-50, 1.5)), std::nullopt);
    EXPECT_EQ(GlyphPlacement::zenGeminiFooterOffset(composer, wrapperBelow(-50, 1)), -50);
    EXPECT_TRUE(GlyphPlacement::standaloneGlyphApps().contains("com.anthropic.Claude"));
    EXPECT_EQ(GlyphPlacement::standaloneGlyphApps().size(), 3);
}

// Publication over the same tree: an app in front, its focused window, a composer anchored in it.
class PublisherFixture : public GeometryFixture {
public:
    PublisherFixture() {
        ax->setAttribute(app, "AXFocusedWindow", window);
        ax->setAttribute(window, "AXMinimized", false);
    }
    std::shared_ptr<PromptFieldPublisher> makePublisher(const QString& bundleID, bool browser = false) {
        front = RunningApplication{42, bundleID, "App", "/usr/bin/app"};
        PromptFieldPublisher::Hooks hooks;
        hooks.foreground = [this] { return front; };
        hooks.isBrowser = [browser](const QString&) { return browser; };
        hooks.hostForFocusedElement = [this](const AXElement&) { return host; };
        hooks.hostMatchesAllowlist = [](const QString& h) { return h == "claude.ai"; };
        hooks.isPaused = [this] { return paused; };
        hooks.monotonicNow = [this] { return monotonic; };
        auto publisher = std::make_shared<PromptFieldPublisher>(ax, screens, hooks);
        publisher->onFocusedPromptFieldChanged = [this](const std::optional<FocusedPromptField>& field) {
            published.push_back(field);
        };
        return publisher;
    }
    AXElement composer(const AXElement& parent, const QRectF& frame) {
        const AXElement e = element(parent, "AXTextArea", frame);
        ax->setAttribute(e, "AXWindow", window);
        return e;
    }
    std::vector<std::optional<FocusedPromptField>> deliver() {
        QCoreApplication::processEvents();
        auto out = published;
        published.clear();
        return out;
    }

    std::optional<RunningApplication> front;
    std::optional<QString> host = QStringLiteral("claude.ai");
    bool paused = false;
    std::chrono::steady_clock::time_point monotonic{};
    std::vector<std::optional<FocusedPromptField>> published;
};

TEST_F(PublisherFixture, FlagsAndGapsPerApp) {
    const QRectF box(90, 90, 440, 60);
    const QRectF send(505, 110, 20, 20);
    const QRectF bottomBox(90, 60, 430, 110);
    const QRectF bottomButton(495, 65, 20, 20);
    struct Case {
        QString bundleID;
        bool browser;
        bool besideButton; // a button beside the editor (else one in the bottom row of a tight box)
        FocusedPromptField expected;
        bool button = true;
    };
    const std::vector<Case> cases{
        {"com.anthropic.claudefordesktop",
         false,
         true,
         {"com.anthropic.claudefordesktop", box, send, true, 8}},
        {"com.anthropic.Claude", false, false, {"com.anthropic.Claude", bottomBox, bottomButton, true, 2}},
        {"com.openai.codex", false, false, {"com.openai.codex", bottomBox, bottomButton, true, 2}},
        {"com.openai.codex", false, true, {"com.openai.codex", box, send, true, 2}},
        {"com.openai.codex", false, false, {"com.openai.codex", editorFrame, {}, true, 2}, false},
        {"org.chromium.Chromium", true, true, {"org.chromium.Chromium", box, send, true, 2}},
        {"org.chromium.Chromium", true, false, {"org.chromium.Chromium", bottomBox, bottomButton, true, 2}},
        {"org.chromium.Chromium", true, false, {"org.chromium.Chromium", editorFrame, {}, false, 2}, false},
        {"org.example.Notes", false, true, {"org.example.Notes", box, {}, false, 2}},
    };
    for (const Case& c : cases) {
        const QRectF frame = c.besideButton ? box : bottomBox;
        const AXElement container = element(window, "AXGroup", frame);
        const AXElement editor = composer(container, editorFrame);
        if (c.button)
            element(container, "AXButton", c.besideButton ? send : bottomButton);
        auto publisher = makePublisher(c.bundleID, c.browser);
        publisher->anchorPromptField(editor, c.bundleID, 42);
        const auto delivered = deliver();
        ASSERT_EQ(delivered.size(), 1u) << c.bundleID.toStdString();
        EXPECT_EQ(delivered[0], c.expected)
            << c.bundleID.toStdString() << (c.besideButton ? " beside" : " below");
        EXPECT_EQ(publisher->promptFieldHandle(), (PromptFieldHandle{editor, window, 42, c.bundleID}));
    }
}

TEST_F(PublisherFixture, EqualValuesArePublishedOnceAndAFractionOfAPointAgain) {
    const AXElement editor = composer(window, editorFrame);
    auto publisher = makePublisher("org.example.Notes");
    publisher->anchorPromptField(editor, "org.example.Notes", 42);
    publisher->anchorPromptField(editor, "org.example.Notes", 42);
    publisher->publishRetainedPromptField("org.example.Notes", 42);
    EXPECT_EQ(deliver().size(), 1u);
    place(editor, editorFrame.translated(0.25, 0));
    publisher->handleWindowNotice("AXWindowMoved");
    const auto moved = deliver();
    ASSERT_EQ(moved.size(), 1u);
    EXPECT_EQ(moved[0]->frame, editorFrame.translated(0.25, 0));
    // Other notices are not window notices; the first none after nothing is never sent.
    place(editor, editorFrame);
    publisher->handleWindowNotice("AXValueChanged");
    EXPECT_TRUE(deliver().empty());
    auto fresh = makePublisher("org.example.Notes");
    fresh->publishFocusedPromptField(std::nullopt);
    EXPECT_TRUE(deliver().empty());
}

TEST_F(PublisherFixture, NothingIsShownForAWindowThatIsNotThere) {
    struct Case {
        const char* name;
        std::function<void(PublisherFixture&, const AXElement& editor)> spoil;
        std::function<void(PublisherFixture&)> mend;
    };
    const std::vector<Case> cases{
        {"minimised",
         [](PublisherFixture& f, const AXElement&) { f.ax->setAttribute(f.window, "AXMinimized", true); },
         [](PublisherFixture& f) { f.ax->setAttribute(f.window, "AXMinimized", false); }},
        {"unreadable minimised state",
         [](PublisherFixture& f, const AXElement&) {
             f.ax->setError(f.window, "AXMinimized", AXError::cannotComplete);
         },
         [](PublisherFixture& f) { f.ax->setAttribute(f.window, "AXMinimized", false); }},
        {"off every screen",
         [](PublisherFixture& f, const AXElement&) { f.place(f.window, QRectF(3000, 0, 1200, 900)); },
         [](PublisherFixture& f) { f.place(f.window, QRectF(0, 0, 1200, 900)); }},
        {"another window focused",
         [](PublisherFixture& f, const AXElement&) {
             f.ax->setAttribute(f.app, "AXFocusedWindow", f.element(f.app, "AXWindow", QRectF(0, 0, 10, 10)));
         },
         [](PublisherFixture& f) { f.ax->setAttribute(f.app, "AXFocusedWindow", f.window); }},
        {"another app in front",
         [](PublisherFixture& f, const AXElement&) { f.front->processIdentifier = 7; },
         [](PublisherFixture& f) { f.front->processIdentifier = 42; }},
    };
    for (const Case& c : cases) {
        const AXElement editor = composer(window, editorFrame);
        auto publisher = makePublisher("org.example.Notes");
        publisher->anchorPromptField(editor, "org.example.Notes", 42);
        ASSERT_EQ(deliver().size(), 1u) << c.name;
        c.spoil(*this, editor);
        publisher->handleWindowNotice("AXWindowResized");
        EXPECT_EQ(deliver(), (std::vector<std::optional<FocusedPromptField>>{std::nullopt})) << c.name;
        EXPECT_EQ(publisher->promptFieldHandle(), std::nullopt) << c.name;
        EXPECT_EQ(publisher->promptFieldAnchor(), std::nullopt) << c.name;
        // Restored, the next bind publishes again.
        c.mend(*this);
        publisher->anchorPromptField(editor, "org.example.Notes", 42);
        EXPECT_EQ(deliver().size(), 1u) << c.name;
        EXPECT_TRUE(publisher->promptFieldHandle().has_value()) << c.name;
    }
}

TEST_F(PublisherFixture, ABrowserPageOffTheAllowlistClearsTheAnchor) {
    const AXElement editor = composer(window, editorFrame);
    auto publisher = makePublisher("org.chromium.Chromium", true);
    publisher->anchorPromptField(editor, "org.chromium.Chromium", 42);
    ASSERT_EQ(deliver().size(), 1u);
    host = QStringLiteral("example.com");
    publisher->publishRetainedPromptField("org.chromium.Chromium", 42);
    EXPECT_EQ(deliver(), (std::vector<std::optional<FocusedPromptField>>{std::nullopt}));
    EXPECT_EQ(publisher->promptFieldHandle(), std::nullopt);
}

TEST_F(PublisherFixture, WhilePausedWindowNoticesAndRefreshesReadNothing) {
    const AXElement editor = composer(window, editorFrame);
    auto publisher = makePublisher("org.example.Notes");
    publisher->anchorPromptField(editor, "org.example.Notes", 42);
    ASSERT_EQ(deliver().size(), 1u);
    paused = true;
    place(editor, editorFrame.translated(5, 0));
    ax->clearCalls();
    publisher->handleWindowNotice("AXWindowMoved");
    publisher->requestPromptFieldFrameRefresh();
    EXPECT_TRUE(ax->calls().empty());
    EXPECT_TRUE(deliver().empty());
    // The anchor and the handle stay as they were.
    EXPECT_TRUE(publisher->promptFieldHandle().has_value());
    paused = false;
    publisher->requestPromptFieldFrameRefresh();
    const auto refreshed = deliver();
    ASSERT_EQ(refreshed.size(), 1u);
    EXPECT_EQ(refreshed[0]->frame, editorFrame.translated(5, 0));
}

} // namespace

namespace {

TEST_F(PublisherFixture, SearchesAreReusedWhileTheComposerStaysButNoticesAndDraftsMeasureAfresh) {
    const QRectF box(90, 90, 440, 60);
    const AXElement container = element(window, "AXGroup", box);
    const AXElement editor = composer(container, editorFrame);
    auto publisher = makePublisher("com.anthropic.claudefordesktop");
    const auto reuse = PromptFieldPublisher::geometryReuse;
    publisher->anchorPromptField(editor, "com.anthropic.claudefordesktop", 42);
    const auto first = deliver();
    ASSERT_EQ(first.size(), 1u);
    EXPECT_EQ(first[0]->trailingAction, std::nullopt);
    // A send button appears; the editor stays where it was: neither the searches nor the window's
    // frame are read again.
    const AXElement send = element(container, "AXButton", QRectF(505, 110, 20, 20));
    monotonic += std::chrono::milliseconds(400);
    ax->clearCalls();
    publisher->publishRetainedPromptField("com.anthropic.claudefordesktop", 42);
    EXPECT_TRUE(deliver().empty());
    for (const auto& call : ax->calls())
        EXPECT_FALSE(call.element == window && call.attribute == QLatin1String("AXPosition"))
            << "the window's frame was read again";
    publisher->handleWindowNotice("AXWindowResized");
    const auto noticed = deliver();
    ASSERT_EQ(noticed.size(), 1u);
    EXPECT_EQ(noticed[0]->trailingAction, QRectF(505, 110, 20, 20));
    // The button moves: seen once the reuse has run out.
    place(send, QRectF(505, 112, 20, 20));
    monotonic += reuse - std::chrono::milliseconds(100);
    publisher->publishRetainedPromptField("com.anthropic.claudefordesktop", 42);
    EXPECT_TRUE(deliver().empty());
    monotonic += std::chrono::milliseconds(200);
    publisher->publishRetainedPromptField("com.anthropic.claudefordesktop", 42);
    const auto aged = deliver();
    ASSERT_EQ(aged.size(), 1u);
    EXPECT_EQ(aged[0]->trailingAction, QRectF(505, 112, 20, 20));
    // A draft begun or cleared (a send button comes and goes with it) is measured at once.
    place(send, QRectF(505, 113, 20, 20));
    publisher->draftPresenceChanged();
    publisher->publishRetainedPromptField("com.anthropic.claudefordesktop", 42);
    const auto drafted = deliver();
    ASSERT_EQ(drafted.size(), 1u);
    EXPECT_EQ(drafted[0]->trailingAction, QRectF(505, 113, 20, 20));
    // So is an editor that moved, its window's frame with it.
    place(send, QRectF(505, 114, 20, 20));
    place(editor, editorFrame.translated(0, 1));
    place(window, QRectF(3000, 0, 1200, 900));
    publisher->publishRetainedPromptField("com.anthropic.claudefordesktop", 42);
    EXPECT_EQ(deliver(), (std::vector<std::optional<FocusedPromptField>>{std::nullopt}))
        << "a window moved off every screen";
    place(window, QRectF(0, 0, 1200, 900));
    publisher->anchorPromptField(editor, "com.anthropic.claudefordesktop", 42);
    const auto moved = deliver();
    ASSERT_EQ(moved.size(), 1u);
    EXPECT_EQ(moved[0]->trailingAction, QRectF(505, 114, 20, 20));
}

} // namespace
