// The glyph beside a chat page in Chromium on the test desktop: a click on it leaves Chromium the
// active window and its field the focus, it follows the window's moves, and on a scaled screen it is
// 30 points with a disc that takes clicks and corners that pass them to the page.
#include "GlyphDesktopSupport.h"

#include "support/ChromiumBrowser.h"

#include <QElapsedTimer>

namespace {

using namespace glyph_desktop;

// The page's title tells what it saw: "F:" or "N:" (the field focused or not) and the field's value,
// or "P:" after a press on the page outside the field (which keeps the field's focus).
const QByteArray page = R"html(<!doctype html>
<html><head><title>N:</title></head><body style="margin:0;background:#e8e8f0">
<textarea id="prompt-textarea" placeholder="Message Claude"
          style="margin:120px 0 0 40px;width:560px;height:90px;display:block"></textarea>
<script>
  const field = document.getElementById('prompt-textarea');
  const report = () => { document.title = (document.activeElement === field ? 'F:' : 'N:') + field.value; };
  field.addEventListener('input', report);
  field.addEventListener('focus', report);
  field.addEventListener('blur', report);
  document.addEventListener('mousedown', (e) => {
    if (e.target !== field) { e.preventDefault(); document.title = 'P:' + field.value; }
  });
  window.addEventListener('load', () => field.focus());
</script>
</body></html>
)html";

class GlyphChromium : public ::testing::Test {
protected:
    void SetUp() override {
        if (auto missing = desktop::chromiumMissing())
            GTEST_SKIP() << missing->toStdString();
        REQUIRE_PROGRAMS(QStringLiteral("xdotool"), QStringLiteral("xprop"), QStringLiteral("xrdb"),
                         QStringLiteral("wmctrl"));
        ASSERT_TRUE(desktop::enterTestDisplay());
        x = std::make_unique<XTestDriver>();
        ASSERT_TRUE(x->available());
    }

    void start() {
        chromium = std::make_unique<ChromiumPage>(page);
        ASSERT_TRUE(chromium->browser.running());
        window = windowOf(chromium->browser.pid(), QStringLiteral("Chromium"));
        for (int i = 0; i < 100 && !window; ++i)
            window = windowOf(chromium->browser.pid(), QStringLiteral("Chromium"));
        ASSERT_TRUE(activate(window, 20s)) << "Chromium's window never became active";
        ASSERT_TRUE(desktop::waitUntil([&] { return title().startsWith(QStringLiteral("F:")); }, 20s))
            << "the page's field never took the focus: " << title().toStdString();
        probe = std::make_unique<GlyphProbe>(QStringList{QStringLiteral("--trace")});
        ASSERT_TRUE(probe->started());
        ASSERT_TRUE(probe->waitForState(
            [](const GlyphProbe::State& s) { return s.state == "glyph" && s.mapped; }, 30000))
            << "the glyph never showed beside the page's field";
    }

    QString title() {
        return run(QStringLiteral("xdotool"), {QStringLiteral("getwindowname"), QString::number(window)})
            .trimmed();
    }

    GlyphProbe::Where settled() {
        std::optional<GlyphProbe::Where> where;
        desktop::waitUntil(
            [&] {
                where = probe->where();
                return where && xGeometry(where->window) == where->frame;
            },
            3s);
        return where.value_or(GlyphProbe::Where{});
    }

    std::unique_ptr<XTestDriver> x;
    std::unique_ptr<ChromiumPage> chromium;
    quint64 window = 0;
    std::unique_ptr<GlyphProbe> probe;
};

TEST_F(GlyphChromium, TheGlyphFollowsTheWindowAndAClickOnItLeavesChromiumItsFocus) {
    start();
    const auto docked = dockedWithin(*probe, 1, 1);
    ASSERT_TRUE(docked) << "the glyph never stood above the page's field";
    GlyphProbe::Where where = docked->where;

    for (const QPoint to : {QPoint(120, 60), QPoint(40, 140)}) {
        const QRect before = *xGeometry(window);
        run(QStringLiteral("xdotool"), {QStringLiteral("windowmove"), QString::number(window),
                                        QString::number(to.x()), QString::number(to.y())});
        ASSERT_TRUE(desktop::waitUntil([&] { return xGeometry(window)->topLeft() != before.topLeft(); }, 3s));
        const QRect expected = where.content.translated(xGeometry(window)->topLeft() - before.topLeft());
        QElapsedTimer timer;
        timer.start();
        // Chromium's pages are re-measured by capture more slowly than a Qt window's field after a
        // move (its frames answer late while it repaints): the glyph is followed, in whatever time
        // capture republishes the field, and the time is printed.
        EXPECT_TRUE(desktop::waitUntil(
            [&] {
                const auto now = xGeometry(where.window);
                return now && near(*now, expected, 1);
            },
            5s))
            << "after a move to " << to.x() << "," << to.y();
        std::printf("glyph followed Chromium's window in %lld ms\n", timer.elapsed());
        where = settled();
    }

    // A click on the disc (once capture shows it again after the moves) opens the card.
    const quint64 active = activeWindow();
    bool opened = false;
    for (int attempt = 0; attempt < 3 && !opened; ++attempt) {
        ASSERT_TRUE(probe->waitForState(
            [](const GlyphProbe::State& s) { return s.state == "glyph" && s.mapped; }, 5000));
        where = settled();
        click(*x, where.content.center());
        opened = probe->waitForState([](const GlyphProbe::State& s) { return s.state == "card"; }, 1500);
    }
    EXPECT_TRUE(opened);
    desktop::waitUntil([] { return false; }, 300ms);
    EXPECT_EQ(activeWindow(), active);
    type(*x, QStringLiteral("abc"));
    EXPECT_TRUE(desktop::waitUntil([&] { return title().startsWith(QStringLiteral("F:abc")); }, 3s))
        << title().toStdString();
}

TEST_F(GlyphChromium, OnAScaledScreenTheGlyphIsThirtyPointsBesideThePage) {
    ASSERT_TRUE(mergeResources("Xft.dpi: 144\n"));
    struct Restore {
        ~Restore() { mergeResources("Xft.dpi: 96\n"); }
    } restore;
    start();
    const auto docked = dockedWithin(*probe, 1.5, 2);
    ASSERT_TRUE(docked) << "the glyph never stood 45 device pixels wide above the page's field";
    const QRect x11 = docked->x11;
    EXPECT_EQ(x11.size(), QSize(45, 45));

    click(*x, x11.topLeft() + QPoint(2, 2));
    EXPECT_TRUE(desktop::waitUntil([&] { return title().startsWith(QStringLiteral("P:")); }, 3s))
        << "the corner passes the click to the page: " << title().toStdString();
    click(*x, x11.center());
    EXPECT_TRUE(probe->waitForState([](const GlyphProbe::State& s) { return s.state == "card"; }))
        << "the disc takes the click";
}

} // namespace
