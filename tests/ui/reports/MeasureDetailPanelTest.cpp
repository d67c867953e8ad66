// The measure detail panel: what a render fills and hides, the example card's states, its buttons,
// and the fonts behind its quotation marks and arrows.
#include "ui/design/BrandButton.h"
#include "ui/design/BrandLabel.h"
#include "ui/design/Layer.h"
#include "ui/design/QuorrinBrand.h"
#include "ui/reports/MeasureDetailPanelView.h"

#include "support/UiTestSupport.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QRawFont>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QTextLayout>

namespace {

using namespace QuorrinBrand;
using MeasureReadout::CTAKind;
using MeasureReadout::Direction;
using MeasureReadout::Magnitude;

const MeasureReadout::Readout growing{QStringLiteral("Task management has been picking up."),
                                      CTAKind::couldGrow, Direction::up, Magnitude::mid};
const MeasureReadout::Readout strong{QStringLiteral("Task management is one of your steadier strengths."),
                                     CTAKind::didWell, Direction::flat, Magnitude::strong};
const QString noExample = QStringLiteral("We don't have an example to show for this measure yet \u2014 it'll "
                                         "appear after the next analysis runs.");

class DetailPanel : public UiTest {
protected:
    DetailPanel() {
        panel.resize(360, 600);
        panel.onExampleRequested = [this](const QString& key) { requests << key; };
        panel.onBack = [this] { ++backs; };
        panel.show();
        settle();
    }
    // Shown as its window shows it (hidden ancestors excepted).
    bool shown(const QWidget* w) const { return w->isVisibleTo(&panel); }

    MeasureDetailPanelView panel;
    QStringList requests;
    int backs = 0;
};

TEST_F(DetailPanel, ARenderFillsTheMeasureAndItsReadoutOrHidesTheReadoutWithoutOne) {
    struct Case {
        QString key;
        std::optional<MeasureReadout::Readout> readout;
        QString title;
        QString button; // empty: no readout, no button
        bool texts;
    } cases[] = {
        {"task_management", growing, "Task management", "Show me a moment where this could grow  \u203A",
         true},
        {"task_management", strong, "Task management", "Show me a moment when I did this well  \u203A", true},
        {"quantitative", std::nullopt, "Strategic quantitative reasoning", "", true},
        {"focus", growing, "focus", "Show me a moment where this could grow  \u203A", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key.toStdString() + (c.readout ? " with a readout" : " without"));
        panel.showNoExampleAvailable(); // a render closes whatever was open
        panel.render(c.key, c.readout);
        settle();
        EXPECT_EQ(panel.currentDimensionKey(), c.key);
        EXPECT_EQ(panel.titleLabel()->text(), c.title);
        EXPECT_EQ(!panel.definitionLabel()->text().isEmpty(), c.texts);
        EXPECT_EQ(!panel.signalsLabel()->text().isEmpty(), c.texts);
        EXPECT_EQ(!panel.practiceLabel()->text().isEmpty(), c.texts);
        EXPECT_EQ(shown(panel.readoutEyebrow()), c.readout.has_value());
        EXPECT_EQ(shown(panel.readoutLabel()), c.readout.has_value());
        EXPECT_EQ(panel.readoutLabel()->text(), c.readout ? c.readout->narrative : QString());
        EXPECT_EQ(panel.exampleButtonTitle()->text(), c.button);
        EXPECT_EQ(panel.exampleButton()->accessibleName(), c.button);
        EXPECT_EQ(shown(panel.exampleButton()), !c.button.isEmpty());
        EXPECT_FALSE(shown(panel.exampleContainer()));
        const QColor dot = *Layer::of(panel.dot())->backgroundColor();
        EXPECT_COLOR_NEAR(dot, lightOf(measureColor(c.key)));
    }
    EXPECT_COLOR_NEAR(lightOf(measureColor(QStringLiteral("focus"))), lightOf(gray500()));
    // The panel's own wording: the task definition has no "and" before "keeping".
    panel.render(QStringLiteral("task_management"), std::nullopt);
    EXPECT_TRUE(
        panel.definitionLabel()->text().contains(QStringLiteral("batching related asks, keeping a session")));
    EXPECT_EQ(panel.signalsEyebrow()->text(), QStringLiteral("WHAT THIS LOOKS LIKE IN PROMPTS"));
    EXPECT_EQ(panel.practiceEyebrow()->text(), QStringLiteral("HOW TO PRACTICE IT"));
    EXPECT_EQ(panel.readoutEyebrow()->text(), QStringLiteral("WHAT WE SEE"));
}

TEST_F(DetailPanel, TheExampleCardShowsEachContentTrimmedAndQuotedAndClosesBackToTheButton) {
    struct Case {
        const char* what;
        std::function<void()> open;
        QString prompt, eyebrow, body;
    } cases[] = {
        {"did well",
         [this] {
             panel.showDidWellExample(QStringLiteral("\n\n  Break the launch into steps  \n"),
                                      QStringLiteral(" because  "));
         },
         "\u201CBreak the launch into steps\u201D", "WHY THIS LANDED", " because  "},
        {"could grow",
         [this] {
             panel.showCouldGrowExample(QStringLiteral("  fix it\n"),
                                        QStringLiteral("\tFix the login bug first \n"),
                                        QStringLiteral(" It names the outcome. "));
         },
         "\u201Cfix it\u201D", "ONE WAY TO GROW THIS",
         "\u201CFix the login bug first\u201D\n\n It names the outcome. "},
        {"none", [this] { panel.showNoExampleAvailable(); }, "", "", noExample},
    };
    panel.render(QStringLiteral("task_management"), growing);
    settle();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.open();
        settle();
        EXPECT_TRUE(shown(panel.exampleContainer()));
        EXPECT_FALSE(shown(panel.exampleButton()));
        EXPECT_EQ(panel.examplePromptLabel()->text(), c.prompt);
        EXPECT_EQ(panel.exampleEyebrow()->text(), c.eyebrow);
        EXPECT_EQ(panel.exampleBodyLabel()->text(), c.body);
        // Close: empty again, the button back because it still has its title.
        QTest::mouseClick(panel.exampleCloseButton(), Qt::LeftButton);
        settle();
        EXPECT_FALSE(shown(panel.exampleContainer()));
        EXPECT_TRUE(shown(panel.exampleButton()));
        EXPECT_TRUE(panel.examplePromptLabel()->text().isEmpty());
        EXPECT_TRUE(panel.exampleBodyLabel()->text().isEmpty());
    }
    // Without a readout closing leaves the button hidden: it has no title.
    panel.render(QStringLiteral("task_management"), std::nullopt);
    panel.showNoExampleAvailable();
    panel.hideExample();
    EXPECT_FALSE(shown(panel.exampleButton()));
}

TEST_F(DetailPanel, TheButtonsCallBackOnlyOnceAMeasureIsShown) {
    QTest::mouseClick(panel.exampleButton(), Qt::LeftButton); // hidden and no key yet
    panel.handleExampleRequest();
    EXPECT_TRUE(requests.isEmpty());
    panel.render(QStringLiteral("breadth_of_approach"), strong);
    settle();
    QTest::mouseClick(panel.exampleButton(), Qt::LeftButton);
    EXPECT_EQ(requests, QStringList{QStringLiteral("breadth_of_approach")});
    QTest::mouseClick(panel.backButton(), Qt::LeftButton);
    EXPECT_EQ(backs, 1);
    EXPECT_EQ(panel.backButton()->text(), QStringLiteral("\u2039  Back"));
    EXPECT_EQ(panel.exampleCloseButton()->text(), QStringLiteral("Close"));
    // Unset callbacks do nothing.
    panel.onExampleRequested = nullptr;
    panel.onBack = nullptr;
    panel.handleExampleRequest();
    panel.handleBack();
}

TEST_F(DetailPanel, ALongExampleScrollsWithinThePageAndARenderStartsAtTheTop) {
    panel.render(QStringLiteral("quantitative"), growing);
    panel.showCouldGrowExample(QStringLiteral("fix it"), QStringLiteral("word ").repeated(300),
                               QStringLiteral("why ").repeated(200));
    settle();
    EXPECT_GT(panel.scrollArea()->widget()->height(), panel.height());
    EXPECT_LE(panel.exampleBodyLabel()->width(), 296 + 1);
    panel.scrollArea()->verticalScrollBar()->setValue(400);
    panel.render(QStringLiteral("quantitative"), growing);
    EXPECT_EQ(panel.scrollArea()->verticalScrollBar()->value(), 0);
}

// Every measure name and both example buttons are read whole inside the 320 column at every text
// size: the name wraps where one line cannot hold it (its dot on the first line), the button's
// title takes a second line rather than running past the margin.
TEST(DetailPanelTextSizes, TheTitleAndTheExampleButtonStayWholeInsideTheColumn) {
    for (const auto scale : {Config::TextScaleOverride::default_, Config::TextScaleOverride::larger,
                             Config::TextScaleOverride::largest}) {
        SCOPED_TRACE(int(scale));
        resetUiSettings();
        Config::shared().setTextScaleOverride(scale);
        MeasureDetailPanelView panel;
        panel.resize(360, 600);
        panel.show();
        for (const char* key :
             {"information_management", "task_management", "breadth_of_approach", "quantitative"}) {
            for (const auto& readout : {growing, strong}) {
                SCOPED_TRACE(std::string(key) +
                             (readout.cta == CTAKind::couldGrow ? " could grow" : " did well"));
                panel.render(QString::fromLatin1(key), readout);
                settleUi();
                const auto box = [&panel](QWidget* part) {
                    return QRect(part->mapTo(&panel, QPoint()), part->size());
                };
                for (BrandLabel* label : {panel.titleLabel(), panel.exampleButtonTitle()}) {
                    SCOPED_TRACE(label->text().toStdString());
                    EXPECT_FALSE(label->isTruncated());
                    EXPECT_GE(box(label).left(), 20);
                    EXPECT_LE(box(label).right() + 1, 20 + 320);
                }
                EXPECT_LE(box(panel.exampleButton()).right() + 1, 20 + 320);
                EXPECT_TRUE(box(panel.exampleButton()).contains(box(panel.exampleButtonTitle())));
                // The dot sits on the title's first line, 8 before it.
                const QRect dot = box(panel.dot()), title = box(panel.titleLabel());
                EXPECT_EQ(dot.right() + 1 + 8, title.left());
                const int firstLine = title.height() / panel.titleLabel()->displayedLineCount();
                EXPECT_NEAR(dot.center().y(), title.top() + firstLine / 2, 2);
                // The definition follows below the whole title.
                EXPECT_GT(box(panel.definitionLabel()).top(), title.bottom());
            }
        }
    }
    resetUiSettings();
}

TEST(MeasureGlyphs, EveryArrowDashAndQuoteIsDrawnByInterOrDejaVu) {
    // Each character as laid out in the font the views ask for: the face that draws it must be one
    // of the compiled-in ones (a fallback to some system face would differ between machines).
    const QFont regular = systemFont(13);
    QFont italic = regular;
    italic.setItalic(true);
    const std::pair<QString, QFont> glyphs[] = {
        {QStringLiteral("\u2014"), regular}, {QStringLiteral("\u2039"), regular},
        {QStringLiteral("\u203A"), regular}, {QStringLiteral("\u203A"), systemFont(18, 300)},
        {QStringLiteral("\u2197"), regular}, {QStringLiteral("\u00D7"), systemFont(16)},
        {QStringLiteral("\u201C"), italic},  {QStringLiteral("\u201D"), italic},
    };
    for (const auto& [text, font] : glyphs) {
        SCOPED_TRACE(QString::number(text.at(0).unicode(), 16).toStdString());
        QTextLayout layout(text, font);
        layout.beginLayout();
        layout.createLine();
        layout.endLayout();
        const QList<QGlyphRun> runs = layout.glyphRuns();
        ASSERT_EQ(runs.size(), 1);
        const QRawFont raw = runs.first().rawFont();
        EXPECT_TRUE(raw.familyName().startsWith(QStringLiteral("Inter")) ||
                    raw.familyName().startsWith(QStringLiteral("DejaVu")))
            << raw.familyName().toStdString();
        ASSERT_EQ(runs.first().glyphIndexes().size(), 1);
        EXPECT_NE(runs.first().glyphIndexes().first(), 0u) << "not the missing glyph";
    }
    EXPECT_TRUE(QFontInfo(italic).italic());
    EXPECT_TRUE(QFontInfo(italic).styleName().contains(QStringLiteral("Italic")))
        << QFontInfo(italic).styleName().toStdString();
}

} // namespace
