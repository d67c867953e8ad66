#include "DesignTestSupport.h"

#include "ui/design/AppAppearance.h"
#include "ui/design/BrandLabel.h"
#include "ui/design/QuorrinBrand.h"

#include <QAccessible>
#include <QFontMetricsF>
#include <QVBoxLayout>

namespace {

using namespace QuorrinBrand;

const QString pangram = QStringLiteral("The quick brown fox jumps over the lazy dog while the cat naps "
                                       "in the warm afternoon sun by the old barn door");
const QChar ellipsis(0x2026);

double advance(const QFont& font, const QString& text) {
    return QFontMetricsF(font).horizontalAdvance(text);
}

// The label's rows as it shows them.
QStringList rows(const BrandLabel& label) {
    return label.displayedText().split(QLatin1Char('\n'));
}

QString withoutEllipsis(QString row) {
    if (row.endsWith(ellipsis))
        row.chop(1);
    return row;
}

std::unique_ptr<BrandLabel> label(const QString& text, int width, bool wrap, int lines = 0) {
    auto l = std::make_unique<BrandLabel>(text, systemFont(13), textOnLight());
    l->setWordWrap(wrap);
    l->setMaximumLines(lines);
    l->resize(width, l->heightForWidth(width));
    return l;
}

class BrandLabelTest : public DesignTest {};

TEST_F(BrandLabelTest, WrapsAtWordsWithinTheWidthAndLosesNothing) {
    const QFont font = systemFont(13);
    const int natural = int(std::ceil(advance(font, pangram)));
    struct Case {
        int width;
        int minRows, maxRows;
    } cases[] = {{natural, 1, 1}, {natural / 2 + 20, 2, 3}, {160, 4, 9}, {90, 7, 16}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.width);
        const auto l = label(pangram, c.width, true);
        const QStringList shown = rows(*l);
        EXPECT_GE(shown.size(), c.minRows);
        EXPECT_LE(shown.size(), c.maxRows);
        EXPECT_EQ(l->displayedLineCount(), shown.size());
        EXPECT_FALSE(l->isTruncated());
        for (const QString& row : shown) {
            EXPECT_LE(advance(font, row), c.width + 0.5) << row.toStdString();
        }
        EXPECT_EQ(shown.join(QLatin1Char(' ')), pangram);
        // Every row is one line of the font high.
        EXPECT_NEAR(l->heightForWidth(c.width), shown.size() * QFontMetricsF(font).lineSpacing(),
                    shown.size());
    }
    // A word wider than the label is broken inside, never drawn past its edge.
    const QString word = QStringLiteral("Supercalifragilisticexpialidocious");
    const auto narrow = label(word, 60, true);
    EXPECT_GT(narrow->displayedLineCount(), 2);
    for (const QString& row : rows(*narrow))
        EXPECT_LE(advance(font, row), 60.5);
    EXPECT_EQ(rows(*narrow).join(QString()), word);
}

TEST_F(BrandLabelTest, ALineLimitCutsTheLastRowWithAnEllipsisAndKeepsTheRowsBefore) {
    const QFont font = systemFont(13);
    const auto unlimited = label(pangram, 140, true);
    const QStringList all = rows(*unlimited);
    ASSERT_GE(all.size(), 5);
    for (int limit : {1, 2, 3}) {
        SCOPED_TRACE(limit);
        const auto l = label(pangram, 140, true, limit);
        const QStringList shown = rows(*l);
        ASSERT_EQ(shown.size(), limit);
        EXPECT_TRUE(l->isTruncated());
        EXPECT_TRUE(shown.back().endsWith(ellipsis));
        for (int i = 0; i < limit - 1; ++i)
            EXPECT_EQ(shown[i], all[i]);
        // The cut row is the start of the rest, as long as it fits with the ellipsis.
        const QString rest = QStringList(all.mid(limit - 1)).join(QLatin1Char(' '));
        const QString kept = withoutEllipsis(shown.back());
        EXPECT_TRUE(rest.startsWith(kept)) << kept.toStdString();
        EXPECT_LE(advance(font, shown.back()), 140.5);
        // The widest such start: one more character would not fit.
        qsizetype next = kept.size();
        while (next < rest.size() && rest.at(next) == QLatin1Char(' '))
            ++next;
        if (next < rest.size()) {
            EXPECT_GT(advance(font, rest.left(next + 1) + ellipsis), 140) << kept.toStdString();
        }
        EXPECT_NEAR(l->heightForWidth(140), limit * QFontMetricsF(font).lineSpacing(), 1.0);
    }
    // A whole long prompt in a quote box: four rows, the last one cut.
    const QString prompt = pangram.repeated(300);
    const auto quote = label(prompt, 220, true, 4);
    EXPECT_EQ(quote->displayedLineCount(), 4);
    EXPECT_TRUE(quote->displayedText().endsWith(ellipsis));
    EXPECT_TRUE(prompt.startsWith(
        withoutEllipsis(quote->displayedText()).replace(QLatin1Char('\n'), QLatin1Char(' '))));
    // Text that fits within the limit is not cut.
    const auto fits = label(QStringLiteral("Two short rows of text"), 120, true, 3);
    EXPECT_FALSE(fits->isTruncated());
    EXPECT_FALSE(fits->displayedText().contains(ellipsis));
}

TEST_F(BrandLabelTest, WithoutWrappingATooWideRowIsCutAndLineBreaksStillBreak) {
    const QFont font = systemFont(13);
    const QString verdict = QStringLiteral("Clear ask, but the constraints came late in the prompt");
    const auto cut = label(verdict, 150, false);
    ASSERT_EQ(cut->displayedLineCount(), 1);
    EXPECT_TRUE(cut->isTruncated());
    EXPECT_TRUE(cut->displayedText().endsWith(ellipsis));
    EXPECT_TRUE(verdict.startsWith(withoutEllipsis(cut->displayedText())));
    EXPECT_LE(advance(font, cut->displayedText()), 150.5);

    const auto whole = label(verdict, cut->sizeHint().width(), false);
    EXPECT_EQ(whole->displayedText(), verdict);
    EXPECT_FALSE(whole->isTruncated());

    const QString twoLines = QStringLiteral("First paragraph\nSecond one");
    const auto both = label(twoLines, 300, false);
    EXPECT_EQ(both->displayedText(), twoLines);
    const auto first = label(twoLines, 300, false, 1);
    EXPECT_EQ(first->displayedText(), QStringLiteral("First paragraph…"));
    EXPECT_EQ(first->text(), twoLines);
}

TEST_F(BrandLabelTest, HeightForWidthAndSizeHintHoldWhatIsPainted) {
    const double rowHeight = QFontMetricsF(systemFont(13)).lineSpacing();
    for (int limit : {0, 2}) {
        for (int width : {120, 200, 320}) {
            SCOPED_TRACE(testing::Message() << "limit " << limit << " width " << width);
            auto l = label(pangram, width, true, limit);
            const int height = l->heightForWidth(width);
            EXPECT_TRUE(l->hasHeightForWidth());
            l->resize(width, height + 30); // room below, to see ink spill into it
            const auto [top, bottom] = inkedRows(grabImage(l.get()));
            ASSERT_GE(top, 0);
            EXPECT_LT(bottom, height);
            EXPECT_GT(bottom, height - rowHeight); // the last row is painted where measured
        }
    }
    // The size hint shows everything; wrapping asks for at most its preferred width.
    auto natural = label(pangram, 10, false);
    natural->resize(natural->sizeHint());
    EXPECT_EQ(natural->displayedText(), pangram);
    auto wrapping = label(pangram, 10, true);
    wrapping->setPreferredMaxLayoutWidth(240);
    EXPECT_EQ(wrapping->sizeHint().width(), 240);
    EXPECT_EQ(wrapping->sizeHint().height(), wrapping->heightForWidth(240));
    wrapping->resize(wrapping->sizeHint());
    EXPECT_FALSE(wrapping->isTruncated());
    EXPECT_EQ(rows(*wrapping).join(QLatin1Char(' ')), pangram);
    // Margins count in every measure.
    const int inner = wrapping->heightForWidth(240);
    wrapping->setContentsMargins(10, 5, 10, 5);
    EXPECT_EQ(wrapping->heightForWidth(260), inner + 10);
    EXPECT_EQ(wrapping->sizeHint(), QSize(260, inner + 10));

    // In a layout, the label gets the height its width needs.
    QWidget host;
    auto* column = new QVBoxLayout(&host);
    column->setContentsMargins(0, 0, 0, 0);
    auto* inLayout = new BrandLabel(pangram, systemFont(13), textOnLight());
    inLayout->setWordWrap(true);
    column->addWidget(inLayout);
    column->addStretch();
    host.resize(180, 400);
    host.show();
    settle();
    EXPECT_EQ(inLayout->height(), inLayout->heightForWidth(180));
    EXPECT_FALSE(inLayout->isTruncated());
}

TEST_F(BrandLabelTest, EmojiDrawInColourAndAreNeverCutApart) {
    auto headline = label(QStringLiteral("Great day 🎉🔥 keep going"), 400, false);
    headline->resize(headline->sizeHint());
    EXPECT_EQ(headline->displayedText(), QStringLiteral("Great day 🎉🔥 keep going"));
    const QImage image = grabImage(headline.get()).convertToFormat(QImage::Format_ARGB32);
    int coloured = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            coloured += image.pixelColor(x, y).alpha() > 200 && image.pixelColor(x, y).hsvSaturation() > 120;
    EXPECT_GT(coloured, 20) << "the emoji did not draw in colour";

    const QString family = QStringLiteral("👩‍👩‍👧‍👦");
    for (const QString& unit : {QStringLiteral("🎉"), family, QStringLiteral("🇫🇷")}) {
        SCOPED_TRACE(unit.toStdString());
        const QString text = unit.repeated(12);
        for (int width : {40, 70, 110}) {
            const auto l = label(text, width, false);
            const QString kept = withoutEllipsis(l->displayedText());
            EXPECT_TRUE(l->displayedText().endsWith(ellipsis));
            EXPECT_EQ(kept.size() % unit.size(), 0) << "cut inside a character: " << kept.size();
            EXPECT_TRUE(text.startsWith(kept));
        }
    }
}

TEST_F(BrandLabelTest, EmptyTextKeepsOneRowOfHeightAndPaintsNothing) {
    const QFont font = systemFont(15);
    BrandLabel empty(QString(), font, textOnLight());
    EXPECT_EQ(empty.sizeHint().width(), 0);
    EXPECT_NEAR(empty.sizeHint().height(), QFontMetricsF(font).lineSpacing(), 1);
    EXPECT_EQ(empty.text(), QString());
    EXPECT_EQ(empty.displayedText(), QString());
    EXPECT_FALSE(empty.isTruncated());
    empty.resize(80, 30);
    EXPECT_EQ(inkedRows(grabImage(&empty)).first, -1);

    BrandLabel none; // no runs: the widget's own font
    EXPECT_NEAR(none.sizeHint().height(), QFontMetricsF(none.font()).lineSpacing(), 1);
    none.setWordWrap(true);
    EXPECT_EQ(none.heightForWidth(100), none.sizeHint().height());
}

TEST_F(BrandLabelTest, ColoursResolveAtPaintInTheLabelsAppearance) {
    BrandLabel l(QStringLiteral("MMMM"), systemFont(28, 800), textOnLight());
    l.resize(l.sizeHint());
    l.show();
    const auto solid = [&] {
        // The most opaque ink: the inside of a stroke.
        const QImage image = grabImage(&l).convertToFormat(QImage::Format_ARGB32);
        QColor best(Qt::transparent);
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (image.pixelColor(x, y).alpha() > best.alpha())
                    best = image.pixelColor(x, y);
        return best;
    };
    EXPECT_COLOR_NEAR(solid(), lightOf(textOnLight()));
    switchTo(true);
    EXPECT_COLOR_NEAR(solid(), darkOf(textOnLight()));
    switchTo(false);
    AppAppearance::setFixedAppearance(&l, EffectiveAppearance{true, false});
    EXPECT_COLOR_NEAR(solid(), darkOf(textOnLight()));
    AppAppearance::setFixedAppearance(&l, std::nullopt);
    EXPECT_COLOR_NEAR(solid(), lightOf(textOnLight()));
}

TEST_F(BrandLabelTest, RunsKeepTheirOwnFontColourAndLetterSpacing) {
    const QFont font = systemFont(20, 700);
    BrandLabel plain;
    plain.setRuns({{QStringLiteral("EYEBROW"), font, gray500(), 0}});
    BrandLabel spaced;
    spaced.setRuns({{QStringLiteral("EYEBROW"), font, gray500(), 2}});
    EXPECT_NEAR(spaced.sizeHint().width() - plain.sizeHint().width(), 7 * 2, 2);

    BrandLabel two;
    two.setRuns({{QStringLiteral("MMMM"), font, BrandColor::fixed(Qt::red), 0},
                 {QStringLiteral("MMMM"), systemFont(12), BrandColor::fixed(Qt::blue), 0}});
    two.resize(two.sizeHint());
    EXPECT_EQ(two.text(), QStringLiteral("MMMMMMMM"));
    EXPECT_NEAR(two.sizeHint().height(), QFontMetricsF(font).lineSpacing(), 1); // the tallest run
    const QImage image = grabImage(&two);
    const int half = two.width() / 2;
    EXPECT_GT(countPixelsNear(image.copy(0, 0, half, image.height()), Qt::red, 10), 30);
    EXPECT_EQ(countPixelsNear(image.copy(0, 0, half / 2, image.height()), Qt::blue, 60), 0);
    EXPECT_GT(countPixelsNear(image.copy(half, 0, two.width() - half, image.height()), Qt::blue, 10), 10);
}

TEST_F(BrandLabelTest, MarkupIsShownAsTypedAndTheTextIsItsAccessibleName) {
    const QString markup = QStringLiteral("<img src=x> <b>bold</b> &amp;");
    BrandLabel l(markup, systemFont(13), textOnLight());
    l.resize(l.sizeHint());
    EXPECT_EQ(l.displayedText(), markup);
    EXPECT_NEAR(l.sizeHint().width(), advance(systemFont(13), markup), 1.0);

    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(&l);
    ASSERT_NE(accessible, nullptr);
    EXPECT_EQ(accessible->role(), QAccessible::StaticText);
    EXPECT_EQ(accessible->text(QAccessible::Name), markup);
    l.setText(QStringLiteral("3 prompts"), systemFont(13), textOnLight());
    EXPECT_EQ(accessible->text(QAccessible::Name), QStringLiteral("3 prompts"));
    l.setAccessibleName(QStringLiteral("Three prompts today"));
    EXPECT_EQ(accessible->text(QAccessible::Name), QStringLiteral("Three prompts today"));
}

TEST_F(BrandLabelTest, AlignmentPlacesTheRowsInsideTheLabel) {
    // Where the ink starts, left and top, in a label 100 px wider and 40 px taller than its text.
    const auto inkCorner = [](Qt::Alignment alignment) {
        BrandLabel l(QStringLiteral("HHHH"), systemFont(16), textOnLight());
        l.setAlignment(alignment);
        l.resize(l.sizeHint() + QSize(100, 40));
        const QImage image = grabImage(&l).convertToFormat(QImage::Format_ARGB32);
        int left = image.width();
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (image.pixelColor(x, y).alpha() > 0)
                    left = std::min(left, x);
        return QPoint(left, inkedRows(image).first);
    };
    const QPoint origin = inkCorner(Qt::AlignLeft | Qt::AlignTop);
    struct Case {
        Qt::Alignment alignment;
        QPoint offset;
    } cases[] = {{Qt::AlignHCenter | Qt::AlignVCenter, {50, 20}},
                 {Qt::AlignRight | Qt::AlignBottom, {100, 40}},
                 {Qt::AlignRight | Qt::AlignTop, {100, 0}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.alignment));
        const QPoint moved = inkCorner(c.alignment) - origin;
        EXPECT_NEAR(moved.x(), c.offset.x(), 1);
        EXPECT_NEAR(moved.y(), c.offset.y(), 1);
    }
}

TEST_F(BrandLabelTest, Gallery) {
    const auto build = [] {
        auto panel = std::make_unique<QWidget>();
        setAdaptiveColors(panel.get(), surface(), std::nullopt);
        auto* column = new QVBoxLayout(panel.get());
        column->setContentsMargins(20, 20, 20, 20);
        column->setSpacing(12);
        auto* eyebrow = new BrandLabel;
        eyebrow->setRuns({{QStringLiteral("WHAT WE SEE"), systemFont(scaled(11), 500), gray500(), 1.2}});
        auto* count = new BrandLabel;
        count->setRuns({{QStringLiteral("12"), systemFont(scaled(28), 800), textOnLight(), -0.5},
                        {QStringLiteral(" prompts today"), systemFont(scaled(13)), textMuted(), 0}});
        auto* greeting = new BrandLabel(QStringLiteral("Good evening, Rowan. You kept your prompts tight and "
                                                       "specific today, and it showed in every answer."),
                                        systemFont(scaled(15), 600), textOnLight());
        greeting->setWordWrap(true);
        greeting->setMaximumLines(2);
        auto* quote =
            new BrandLabel(QStringLiteral("“Compare these three vendors on price, support and lock-in, "
                                          "then tell me which assumption would change the answer "
                                          "most if it turned out wrong, and why.”"),
                           systemFont(scaled(13)), textOnLight());
        quote->setWordWrap(true);
        quote->setMaximumLines(3);
        auto* verdict =
            new BrandLabel(QStringLiteral("Verdict: clear ask, but the constraints came late in the "
                                          "prompt and the goal was implied"),
                           systemFont(scaled(13), 500), primary());
        auto* emoji =
            new BrandLabel(QStringLiteral("🎉 Map-making day 🔥"), systemFont(scaled(17), 700), dark());
        for (QWidget* w : std::initializer_list<QWidget*>{eyebrow, count, greeting, quote, verdict, emoji})
            column->addWidget(w);
        panel->resize(320, panel->heightForWidth(320) > 0 ? panel->heightForWidth(320) : 320);
        panel->setFixedWidth(320);
        return panel;
    };
    saveGalleryVariants(build, QStringLiteral("design"), QStringLiteral("brand-label"));
}

} // namespace
