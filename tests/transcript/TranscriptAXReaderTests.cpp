#include "Platform/accessibility/testing/ScriptedAccessibility.h"
#include "support/QtPrinting.h"
#include "transcript/TranscriptAXReader.h"
#include "transcript/TranscriptTextProbe.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

namespace {

using Clock = TranscriptAXReader::Clock;
const QString chatText = QStringLiteral("hello there");

// The scripted service with a few hooks: a count that changes between the two reads, and a
// callback on every call (a clock that moves with the calls).
class HookedAccessibility : public ScriptedAccessibility {
public:
    AXResult<int> attributeValueCount(const AXElement& element, const QString& attribute) override {
        if (onCall)
            onCall(element);
        auto result = ScriptedAccessibility::attributeValueCount(element, attribute);
        if (element == growing && result.ok())
            result.value += growCount++;
        return result;
    }
    AXResult<AXValue> copyAttributeValue(const AXElement& element, const QString& attribute) override {
        if (onCall)
            onCall(element);
        return ScriptedAccessibility::copyAttributeValue(element, attribute);
    }
    AXResult<std::vector<AXElement>> copyAttributeValues(const AXElement& element, const QString& attribute,
                                                         int index, int maxValues) override {
        auto result = ScriptedAccessibility::copyAttributeValues(element, attribute, index, maxValues);
        if (element == dropsFirstChild && index == 0 && result.ok() && !result.value.empty())
            result.value.erase(result.value.begin());
        ++runs;
        return result;
    }
    // A service that reads ahead: each lot is noted and answered from the script.
    bool readsAhead() const override { return aheadOn; }
    std::vector<AXResult<AXValue>> readAhead(const std::vector<AXRead>& reads) override {
        lots.push_back(reads);
        std::vector<AXResult<AXValue>> answers;
        for (const AXRead& read : reads)
            answers.push_back(ScriptedAccessibility::copyAttributeValue(read.element, read.attribute));
        return answers;
    }
    bool aheadOn = false;
    std::vector<std::vector<AXRead>> lots;
    AXElement growing;
    int growCount = 0;
    AXElement dropsFirstChild; // the back end leaves out a child it cannot hand over
    int runs = 0;
    std::function<void(const AXElement&)> onCall;
};

// A chat window: a web area holding the transcript group and a footer with the composer.
struct ChatWindow {
    ChatWindow() {
        app = ax->addApplication(pid);
        window = add(app, "AXWindow");
        ax->setAttribute(app, QStringLiteral("AXFocusedWindow"), window);
        web = add(window, "AXWebArea");
        transcript = add(web, "AXGroup");
        footer = add(web, "AXGroup");
        composer = add(footer, "AXTextArea");
        ax->setSettable(composer, QStringLiteral("AXValue"), true);
        ax->setAttribute(composer, QStringLiteral("AXWindow"), window);
    }

    AXElement add(const AXElement& parent, const char* role) {
        return ax->addElement(parent, QString::fromLatin1(role));
    }
    AXElement addText(const AXElement& parent, const QString& text, const char* role = "AXStaticText") {
        AXElement e = add(parent, role);
        ax->setAttribute(e, QStringLiteral("AXValue"), text);
        return e;
    }
    TranscriptAXScan scan(const std::vector<TranscriptAXTarget>& targets) {
        return reader.scanWindow(window, targets, {composer}, {footer, web, window});
    }
    static std::size_t count(const TranscriptAXHit& hit) {
        return hit.staticNodes.size() + hit.controlNodes.size() + hit.webNodes.size() +
               hit.paragraphNodes.size();
    }

    static constexpr pid_t pid = 700;
    std::shared_ptr<HookedAccessibility> ax = std::make_shared<HookedAccessibility>();
    Clock::time_point clock{};
    TranscriptAXReader reader{ax, [this] { return clock; }};
    AXElement app, window, web, transcript, footer, composer;
};

class TranscriptAXReaderTest : public ::testing::Test, public ChatWindow {};

TEST_F(TranscriptAXReaderTest, StaticTextMatchesUnderNormalisation) {
    struct Row {
        QString shown;
        QString target;
    };
    for (const Row& row : {Row{chatText, chatText}, Row{QStringLiteral("  hello there \r\n"), chatText},
                           Row{QStringLiteral("a\r\nb"), QStringLiteral("a\nb")},
                           Row{QString::fromUtf8("cafe\u0301"), QString::fromUtf8("caf\u00e9")}}) {
        ChatWindow w;
        const AXElement node = w.addText(w.transcript, row.shown);
        const auto result = w.scan({{QStringLiteral("1"), row.target}});
        ASSERT_TRUE(result.complete) << result.fault.toStdString();
        ASSERT_EQ(result.hits.count(QStringLiteral("1")), 1u) << row.shown.toStdString();
        const TranscriptAXHit& hit = result.hits.at(QStringLiteral("1"));
        EXPECT_EQ(hit.staticNodes, std::unordered_set<AXElement>{node});
        EXPECT_TRUE(hit.controlNodes.empty() && hit.webNodes.empty() && hit.paragraphNodes.empty());
    }
}

TEST_F(TranscriptAXReaderTest, NodeCountsOnceWhateverAttributesMatchAndIdentitiesAreInventoried) {
    const AXElement node = addText(transcript, chatText);
    ax->setAttribute(node, QStringLiteral("AXTitle"), chatText);
    const AXElement other = addText(transcript, QStringLiteral("something else"));
    const auto result = scan({{QStringLiteral("7"), chatText}});
    ASSERT_TRUE(result.complete);
    EXPECT_EQ(count(result.hits.at(QStringLiteral("7"))), 1u);
    ASSERT_EQ(result.identities.size(), 2u);
    EXPECT_EQ(result.identities.at(TranscriptTextProbe::identity(chatText)).staticNodes.size(), 1u);
    EXPECT_EQ(
        result.identities.at(TranscriptTextProbe::identity(QStringLiteral("something else"))).staticNodes,
        std::unordered_set<AXElement>{other});
}

TEST_F(TranscriptAXReaderTest, ComposerEditableFieldsAndAncestorsAreNotRead) {
    ax->setAttribute(composer, QStringLiteral("AXValue"), chatText);
    const AXElement editable = addText(transcript, chatText, "AXTextArea");
    ax->setSettable(editable, QStringLiteral("AXValue"), true);
    // An ancestor (the web area) holding the text is not read, yet its children are walked.
    ax->setAttribute(web, QStringLiteral("AXTitle"), chatText);
    const AXElement shown = addText(transcript, chatText);
    const AXElement readOnly = addText(transcript, chatText, "AXTextArea");
    ax->clearCalls();
    const auto result = scan({{QStringLiteral("1"), chatText}});
    ASSERT_TRUE(result.complete);
    const TranscriptAXHit& hit = result.hits.at(QStringLiteral("1"));
    EXPECT_EQ(hit.staticNodes, std::unordered_set<AXElement>{shown});
    EXPECT_EQ(hit.controlNodes, std::unordered_set<AXElement>{readOnly});
    EXPECT_TRUE(hit.webNodes.empty());
    for (const auto& call : ax->calls()) {
        if (call.element == composer) {
            EXPECT_EQ(call.attribute, QStringLiteral("AXRole"));
        }
        if ((call.element == editable || call.element == web) && call.operation == QStringLiteral("read")) {
            EXPECT_NE(call.attribute, QStringLiteral("AXValue"));
        }
    }
}

TEST_F(TranscriptAXReaderTest, ParagraphMatches) {
    const QString prompt = QStringLiteral("first line\nsecond line\nthird");
    const AXElement lines = add(transcript, "AXGroup");
    for (const QString& line : prompt.split(QLatin1Char('\n')))
        addText(lines, line);
    const AXElement spaced = add(transcript, "AXSection");
    addText(spaced, QStringLiteral("one"));
    addText(spaced, QStringLiteral("two"));
    const AXElement mixed = add(transcript, "AXGroup");
    addText(mixed, QStringLiteral("first line"));
    addText(mixed, QStringLiteral("second line"), "AXButton");
    addText(mixed, QStringLiteral("third"));
    const auto result = scan({{QStringLiteral("1"), prompt},
                              {QStringLiteral("2"), QStringLiteral("one\n\ntwo")},
                              {QStringLiteral("3"), QStringLiteral("first line")}});
    ASSERT_TRUE(result.complete);
    EXPECT_EQ(result.hits.at(QStringLiteral("1")).paragraphNodes, std::unordered_set<AXElement>{lines});
    EXPECT_EQ(result.hits.at(QStringLiteral("2")).paragraphNodes, std::unordered_set<AXElement>{spaced});
    // The single-line target only matches the line nodes themselves.
    EXPECT_TRUE(result.hits.at(QStringLiteral("3")).paragraphNodes.empty());
    EXPECT_EQ(result.hits.at(QStringLiteral("3")).staticNodes.size(), 2u);
}

TEST_F(TranscriptAXReaderTest, SendButtonsByLabel) {
    struct Row {
        const char* attribute;
        QString label;
        bool send;
    };
    const std::vector<Row> rows{{"AXDescription", QStringLiteral("  Send "), true},
                                {"AXDescription", QStringLiteral("Send now"), false},
                                {"AXTitle", QStringLiteral("SEND MESSAGE"), true},
                                {"AXIdentifier", QStringLiteral("send-button"), true},
                                {"AXTitle", QString::fromUtf8("发送"), true},
                                {"AXTitle", QStringLiteral("Stop"), false}};
    for (int i = 0; i < int(rows.size()); ++i) {
        const AXElement button = add(footer, "AXButton");
        ax->setAttribute(button, QString::fromLatin1(rows[i].attribute), rows[i].label);
        ax->setAttribute(button, QStringLiteral("AXPosition"), QPointF(10 * i, 500));
        ax->setAttribute(button, QStringLiteral("AXSize"), QSizeF(8, 8));
    }
    const auto result = scan({});
    ASSERT_TRUE(result.complete);
    // In the order found: the last child is walked first.
    std::vector<QRectF> expected;
    for (int i = int(rows.size()) - 1; i >= 0; --i)
        if (rows[i].send)
            expected.emplace_back(10 * i, 500, 8, 8);
    EXPECT_EQ(result.sendRegions, expected);
}

TEST_F(TranscriptAXReaderTest, ChildFaultsCostOnlyTheirSubtree) {
    struct Row {
        const char* name;
        std::function<void(ChatWindow&, const AXElement&)> spoil;
        const char* fault;
    };
    const std::vector<Row> rows{
        {"too_many_children",
         [](ChatWindow& t, const AXElement& node) {
             std::vector<AXElement> many(1501, t.window);
             t.ax->setAttribute(node, QStringLiteral("AXChildren"), many);
         },
         "subtree_limit"},
        {"children_changed", [](ChatWindow& t, const AXElement& node) { t.ax->growing = node; },
         "children_changed"},
        {"children_unreadable",
         [](ChatWindow& t, const AXElement& node) {
             t.ax->setError(node, QStringLiteral("AXChildren"), AXError::cannotComplete);
         },
         "children"},
        {"no_role",
         [](ChatWindow& t, const AXElement& node) {
             t.ax->setAttribute(node, QStringLiteral("AXRole"), AXValue());
         },
         "role"}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ChatWindow w;
        const AXElement bad = w.add(w.transcript, "AXGroup");
        w.addText(bad, QStringLiteral("inside"));
        const AXElement after = w.addText(w.transcript, chatText);
        row.spoil(w, bad);
        const auto result = w.scan({{QStringLiteral("1"), chatText}});
        EXPECT_FALSE(result.complete);
        EXPECT_EQ(result.fault, QString::fromLatin1(row.fault));
        EXPECT_EQ(result.hits.at(QStringLiteral("1")).staticNodes, std::unordered_set<AXElement>{after});
    }
}

TEST_F(TranscriptAXReaderTest, ChildrenAreReadInRunsAndALeftOutChildIsNoFault) {
    std::vector<AXElement> messages;
    for (int i = 0; i < 40; ++i)
        messages.push_back(addText(transcript, QStringLiteral("message %1").arg(i)));
    ax->dropsFirstChild = transcript;
    ax->runs = 0;
    const auto result = scan({{QStringLiteral("1"), QStringLiteral("message 0")},
                              {QStringLiteral("2"), QStringLiteral("message 39")}});
    EXPECT_TRUE(result.complete) << result.fault.toStdString();
    EXPECT_FALSE(result.hits.count(QStringLiteral("1")));
    EXPECT_EQ(result.hits.at(QStringLiteral("2")).staticNodes,
              std::unordered_set<AXElement>{messages.back()});
    // 40 children of the transcript in runs of at most 16, and one run for each other parent.
    EXPECT_EQ(ax->runs, 3 + 3);
}

TEST_F(TranscriptAXReaderTest, FailedTextReadMarksTheScanButNotTheNode) {
    const AXElement node = addText(transcript, chatText);
    ax->setError(node, QStringLiteral("AXTitle"), AXError::failure);
    const auto result = scan({{QStringLiteral("1"), chatText}});
    EXPECT_FALSE(result.complete);
    EXPECT_EQ(result.fault, QStringLiteral("attribute"));
    EXPECT_EQ(count(result.hits.at(QStringLiteral("1"))), 1u);
}

TEST_F(TranscriptAXReaderTest, IdentityLimitEndsOnlyNewTexts) {
    // Children are walked last first: `late` is read after the inventory is full.
    const AXElement late = addText(transcript, chatText);
    for (int i = 0; i < 1399; ++i) {
        const AXElement node = addText(transcript, QStringLiteral("v%1").arg(i));
        ax->setAttribute(node, QStringLiteral("AXTitle"), QStringLiteral("t%1").arg(i));
        ax->setAttribute(node, QStringLiteral("AXDescription"), QStringLiteral("d%1").arg(i));
    }
    const AXElement early = addText(transcript, chatText);
    const auto result = scan({{QStringLiteral("1"), chatText}});
    EXPECT_FALSE(result.complete);
    EXPECT_EQ(result.fault, QStringLiteral("subtree_limit"));
    EXPECT_EQ(result.identities.size(), 4096u);
    EXPECT_EQ(result.identities.at(TranscriptTextProbe::identity(chatText)).staticNodes,
              (std::unordered_set<AXElement>{early, late}));
    EXPECT_EQ(result.hits.at(QStringLiteral("1")).staticNodes, (std::unordered_set<AXElement>{early, late}));
}

TEST_F(TranscriptAXReaderTest, BudgetEndsTheScanWithWhatWasFound) {
    for (int i = 0; i < 50; ++i)
        addText(transcript, QStringLiteral("line %1").arg(i));
    // Walked first among the messages.
    const AXElement early = addText(transcript, chatText);
    // Each call takes 5 ms: the 0.5 s run out after about a hundred calls.
    ax->onCall = [this](const AXElement&) { clock += std::chrono::milliseconds(5); };
    const auto result = scan({{QStringLiteral("1"), chatText}});
    EXPECT_FALSE(result.complete);
    EXPECT_EQ(result.fault, QStringLiteral("budget"));
    EXPECT_EQ(result.hits.at(QStringLiteral("1")).staticNodes, std::unordered_set<AXElement>{early});
}

TEST_F(TranscriptAXReaderTest, TimeOutsAreClampedToWhatIsLeft) {
    for (int i = 0; i < 50; ++i)
        addText(transcript, QStringLiteral("line %1").arg(i));
    std::vector<double> seen;
    ax->onCall = [&](const AXElement& element) {
        seen.push_back(element.messagingTimeout());
        clock += std::chrono::milliseconds(7);
    };
    const auto result = scan({});
    EXPECT_EQ(result.fault, QStringLiteral("budget"));
    ASSERT_FALSE(seen.empty());
    EXPECT_DOUBLE_EQ(seen.front(), 0.02);
    EXPECT_NEAR(*std::min_element(seen.begin(), seen.end()), 0.003, 1e-9);
    for (double t : seen)
        EXPECT_TRUE(t >= 0.001 && t <= 0.02) << t;
}

TEST_F(TranscriptAXReaderTest, DocumentIdentityAndFocusedWindow) {
    EXPECT_EQ(reader.focusedWindow(pid), window);
    EXPECT_DOUBLE_EQ(ax->application(pid).messagingTimeout(), 0.05);
    EXPECT_FALSE(reader.focusedWindow(pid + 1));

    auto doc = reader.documentIdentity(window);
    EXPECT_TRUE(doc.available);
    EXPECT_FALSE(doc.value);
    ax->setAttribute(window, QStringLiteral("AXDocument"), QStringLiteral("https://chatgpt.com/c/1"));
    doc = reader.documentIdentity(window);
    EXPECT_TRUE(doc.available);
    EXPECT_EQ(doc.value, QStringLiteral("https://chatgpt.com/c/1"));
    EXPECT_DOUBLE_EQ(window.messagingTimeout(), 0.02);
    ax->setAttribute(window, QStringLiteral("AXDocument"), AXValue());
    EXPECT_TRUE(reader.documentIdentity(window).available);
    ax->setError(window, QStringLiteral("AXDocument"), AXError::cannotComplete);
    doc = reader.documentIdentity(window);
    EXPECT_FALSE(doc.available);
    EXPECT_FALSE(doc.value);
    // Untrusted: every read fails at once.
    ax->setTrusted(false);
    EXPECT_FALSE(reader.focusedWindow(pid));
    EXPECT_FALSE(reader.documentIdentity(window).available);
    EXPECT_FALSE(reader.frame(composer));
}

TEST_F(TranscriptAXReaderTest, ResolveFillsWindowAndAncestors) {
    TranscriptAXScope scope{pid, composer, std::nullopt, std::nullopt};
    reader.resolve(scope);
    EXPECT_EQ(scope.window, window);
    ASSERT_TRUE(scope.ancestors);
    EXPECT_EQ(*scope.ancestors, (std::vector<AXElement>{footer, web, window}));
    EXPECT_DOUBLE_EQ(footer.messagingTimeout(), 0.02);

    // 41 levels below the window: too deep.
    AXElement deep = web;
    for (int i = 0; i < 40; ++i)
        deep = add(deep, "AXGroup");
    const AXElement buried = add(deep, "AXTextArea");
    ax->setAttribute(buried, QStringLiteral("AXWindow"), window);
    TranscriptAXScope far{pid, buried, std::nullopt, std::nullopt};
    reader.resolve(far);
    EXPECT_EQ(far.window, window);
    EXPECT_FALSE(far.ancestors);

    // A parent chain that loops.
    const AXElement a = add(transcript, "AXGroup");
    const AXElement b = add(a, "AXGroup");
    const AXElement looped = add(b, "AXTextArea");
    ax->setAttribute(looped, QStringLiteral("AXWindow"), window);
    ax->setAttribute(a, QStringLiteral("AXParent"), b);
    TranscriptAXScope loop{pid, looped, std::nullopt, std::nullopt};
    reader.resolve(loop);
    EXPECT_FALSE(loop.ancestors);

    // No window: nothing more to do.
    const AXElement orphan = add(transcript, "AXTextArea");
    TranscriptAXScope lost{pid, orphan, std::nullopt, std::nullopt};
    reader.resolve(lost);
    EXPECT_FALSE(lost.window);
    EXPECT_FALSE(lost.ancestors);
}

TEST_F(TranscriptAXReaderTest, KeyboardFocusRules) {
    TranscriptAXScope scope{pid, composer, std::nullopt, std::nullopt};
    reader.resolve(scope);
    const AXElement replacement = add(footer, "AXTextArea");
    const AXElement field = add(footer, "AXTextField");
    const AXElement elsewhere = add(transcript, "AXTextArea");
    struct Row {
        const char* name;
        AXElement focused;
        bool matches;
    };
    for (const Row& row :
         {Row{"composer", composer, true}, Row{"replacement_in_container", replacement, true},
          Row{"text_field", field, false}, Row{"text_area_elsewhere", elsewhere, false}}) {
        ax->setFocusedElement(app, row.focused);
        EXPECT_EQ(reader.keyboardFocusMatches(pid, {scope}), row.matches) << row.name;
    }
    EXPECT_FALSE(reader.keyboardFocusMatches(pid, {}));
    ax->setFocusedElement(app, AXElement());
    EXPECT_FALSE(reader.keyboardFocusMatches(pid, {scope}));
}

// Reading ahead changes what is asked when, never what a scan finds: each window is scanned with and
// without it. The texts of composers, editable fields and ancestors are never asked for ahead.
TEST_F(TranscriptAXReaderTest, ReadingAheadFindsWhatTheScanFindsWithoutIt) {
    struct Row {
        const char* name;
        std::function<void(ChatWindow&)> build;
        std::vector<TranscriptAXTarget> targets;
    };
    const TranscriptAXTarget lines{QStringLiteral("p"), QStringLiteral("first\nsecond\nthird")};
    const TranscriptAXTarget chat{QStringLiteral("1"), chatText};
    const std::vector<Row> rows{
        {"messages in groups, a paragraph, a send button and a field",
         [&](ChatWindow& t) {
             for (int i = 0; i < 40; ++i)
                 t.addText(t.add(t.transcript, "AXGroup"), QStringLiteral("message %1").arg(i));
             const AXElement paragraph = t.add(t.transcript, "AXGroup");
             for (const char* line : {"first", "second", "third"})
                 t.addText(paragraph, QString::fromLatin1(line));
             t.addText(t.transcript, chatText);
             const AXElement send = t.add(t.footer, "AXButton");
             t.ax->setAttribute(send, QStringLiteral("AXDescription"), QStringLiteral("Send"));
             t.ax->setAttribute(send, QStringLiteral("AXPosition"), QPointF(10, 20));
             t.ax->setAttribute(send, QStringLiteral("AXSize"), QSizeF(30, 20));
             t.ax->setAttribute(t.composer, QStringLiteral("AXValue"), chatText);
             t.ax->setAttribute(t.web, QStringLiteral("AXValue"), chatText);
             const AXElement field = t.addText(t.transcript, chatText, "AXTextField");
             t.ax->setSettable(field, QStringLiteral("AXValue"), true);
         },
         {chat, lines}},
        {"faults below",
         [&](ChatWindow& t) {
             const AXElement changing = t.add(t.transcript, "AXGroup");
             t.addText(changing, QStringLiteral("inside"));
             t.ax->growing = changing;
             const AXElement unreadable = t.addText(t.transcript, chatText);
             t.ax->setError(unreadable, QStringLiteral("AXTitle"), AXError::failure);
             const AXElement closed = t.add(t.transcript, "AXGroup");
             t.ax->setError(closed, QStringLiteral("AXChildren"), AXError::cannotComplete);
         },
         {chat}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ChatWindow w;
        row.build(w);
        const auto plain =
            w.reader.scanWindow(w.window, row.targets, {w.composer}, {w.footer, w.web, w.window});
        w.ax->aheadOn = true;
        w.ax->growCount = 0;
        const auto ahead =
            w.reader.scanWindow(w.window, row.targets, {w.composer}, {w.footer, w.web, w.window});
        EXPECT_FALSE(w.ax->lots.empty());
        EXPECT_EQ(ahead.complete, plain.complete);
        EXPECT_EQ(ahead.fault, plain.fault);
        EXPECT_EQ(ahead.sendRegions, plain.sendRegions);
        ASSERT_EQ(ahead.hits.size(), plain.hits.size());
        for (const auto& [id, hit] : plain.hits) {
            SCOPED_TRACE(id.toStdString());
            EXPECT_EQ(ahead.hits.at(id).staticNodes, hit.staticNodes);
            EXPECT_EQ(ahead.hits.at(id).controlNodes, hit.controlNodes);
            EXPECT_EQ(ahead.hits.at(id).webNodes, hit.webNodes);
            EXPECT_EQ(ahead.hits.at(id).paragraphNodes, hit.paragraphNodes);
        }
        ASSERT_EQ(ahead.identities.size(), plain.identities.size());
        for (const auto& [identity, hit] : plain.identities)
            EXPECT_EQ(ahead.identities.at(identity).staticNodes, hit.staticNodes);
        for (const auto& lot : w.ax->lots) {
            for (const AXRead& read : lot) {
                const bool text = read.attribute != QLatin1String("AXChildren");
                EXPECT_FALSE(read.element == w.composer) << read.attribute.toStdString();
                EXPECT_FALSE(text && (read.element == w.web || read.element == w.footer))
                    << "an ancestor's text";
                const auto role =
                    w.ax->copyAttributeValue(read.element, QStringLiteral("AXRole")).value.text();
                EXPECT_FALSE(text && role == QStringLiteral("AXTextField")) << "an editable field's text";
            }
        }
    }
}

// A chat window's messages are asked for in a few lots, not one read at a time.
TEST_F(TranscriptAXReaderTest, ATranscriptIsReadAheadInAFewLots) {
    std::vector<AXElement> texts;
    for (int i = 0; i < 150; ++i)
        texts.push_back(addText(add(transcript, "AXGroup"), QStringLiteral("message %1").arg(i)));
    ax->aheadOn = true;
    const auto result = scan({{QStringLiteral("1"), QStringLiteral("message 77")}});
    ASSERT_TRUE(result.complete) << result.fault.toStdString();
    EXPECT_EQ(result.hits.at(QStringLiteral("1")).staticNodes, std::unordered_set<AXElement>{texts[77]});
    std::unordered_set<AXElement> askedTexts;
    std::size_t reads = 0;
    for (const auto& lot : ax->lots) {
        EXPECT_LE(lot.size(), 128u);
        reads += lot.size();
        for (const AXRead& read : lot)
            if (read.attribute == QLatin1String("AXValue"))
                askedTexts.insert(read.element);
    }
    for (const AXElement& text : texts)
        EXPECT_TRUE(askedTexts.count(text));
    // 150 lists and 450 texts, once each.
    EXPECT_LE(reads, 150u + 450u + 20u);
    EXPECT_LE(ax->lots.size(), 10u);
}

TEST_F(TranscriptAXReaderTest, AtMostFiveCallsPerNodeOnAChatWindow) {
    for (int i = 0; i < 150; ++i) {
        const AXElement message = add(transcript, "AXGroup");
        addText(message, QStringLiteral("message %1").arg(i));
    }
    ax->clearCalls();
    const auto result = scan({{QStringLiteral("1"), chatText}});
    ASSERT_TRUE(result.complete);
    const std::size_t nodes = 150 * 2 + 5; // messages, their texts, window, web area, groups, composer
    EXPECT_LE(double(ax->calls().size()) / double(nodes), 5.0);
}

} // namespace
