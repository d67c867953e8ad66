// The reveal charts: shapes and colours at their coordinates, texts and where they stand, heights,
// tiny and empty inputs, and the dark appearance.
#include "PaintRecorder.h"
#include "support/InkContrast.h"
#include "support/UiTestSupport.h"

#include "ui/design/QuorrinBrand.h"
#include "ui/lab/ThinkingLabChartView.h"

#include <QLocale>
#include <QPainter>

#include <cmath>

using namespace ThinkingLabComputer;
using namespace QuorrinBrand;
using Chart = ThinkingLabChartView;

namespace {

QImage render(const Chart::Kind& kind, int width, bool dark = false) {
    const Chart chart(kind);
    QImage image(QSize(std::max(width, 1), std::max(chart.chartHeight(), 1)),
                 QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    chart.draw(p, width, EffectiveAppearance{dark, false});
    p.end();
    return image.convertToFormat(QImage::Format_ARGB32);
}

std::unique_ptr<PaintRecorder> record(const Chart::Kind& kind, int width) {
    const Chart chart(kind);
    auto recorder = std::make_unique<PaintRecorder>(QSize(width, std::max(chart.chartHeight(), 1)));
    QPainter p(recorder.get());
    chart.draw(p, width, EffectiveAppearance{});
    return recorder;
}

QColor alpha(QColor c, double a) {
    c.setAlphaF(float(a));
    return c;
}

// `over` blended onto the opaque `under` at `a`.
QColor blend(const QColor& over, const QColor& under, double a) {
    return QColor::fromRgbF(float(over.redF() * a + under.redF() * (1 - a)),
                            float(over.greenF() * a + under.greenF() * (1 - a)),
                            float(over.blueF() * a + under.blueF() * (1 - a)));
}

struct Probe {
    int x;
    int y;
    QColor expected;
    const char* what;
};

void expectProbes(const QImage& image, const std::vector<Probe>& probes) {
    for (const Probe& probe : probes) {
        SCOPED_TRACE(probe.what);
        const QColor actual = pixel(image, probe.x, probe.y);
        EXPECT_TRUE(near(actual, probe.expected, 5))
            << "at (" << probe.x << ", " << probe.y << ") actual "
            << actual.name(QColor::HexArgb).toStdString() << " expected "
            << probe.expected.name(QColor::HexArgb).toStdString();
    }
}

// No pixel with ink in the rectangle.
bool blank(const QImage& image, const QRect& area) {
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (pixel(image, x, y).alpha() > 0)
                return false;
    return true;
}

// The text's left edge, right edge and vertical centre.
double left(const PaintRecorder::Text& t) {
    return t.origin.x();
}
double right(const PaintRecorder::Text& t) {
    return t.origin.x() + t.width();
}
double middle(const PaintRecorder::Text& t) {
    return t.top() + t.height() / 2;
}

const QColor white(Qt::white);

class LabChartTest : public UiTest {};

} // namespace

TEST_F(LabChartTest, MixMarkersConnectorAndCaptions) {
    // W 600: the track is 290 long from x 110, so v sits at 110 + 2.9 v.
    const Chart::Mix mix{{{Lens::im, 40}, {Lens::tm, 30}, {Lens::bo, 30}},
                         {{Lens::im, 40}, {Lens::tm, 10}, {Lens::bo, 20}, {Lens::q, 30}}};
    const QImage image = render(mix, 600);
    expectProbes(image,
                 {
                     {232, 22, lightOf(purple()), "an exact guess: the filled marker covers the hollow one"},
                     {139, 62, lightOf(teal()), "Task's actual share (10)"},
                     {197, 62, white, "Task's hollow guess (30) is filled with surface"},
                     {202, 62, lightOf(gray500()), "its ring"},
                     {168, 62, lightOf(gray200()), "the connector between them"},
                     {110, 142, white, "a lens missing from the guess sits at the track's start"},
                     {197, 142, lightOf(coral()), "Quantitative's actual share (30)"},
                 });
    const auto rec = record(mix, 600);
    const auto label = rec->text("Information");
    ASSERT_TRUE(label);
    EXPECT_NEAR(right(*label), 100, 0.01);
    EXPECT_NEAR(middle(*label), 22, 0.01);
    EXPECT_EQ(label->font.weight(), QFont::DemiBold);
    const auto missing = rec->text("you guessed 0% · actual 30%");
    ASSERT_TRUE(missing);
    EXPECT_NEAR(left(*missing), 110 + 2.9 * 30 + 12, 0.01) << "after the rightmost marker";
    EXPECT_NEAR(middle(*missing), 142, 0.01);
    EXPECT_TRUE(rec->text("you guessed 40% · actual 40%"));
}

TEST_F(LabChartTest, CeilingRangesMarkersAndAnEmptyRowForAMissingLens) {
    // W 640: a score s sits at 110 + 100 s.
    const Chart::Ceiling ceiling{{{Lens::im, {4, 2, 1}}, {Lens::bo, {3, 3, 2}}, {Lens::q, {5, 1, 1}}}};
    const QImage image = render(ceiling, 640);
    const QColor track = lightOf(gray100());
    expectProbes(image, {
                            {580, 30, track, "the track past the best score"},
                            {410, 30, blend(lightOf(purple()), track, 0.35), "the reached range"},
                            {310, 30, white, "the hollow usual marker"},
                            {510, 30, lightOf(purple()), "the best marker"},
                            {410, 130, lightOf(pink()), "usual equals best: the filled marker on top"},
                        });
    EXPECT_TRUE(blank(image, QRect(0, 66, 640, 30))) << "Task has no entry: its row stays empty";
    const auto rec = record(ceiling, 640);
    const auto usual = rec->text("usual 3");
    const auto best = rec->text("best 3");
    ASSERT_TRUE(usual && best);
    EXPECT_NEAR(usual->rect().center().x(), 410, 0.01);
    EXPECT_NEAR(best->rect().center().x(), 410, 0.01) << "both labels at the same place";
    EXPECT_NEAR(middle(*usual), 130 - 13, 0.01);
    EXPECT_EQ(rec->allTexts().size(), 9u) << "three rows of a label and two values";
}

TEST_F(LabChartTest, PairsQuietBarsTheTwoPixelMinimumAndSuffixes) {
    const Pair busy{Lens::im, Lens::tm, 9, 30};
    const Pair quietA{Lens::im, Lens::bo, 0, 0};
    const Pair quietB{Lens::tm, Lens::q, 0, 0};
    // W 640: the bars run 300 at most from x 150; 30 % is the longest.
    const Chart::Pairs tied{{busy, quietA, quietB}, quietA};
    const QImage image = render(tied, 640);
    expectProbes(image, {
                            {300, 21, lightOf(primarySoft()), "a busy pair's bar"},
                            {151, 51, lightOf(gray200()), "a pair at 0 % still shows 2 px"},
                        });
    EXPECT_EQ(pixel(image, 154, 51).alpha(), 0) << "and no more";
    const auto rec = record(tied, 640);
    const auto quiet = rec->text("0.0% · tied for quietest");
    ASSERT_TRUE(quiet);
    EXPECT_NEAR(left(*quiet), 158, 0.01) << "8 after the bar's end before the minimum";
    EXPECT_EQ(quiet->color, lightOf(textShade(pink()))) << "pink in the shade that reads as text";
    EXPECT_EQ(quiet->font.weight(), QFont::DemiBold);
    const auto plain = rec->text("30.0%");
    ASSERT_TRUE(plain);
    EXPECT_EQ(plain->color, lightOf(gray500()));
    EXPECT_NEAR(left(*plain), 458, 0.01);
    const auto info = rec->text("Info");
    ASSERT_TRUE(info);
    EXPECT_EQ(info->color, lightOf(purple()));

    struct Case {
        Chart::Pairs pairs;
        QString expected;
    };
    const Case cases[] = {
        {{{quietA}, quietA}, "0.0% · your quietest"},
        {{{Pair{Lens::im, Lens::tm, 3, 6.25}, Pair{Lens::bo, Lens::q, 3, 6.25}}, quietA}, "6.2%"},
        {{{Pair{Lens::im, Lens::tm, 3, 6.25}, Pair{Lens::bo, Lens::q, 3, 6.25}},
          Pair{Lens::bo, Lens::q, 3, 6.25}},
         "6.2% · tied for quietest"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected.toStdString());
        EXPECT_TRUE(record(c.pairs, 640)->text(c.expected));
    }
    // Below 1 % the scale is 1: 0.5 % fills half the track.
    const QImage small = render(Chart::Pairs{{Pair{Lens::im, Lens::tm, 1, 0.5}}, quietA}, 640);
    EXPECT_GT(pixel(small, 298, 21).alpha(), 200);
    EXPECT_EQ(pixel(small, 302, 21).alpha(), 0);
}

TEST_F(LabChartTest, HistogramBarsEmptyQuadrantsAndSummaries) {
    Chart::Histograms h;
    h.counts[Lens::im] = {0, 0, 1, 2, 4, 0};
    h.counts[Lens::bo] = {10, 5, 0, 0, 1, 1};
    h.total = 20;
    const QImage image = render(h, 600);
    expectProbes(image, {
                            {147, 50, alpha(lightOf(purple()), 0.95), "bin 4 at full height, solid"},
                            {84, 70, alpha(lightOf(purple()), 0.45), "bin 2, light"},
                            {22, 180, alpha(lightOf(pink()), 0.45), "Breadth's bin 0 in the lower left"},
                        });
    EXPECT_TRUE(blank(image, QRect(0, 14, 8, 60))) << "bars start 9 in";
    EXPECT_TRUE(blank(image, QRect(292, 0, 308, 110))) << "Task has no entry: its quadrant stays empty";
    const auto rec = record(h, 600);
    EXPECT_TRUE(rec->text("0% at 0–1 · 20.0% at 4–5"));
    EXPECT_TRUE(rec->text("75% at 0–1 · 10.0% at 4–5 · rarely used, strong when it is"));
    const auto five = rec->text("5");
    ASSERT_TRUE(five);
    EXPECT_NEAR(five->rect().center().x(), 9 + 5 * 94.0 / 3 + 38.0 / 3, 0.01);

    struct Case {
        std::vector<std::int64_t> counts;
        std::int64_t total;
        QString expected;
    };
    const Case cases[] = {
        {{1, 1, 1, 1, 1, 1}, 0, "0% at 0–1 · 0.0% at 4–5"}, // no prompts in the round
        {{7, 0, 0, 0, 1, 0}, 10, "70% at 0–1 · 10.0% at 4–5 · rarely used, strong when it is"},
        {{6, 0, 0, 0, 1, 0}, 10, "60% at 0–1 · 10.0% at 4–5"}, // low must pass 60
        {{9, 0, 0, 0, 0, 0}, 900, "1% at 0–1 · 0.0% at 4–5"},  // high must pass 1
        {{3}, 10, "30% at 0–1 · 0.0% at 4–5"},                 // a short list reads as 0s
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected.toStdString());
        Chart::Histograms one;
        one.counts[Lens::q] = c.counts;
        one.total = c.total;
        EXPECT_TRUE(record(one, 600)->text(c.expected));
    }
}

TEST_F(LabChartTest, RhythmCellsClampToTwentyAndSkipWhatDoesNotFit) {
    Chart::Rhythm r;
    r.weekCells["1|9"] = {3, 12};  // the best mean of three or more: 4
    r.weekCells["1|11"] = {1, 5};  // one prompt: faint
    r.weekCells["2|10"] = {2, 10}; // mean 5, over the best: clamped to full
    r.weekCells["9|10"] = {5, 20}; // no such weekday (its mean still counts for the best)
    r.weekCells["x|abc"] = {4, 4}; // no hour
    // Hours 9 to 11: three columns; the cell side stops at 20 however wide the view.
    const QImage image = render(r, 2000);
    expectProbes(image, {
                            {46, 28, Chart::heat(1), "Monday 9:00 at the best mean"},
                            {69, 28, lightOf(gray100()), "Monday 10:00 has no prompts"},
                            {92, 28, Chart::heat(0.06), "Monday 11:00 with one prompt"},
                            {69, 51, Chart::heat(1), "Tuesday 10:00 above the best mean"},
                        });
    EXPECT_EQ(pixel(image, 57, 28).alpha(), 0) << "3 between cells";
    EXPECT_TRUE(blank(image, QRect(110, 0, 1890, 185))) << "no fourth column";
    const auto rec = record(r, 2000);
    const auto nine = rec->text("9");
    ASSERT_TRUE(nine);
    EXPECT_NEAR(nine->rect().center().x(), 46, 0.01);
    EXPECT_FALSE(rec->text("10")) << "only hours that are multiples of 3 are labelled";
    const auto sunday = rec->text("Sun");
    ASSERT_TRUE(sunday);
    EXPECT_NEAR(right(*sunday), 30, 0.01);
    EXPECT_NEAR(middle(*sunday), 18 + 6 * 23 + 10, 0.01) << "Sunday is the last row";

    // Narrow: the side shrinks to nothing without failing. A single hour: one column.
    const QImage narrow = render(r, 40);
    EXPECT_TRUE(blank(narrow, QRect(36, 18, 4, 160)));
    Chart::Rhythm single;
    single.weekCells["3|14"] = {4, 12};
    const QImage one = render(single, 300);
    EXPECT_COLOR_NEAR(pixel(one, 46, 18 + 2 * 23 + 10), Chart::heat(1));
    EXPECT_TRUE(blank(render(Chart::Rhythm{}, 300), QRect(0, 0, 300, 185))) << "no hours: nothing";
}

TEST_F(LabChartTest, SessionsKeepTheirSlotsAndColourByShape) {
    const QDateTime start(QDate(2025, 3, 10), QTime(9, 0), Qt::UTC);
    Chart::Sessions s;
    s.zone = QTimeZone::utc();
    s.sessions = {Session{start, {3}, SessionShape::holds}, Session{start, {1, 3, 5}, SessionShape::climbs},
                  Session{start, {4, 2}, SessionShape::fades}, Session{start, {2, 2}, SessionShape::holds},
                  Session{start.addDays(1), {5, 5}, SessionShape::holds}};
    // W 600: cells 141 wide, 153 apart; plots 129 wide.
    const QImage image = render(s, 600);
    // Where each line crosses a column (the most inked pixel there), in its shape's colour.
    const auto crossing = [&](int x) {
        QColor best(Qt::transparent);
        int at = -1;
        for (int y = 0; y < 80; ++y)
            if (pixel(image, x, y).alpha() > best.alpha()) {
                best = pixel(image, x, y);
                at = y;
            }
        return std::pair{best, at};
    };
    const auto [climb, climbY] = crossing(224); // the middle point: score 3
    EXPECT_TRUE(near(QColor(climb.red(), climb.green(), climb.blue()), lightOf(teal()), 8));
    EXPECT_NEAR(climbY, 6 + 0.4 * 44, 1);
    const auto [fade, fadeY] = crossing(376); // half way from 4 to 2
    EXPECT_TRUE(near(QColor(fade.red(), fade.green(), fade.blue()), lightOf(pink()), 8));
    EXPECT_NEAR(fadeY, 6 + 0.4 * 44, 1);
    EXPECT_TRUE(blank(image, QRect(0, 0, 140, 80))) << "a one-point session leaves its slot empty";
    const auto rec = record(s, 600);
    const QString day = QLocale::system().toString(QDate(2025, 3, 10), QStringLiteral("MMM d"));
    const auto caption = rec->text(day + QStringLiteral(" · 3 · "));
    ASSERT_TRUE(caption);
    EXPECT_NEAR(left(*caption), 153, 0.01);
    EXPECT_NEAR(caption->top(), 60, 0.01);
    const auto verb = rec->text("climb");
    ASSERT_TRUE(verb);
    EXPECT_NEAR(left(*verb), right(*caption), 0.01);
    EXPECT_EQ(verb->color, lightOf(textShade(teal()))) << "teal in the shade that reads as text";
    const auto fifth = rec->text(QLocale::system().toString(QDate(2025, 3, 11), QStringLiteral("MMM d")) +
                                 QStringLiteral(" · 2 · "));
    ASSERT_TRUE(fifth);
    EXPECT_NEAR(fifth->top(), 140, 0.01) << "the fifth session opens the second row";
    EXPECT_TRUE(rec->text("hold steady"));
    EXPECT_TRUE(blank(render(s, 84), QRect(0, 0, 84, 160))) << "at 84 or less nothing is drawn";
}

TEST_F(LabChartTest, GrammarSharesHighlightAndTheDashBelowFive) {
    Chart::Grammar g;
    g.transitions[Lens::im] = {{Lens::im, 1}, {Lens::tm, 4}};
    g.transitions[Lens::tm] = {{Lens::im, 3}};
    g.rowTotals = {{Lens::im, 5}, {Lens::tm, 3}};
    g.highlight = Lens::im;
    const QImage image = render(g, 600);
    expectProbes(image, {
                            {155, 62, Chart::heat(1), "80 % after Information: the full colour"},
                            {98, 62, Chart::heat(0.4), "20 %: twice the share"},
                            {230, 62, Chart::heat(0), "0 %"},
                            {100, 120, alpha(Chart::heat(1), 0.55), "other rows at 55 %"},
                        });
    const QColor outline = pixel(image, 175, 55);
    EXPECT_TRUE(near(QColor(outline.red(), outline.green(), outline.blue()), lightOf(textOnLight()), 8))
        << "the highlight row's outline";
    EXPECT_GT(outline.alpha(), 150);
    EXPECT_EQ(pixel(image, 175, 112).alpha(), 0) << "other rows have no outline";
    const auto rec = record(g, 600);
    for (const char* text : {"80%", "20%", "0%"}) {
        const auto t = rec->text(text);
        ASSERT_TRUE(t) << text;
        EXPECT_DOUBLE_EQ(t->opacity, 1) << text;
    }
    EXPECT_EQ(rec->text("80%")->color, white) << "over 30 % the text is white";
    EXPECT_EQ(rec->text("0%")->color, lightOf(gray500())) << "the muted grey where it reads";
    // gray500 stands only 2.5:1 on the 20 % cell: the ramp's dark ink there.
    EXPECT_EQ(rec->text("20%")->color, lightOf(textOnLight()));
    int dashes = 0;
    for (const PaintRecorder::Text& t : rec->texts()) {
        if (t.text != QStringLiteral("–"))
            continue;
        ++dashes;
        EXPECT_NEAR(t.opacity, 1, 1e-6) << "a dimmed row's text is drawn whole";
    }
    EXPECT_EQ(dashes, 12) << "rows with fewer than 5 transitions show the dash in every cell";
    const auto after = rec->text("after Quant");
    ASSERT_TRUE(after);
    EXPECT_NEAR(right(*after), 84, 0.01);
    EXPECT_NEAR(middle(*after), 56 + 3 * 57 + 26, 0.01);
    const auto header = rec->text("next prompt leads with →");
    ASSERT_TRUE(header);
    EXPECT_NEAR(left(*header), 92, 0.01);
}

// At the larger text sizes the row labels need more than the 84 px left of the grid: the grid moves
// right and every label stays whole on the chart, 8 before the grid.
TEST_F(LabChartTest, GrammarRowLabelsStayWholeAtEveryTextSize) {
    using S = Config::TextScaleOverride;
    for (const S scale : {S::default_, S::larger, S::largest}) {
        SCOPED_TRACE(int(scale));
        Config::shared().setTextScaleOverride(scale);
        settle();
        const auto rec = record(Chart::Grammar{}, 600);
        const auto header = rec->text("next prompt leads with →");
        ASSERT_TRUE(header);
        const double gridLeft = left(*header);
        if (scale == S::default_)
            EXPECT_NEAR(gridLeft, 92, 0.01);
        for (const char* label : {"after Info", "after Task", "after Breadth", "after Quant"}) {
            const auto t = rec->text(label);
            ASSERT_TRUE(t) << label;
            EXPECT_GE(left(*t), 4 - 0.01) << label;
            EXPECT_NEAR(right(*t), gridLeft - 8, 0.01) << label;
        }
    }
}

// Every heat cell's percentage reads on the cell as it shows, in light and dark: its pixels stand at
// least 3:1 from the cell's, in the outlined row and the dimmed ones, across the ramp and at the
// 30 % boundary where the text turns white.
TEST_F(LabChartTest, EveryHeatCellsPercentageReadsOnItsCell) {
    Chart::Grammar g;
    const std::map<Lens, std::array<std::int64_t, 4>> counts = {{Lens::im, {0, 6, 7, 16}},
                                                                {Lens::tm, {0, 2, 4, 6}},
                                                                {Lens::bo, {7, 10, 16, 20}},
                                                                {Lens::q, {1, 3, 5, 12}}};
    for (const auto& [row, cells] : counts) {
        for (std::size_t col = 0; col < allLenses.size(); ++col)
            g.transitions[row][allLenses[col]] = cells[col];
        g.rowTotals[row] = 20;
    }
    g.highlight = Lens::im;
    for (const bool dark : {false, true}) {
        SCOPED_TRACE(dark ? "dark" : "light");
        const Chart chart(g);
        QImage image(600, chart.chartHeight(), QImage::Format_ARGB32_Premultiplied);
        image.fill(dark ? darkOf(surface()) : lightOf(surface()));
        QPainter p(&image);
        chart.draw(p, 600, EffectiveAppearance{dark, false});
        p.end();
        for (std::size_t r = 0; r < allLenses.size(); ++r) {
            for (std::size_t col = 0; col < allLenses.size(); ++col) {
                SCOPED_TRACE(QStringLiteral("row %1, %2 of 20")
                                 .arg(r)
                                 .arg(counts.at(allLenses[r])[col])
                                 .toStdString());
                const QRect text(92 + 57 * int(col) + 6, 56 + 57 * int(r) + 26 - 9, 40, 18);
                EXPECT_GE(inkContrast(image, text), 3.0);
            }
        }
    }
}

TEST_F(LabChartTest, HeightsByKind) {
    const auto sessions = [](int n) {
        Chart::Sessions s;
        for (int i = 0; i < n; ++i)
            s.sessions.append(Session{});
        return Chart::Kind(s);
    };
    const std::pair<Chart::Kind, int> cases[] = {
        {Chart::Mix{}, 180},        {Chart::Grammar{}, 292}, {Chart::Ceiling{}, 226}, {Chart::Pairs{}, 194},
        {Chart::Histograms{}, 236}, {Chart::Rhythm{}, 185},  {sessions(0), 80},       {sessions(4), 80},
        {sessions(5), 160},         {sessions(9), 240},
    };
    for (const auto& [kind, height] : cases) {
        const Chart chart(kind);
        EXPECT_EQ(chart.chartHeight(), height);
        EXPECT_EQ(chart.sizeHint().height(), height);
    }
}

TEST_F(LabChartTest, TinyShapesAndEveryWidthDraw) {
    // Bars lower than twice their radius and pair bars narrower than 10 still draw.
    Chart::Histograms h;
    h.counts[Lens::im] = {0, 1, 0, 0, 0, 48};
    h.total = 49;
    const QImage bars = render(h, 600);
    EXPECT_GT(pixel(bars, 9 + 94 / 3 + 12, 73).alpha(), 0) << "a bar 1 high";
    const QImage pair = render(Chart::Pairs{{Pair{Lens::im, Lens::tm, 1, 1}, Pair{Lens::bo, Lens::q, 5, 60}},
                                            Pair{Lens::im, Lens::tm, 1, 1}},
                               640);
    EXPECT_GT(pixel(pair, 152, 21).alpha(), 0) << "a bar 5 wide";

    Chart::Grammar g;
    g.rowTotals = {{Lens::im, 10}};
    Chart::Rhythm r;
    r.weekCells["1|0"] = {3, 3};
    r.weekCells["1|23"] = {3, 3};
    Chart::Sessions s;
    s.sessions = {Session{QDateTime::currentDateTimeUtc(), {0, 5}, SessionShape::climbs}};
    const Chart::Kind kinds[] = {
        Chart::Mix{}, g, Chart::Ceiling{{{Lens::q, {5, 0, 1}}}}, Chart::Pairs{{Pair{}}, Pair{}}, h, r, s};
    for (const Chart::Kind& kind : kinds)
        for (int width : {0, 1, 12, 85, 200})
            render(kind, width);
}

TEST_F(LabChartTest, DarkColoursResolveAtPaint) {
    const Chart::Mix mix{{{Lens::tm, 30}}, {{Lens::tm, 10}}};
    const QImage dark = render(mix, 600, true);
    expectProbes(dark, {
                           {197, 62, darkOf(surface()), "the hollow marker in dark surface"},
                           {168, 62, darkOf(gray200()), "the connector"},
                       });
    Chart::Rhythm r;
    r.weekCells["1|9"] = {1, 1};
    r.weekCells["1|10"] = {3, 3};
    // Empty squares follow the appearance; the heat ramp does not.
    expectProbes(render(r, 400, true),
                 {{46, 51, darkOf(gray100()), "an empty square"}, {69, 28, Chart::heat(1), "the ramp"}});

    // A shown chart repaints in the new appearance after a switch.
    ThinkingLabChartView view(mix);
    view.resize(600, 180);
    view.show();
    settle();
    switchTo(true);
    EXPECT_COLOR_NEAR(pixel(grabImage(&view), 197, 62), darkOf(surface()));
    switchTo(false);
    EXPECT_COLOR_NEAR(pixel(grabImage(&view), 197, 62), lightOf(surface()));
}
