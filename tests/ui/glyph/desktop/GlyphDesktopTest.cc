// The glyph beside the chat fixture on the test desktop, driven as a user would: it follows the
// field, a click on it takes neither the keyboard nor the active window, its corners and a hidden
// glyph pass clicks to the app below, it stays over a full-screen window, it hides while the user
// drags elsewhere, it keeps its size in points on a scaled screen, and a scored send plays its moment
// and opens its card.
#include "GlyphDesktopSupport.h"
#include "support/InkContrast.h"

#include "ui/design/QuorrinBrand.h"

#include "Platform/windowing/testing/XClickTarget.h"

#include <QElapsedTimer>

namespace {

using namespace glyph_desktop;

const QColor primary = QuorrinBrand::primary().light;

// The next "pressed X Y" the fixture prints within `ms`.
std::optional<QPoint> nextPress(QProcess& fixture, int ms) {
    QDeadlineTimer deadline(ms);
    while (!deadline.hasExpired()) {
        while (fixture.canReadLine()) {
            const QStringList parts = QString::fromUtf8(fixture.readLine()).trimmed().split(QLatin1Char(' '));
            if (parts.value(0) == QLatin1String("pressed") && parts.size() == 3)
                return QPoint(parts[1].toInt(), parts[2].toInt());
        }
        fixture.waitForReadyRead(20);
    }
    return std::nullopt;
}

class GlyphDesktop : public ::testing::Test {
protected:
    void SetUp() override {
        if (auto missing = desktop::missingComponent())
            GTEST_SKIP() << missing->toStdString();
        REQUIRE_PROGRAMS(QStringLiteral("xdotool"), QStringLiteral("xprop"), QStringLiteral("import"),
                         QStringLiteral("wmctrl"), QStringLiteral("xcompmgr"), QStringLiteral("xrdb"));
        ASSERT_TRUE(desktop::enterTestDisplay());
        x = std::make_unique<XTestDriver>();
        ASSERT_TRUE(x->available());
    }

    // The fixture with a band above its prompt, focused, and the probe following it.
    void start() {
        fixture = std::make_unique<desktop::ChatFixture>(QStringList{QStringLiteral("CHAT_FIXTURE_TOP=60")});
        ASSERT_TRUE(fixture->started());
        fixtureWindow = windowOf(fixture->pid(), QStringLiteral("Chat fixture"));
        ASSERT_NE(fixtureWindow, 0u);
        ASSERT_TRUE(fixture->command(QStringLiteral("focus prompt")));
        ASSERT_TRUE(activate(fixtureWindow)) << "the fixture's window never became active";
        probe = std::make_unique<GlyphProbe>();
        ASSERT_TRUE(probe->started());
        ASSERT_TRUE(probe->waitForState(
            [](const GlyphProbe::State& s) { return s.state == "glyph" && s.mapped; }, 10000))
            << "the glyph never showed beside the fixture";
    }

    // Waits until the window system has the glyph's window where the probe says, and answers it.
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
    std::unique_ptr<desktop::ChatFixture> fixture;
    quint64 fixtureWindow = 0;
    std::unique_ptr<GlyphProbe> probe;
};

TEST_F(GlyphDesktop, TheGlyphFollowsTheFieldAndAClickOnItTakesNeitherFocusNorTheActiveWindow) {
    start();
    const auto docked = dockedWithin(*probe, 1, 1);
    ASSERT_TRUE(docked) << "the glyph never stood above the field";
    EXPECT_NEAR(docked->field.x(), fixture->field().x(), 2) << "the fixture's prompt is the field followed";
    EXPECT_NEAR(docked->field.width(), fixture->field().width(), 2);
    GlyphProbe::Where where = docked->where;
    EXPECT_EQ(where.frame, where.content) << "no compositor: the window is the glyph";

    // Read from outside over the accessibility bus: the glyph's own element, 30 × 30 where it is.
    AtspiReader reader;
    ASSERT_TRUE(reader.isConnected()) << reader.error().toStdString();
    const auto app = reader.application(probe->pid());
    ASSERT_TRUE(app);
    const auto element = reader.find(*app, QStringLiteral("Strengthen this prompt"));
    ASSERT_TRUE(element) << "no element named \"Strengthen this prompt\"";
    const auto extents = reader.extents(*element);
    ASSERT_TRUE(extents);
    EXPECT_TRUE(near(*extents, where.content, 1))
        << extents->x() << "," << extents->y() << " " << extents->width() << "x" << extents->height();

    // Two moves of the fixture's window: the glyph is at its new place within half a second.
    for (const QPoint to : {QPoint(240, 200), QPoint(160, 300)}) {
        const QRect before = *xGeometry(fixtureWindow);
        run(QStringLiteral("xdotool"), {QStringLiteral("windowmove"), QString::number(fixtureWindow),
                                        QString::number(to.x()), QString::number(to.y())});
        ASSERT_TRUE(
            desktop::waitUntil([&] { return xGeometry(fixtureWindow)->topLeft() != before.topLeft(); }, 3s));
        const QPoint delta = xGeometry(fixtureWindow)->topLeft() - before.topLeft();
        const QRect expected = where.content.translated(delta);
        QElapsedTimer timer;
        timer.start();
        const bool followed = desktop::waitUntil(
            [&] {
                const auto now = xGeometry(where.window);
                return now && near(*now, expected, 1);
            },
            2s);
        EXPECT_TRUE(followed);
        EXPECT_LT(timer.elapsed(), 500) << "after a move to " << to.x() << "," << to.y();
        where = settled();
    }

    // A click on the disc opens the card; the fixture keeps the active window and its field the focus.
    const quint64 active = activeWindow();
    ASSERT_EQ(active, fixtureWindow);
    click(*x, where.content.center());
    EXPECT_TRUE(probe->waitForState([](const GlyphProbe::State& s) { return s.state == "card"; }));
    EXPECT_FALSE(nextPress(fixture->process(), 200)) << "the click went to the glyph";
    // The card (the plain offer: nothing scored yet) as the screen shows it: its quieter close mark
    // still stands 3:1 from the card.
    if (const auto card = probe->where()) {
        desktop::waitUntil([&] { return xGeometry(card->window) == card->frame; }, 3s);
        const QImage shot = rootGrab(card->content);
        ASSERT_FALSE(shot.isNull());
        const double scale = card->content.width() / 200.0;
        const QRect close =
            QRectF((200 - 10 - 18) * scale, 10 * scale, 18 * scale, 18 * scale).toAlignedRect();
        EXPECT_GE(inkContrast(shot, close), 3.0) << "the card's close mark on the screen";
    } else {
        ADD_FAILURE() << "no card on screen";
    }
    run(QStringLiteral("xdotool"), {QStringLiteral("windowmove"), QString::number(fixtureWindow),
                                    QStringLiteral("200"), QStringLiteral("260")});
    desktop::waitUntil([] { return false; }, 300ms);
    EXPECT_EQ(activeWindow(), active);
    const auto fixtureApp = reader.application(fixture->pid());
    ASSERT_TRUE(fixtureApp);
    const auto prompt = reader.find(*fixtureApp, QStringLiteral("Prompt"));
    ASSERT_TRUE(prompt);
    EXPECT_TRUE(isFocused(reader, *prompt));
    type(*x, QStringLiteral("abc"));
    EXPECT_TRUE(desktop::waitUntil([&] { return textOf(reader, *prompt) == QLatin1String("abc"); }, 3s))
        << textOf(reader, *prompt).toStdString();
}

TEST_F(GlyphDesktop, CornersPassClicksAndADragElsewhereHidesTheGlyphWithAndWithoutACompositor) {
    start();
    // A plain window away from the fixture, where drags begin: pressing it moves no focus.
    XClickTarget elsewhere(QRect(900, 700, 200, 200), 0x808080);
    ASSERT_TRUE(elsewhere.available());
    ASSERT_TRUE(activate(fixtureWindow));
    for (const bool composited : {false, true}) {
        SCOPED_TRACE(composited ? "xcompmgr -n" : "no compositor");
        std::optional<Compositor> compositor;
        if (composited) {
            compositor.emplace();
            ASSERT_TRUE(compositor->running());
        }
        ASSERT_TRUE(probe->waitForState(
            [&](const GlyphProbe::State& s) {
                return s.compositing == composited && s.mapped && s.alpha == 1;
            },
            5000));
        const GlyphProbe::Where where = settled();
        EXPECT_EQ(where.frame, composited ? where.content.adjusted(-14, -14, 14, 14) : where.content);

        // 2 px inside the window's corner: the press reaches the fixture's band below.
        nextPress(fixture->process(), 0); // forget earlier presses
        const QPoint corner = where.frame.topLeft() + QPoint(2, 2);
        click(*x, corner);
        EXPECT_EQ(nextPress(fixture->process(), 2000), corner);
        EXPECT_EQ(probe->state()->state, QStringLiteral("glyph"));
        // And the corner shows the band, not black.
        const QImage cornerPixels = rootGrab(QRect(where.content.topLeft(), QSize(4, 4)));
        ASSERT_FALSE(cornerPixels.isNull());
        EXPECT_GT(cornerPixels.pixelColor(1, 1).lightness(), 120)
            << qPrintable(cornerPixels.pixelColor(1, 1).name());
        EXPECT_GT(pixelsNear(rootGrab(where.content), primary), 20) << "the mark shows";

        // A drag of 10 px from elsewhere: gone until the release, back within half a second of it.
        const QPoint from(1000, 800);
        x->moveTo(from.x(), from.y());
        x->button(1, true);
        x->sync();
        // A hand moves after it pressed: the press reaches the probe first.
        desktop::waitUntil([] { return false; }, 150ms);
        for (int step = 1; step <= 10; ++step) {
            x->moveTo(from.x() + step, from.y());
            x->sync();
            QThread::msleep(10);
        }
        EXPECT_TRUE(probe->waitForState([](const GlyphProbe::State& s) { return s.alpha == 0; }, 2000));
        EXPECT_EQ(pixelsNear(rootGrab(where.content), primary), 0) << "off screen while dragging";
        EXPECT_EQ(activeWindow(), fixtureWindow);
        QElapsedTimer sinceRelease;
        x->button(1, false);
        x->sync();
        sinceRelease.start();
        EXPECT_TRUE(
            probe->waitForState([](const GlyphProbe::State& s) { return s.alpha == 1 && s.mapped; }, 2000));
        EXPECT_LT(sinceRelease.elapsed(), 500);
        EXPECT_GT(pixelsNear(rootGrab(where.content), primary), 20) << "back on screen";
        EXPECT_EQ(elsewhere.takePresses(100), 1);
    }
}

TEST_F(GlyphDesktop, AFullScreenWindowStaysBelowTheGlyph) {
    start();
    const QRect windowed = *xGeometry(fixtureWindow);
    const auto before = probe->field();
    ASSERT_TRUE(before);
    run(QStringLiteral("wmctrl"), {QStringLiteral("-i"), QStringLiteral("-r"), QString::number(fixtureWindow),
                                   QStringLiteral("-b"), QStringLiteral("add,fullscreen")});
    ASSERT_TRUE(
        desktop::waitUntil([&] { return xGeometry(fixtureWindow)->width() > windowed.width() + 200; }, 5s));
    // The field moved with the window: the glyph follows it.
    std::optional<QRectF> field;
    ASSERT_TRUE(desktop::waitUntil(
        [&] {
            field = probe->field();
            const auto where = probe->where();
            return field && *field != *before && where && near(where->content, dockedGlyph(*field, 1), 1);
        },
        5s));
    const GlyphProbe::Where where = settled();
    // A click into the full-screen window raises it; the glyph stays in sight over it.
    click(*x, field->center().toPoint());
    desktop::waitUntil([] { return false; }, 400ms);
    EXPECT_EQ(activeWindow(), fixtureWindow);
    EXPECT_GT(pixelsNear(rootGrab(where.content), primary), 20) << "the mark in its primary colour";
    // The window manager raising the app's window again (activated anew, the field where it was).
    run(QStringLiteral("wmctrl"),
        {QStringLiteral("-i"), QStringLiteral("-a"), QString::number(fixtureWindow)});
    desktop::waitUntil([] { return false; }, 400ms);
    EXPECT_GT(pixelsNear(rootGrab(where.content), primary), 20) << "still over the raised window";
}

TEST_F(GlyphDesktop, OnAScaledScreenTheGlyphIsThirtyPointsAndOnlyItsDiscTakesClicks) {
    ASSERT_TRUE(mergeResources("Xft.dpi: 144\n"));
    struct Restore {
        ~Restore() { mergeResources("Xft.dpi: 96\n"); }
    } restore;
    start();
    ASSERT_NEAR(fixture->ratio(), 1.5, 0.01) << "the fixture did not scale";
    const auto docked = dockedWithin(*probe, 1.5, 2);
    ASSERT_TRUE(docked) << "the glyph never stood 45 device pixels wide above the field";
    const QRect x11 = docked->x11;
    EXPECT_EQ(x11.size(), QSize(45, 45));

    nextPress(fixture->process(), 0);
    const QPoint corner = x11.topLeft() + QPoint(2, 2);
    click(*x, corner);
    EXPECT_TRUE(nextPress(fixture->process(), 2000)) << "the corner passes the click";
    click(*x, x11.center());
    EXPECT_TRUE(probe->waitForState([](const GlyphProbe::State& s) { return s.state == "card"; }))
        << "the disc takes it";
    EXPECT_FALSE(nextPress(fixture->process(), 200));
}

} // namespace

TEST_F(GlyphDesktop, AScoredSendShowersTheScreenWithoutTakingClicksOrTheActiveWindow) {
    start();
    for (const bool composited : {true, false}) {
        SCOPED_TRACE(composited ? "xcompmgr -n" : "no compositor");
        std::optional<Compositor> compositor;
        if (composited) {
            compositor.emplace();
            ASSERT_TRUE(compositor->running());
        }
        ASSERT_TRUE(probe->waitForState(
            [&](const GlyphProbe::State& s) { return s.compositing == composited && s.mapped; }, 5000));
        const GlyphProbe::Where where = settled();
        x->moveTo(5, 5); // the pointer away from the glyph: no hover opens a card
        x->sync();
        // A measure not yet introduced: the new-lens shower and its intro card.
        const QString measure =
            composited ? QStringLiteral("task_management") : QStringLiteral("quantitative");
        ASSERT_TRUE(probe->ask(QStringLiteral("scored ") + measure + QStringLiteral(" 0 1")));
        std::optional<QString> shower;
        desktop::waitUntil(
            [&] {
                shower = probe->ask(QStringLiteral("shower"));
                return shower && *shower != QLatin1String("none");
            },
            composited ? 2s : 300ms);
        if (!composited) {
            EXPECT_EQ(shower, QStringLiteral("none")) << "without a compositor no overlay is mapped";
        } else {
            ASSERT_TRUE(shower && *shower != QLatin1String("none"));
            const quint64 showerWindow = shower->toULongLong();
            EXPECT_TRUE(desktop::waitUntil(
                [&] { return xGeometry(showerWindow).value_or(QRect()).width() > 0; }, 2s));
            // A click through the falling tiles reaches the fixture below; it keeps the active window.
            nextPress(fixture->process(), 0);
            const QPoint band = where.content.topLeft() - QPoint(200, 0);
            click(*x, band);
            EXPECT_EQ(nextPress(fixture->process(), 2000), band) << "the shower passes clicks";
            EXPECT_EQ(activeWindow(), fixtureWindow);
        }
        // The intro card opens once the moment is over (3.25 s; at once without a compositor), and
        // the shower goes with the moment.
        QElapsedTimer sincePost;
        sincePost.start();
        EXPECT_TRUE(probe->waitForState([](const GlyphProbe::State& s) { return s.state == "card"; }, 6000));
        if (composited) {
            EXPECT_GT(sincePost.elapsed(), 2000);
            EXPECT_EQ(probe->ask(QStringLiteral("shower")), QStringLiteral("none"));
        } else {
            EXPECT_LT(sincePost.elapsed(), 1500);
        }
        EXPECT_EQ(activeWindow(), fixtureWindow);
    }
}

// The score moment over a composited desktop, in windowed and full-screen form: the burst and the
// shower play without taking the active window, the keyboard or a click; the first-reading card
// opens when the moment ends; its parts take clicks while its corner margin passes them; it follows
// the window; the readout card's row speaks as a push button with the stored chord.
TEST_F(GlyphDesktop, TheScoreMomentPlaysOverTheAppAndItsCardsAnswerClicksAndTheScreenReader) {
    ASSERT_NO_FATAL_FAILURE(start());
    Compositor compositor;
    ASSERT_TRUE(compositor.running());
    ASSERT_TRUE(
        probe->waitForState([](const GlyphProbe::State& s) { return s.compositing && s.mapped; }, 5000));
    AtspiReader reader;
    ASSERT_TRUE(reader.isConnected()) << reader.error().toStdString();
    const auto fixtureApp = reader.application(fixture->pid());
    ASSERT_TRUE(fixtureApp);
    const auto prompt = reader.find(*fixtureApp, QStringLiteral("Prompt"));
    ASSERT_TRUE(prompt);
    for (const bool fullScreen : {false, true}) {
        SCOPED_TRACE(fullScreen ? "full screen" : "windowed");
        if (fullScreen) {
            const QRect windowed = *xGeometry(fixtureWindow);
            run(QStringLiteral("wmctrl"),
                {QStringLiteral("-i"), QStringLiteral("-r"), QString::number(fixtureWindow),
                 QStringLiteral("-b"), QStringLiteral("add,fullscreen")});
            ASSERT_TRUE(desktop::waitUntil(
                [&] { return xGeometry(fixtureWindow)->width() > windowed.width() + 200; }, 5s));
        }
        // The composer settled where the window put it (the same twice, 300 ms apart), the glyph on it.
        std::optional<QRectF> lastField;
        ASSERT_TRUE(desktop::waitUntil(
            [&] {
                const auto field = probe->field();
                const auto where = probe->where();
                const bool still = field && lastField && *field == *lastField;
                lastField = field;
                if (!still)
                    desktop::waitUntil([] { return false; }, 300ms);
                return still && where && near(where->content, dockedGlyph(*field, 1), 1) &&
                       probe->state().value_or(GlyphProbe::State{}).state == "glyph";
            },
            8s));
        const GlyphProbe::Where glyph = settled();
        x->moveTo(5, 5);
        x->sync();
        ASSERT_TRUE(fixture->command(QStringLiteral("clear")));

        // Windowed, the first verified prompt is the user's first reading; then a new measure.
        const QString measure =
            fullScreen ? QStringLiteral("breadth_of_approach") : QStringLiteral("quantitative");
        QElapsedTimer sincePost;
        sincePost.start();
        ASSERT_TRUE(probe->ask(QStringLiteral("scored ") + measure + QStringLiteral(" 0 1")));
        std::optional<QString> burst, shower;
        ASSERT_TRUE(desktop::waitUntil(
            [&] {
                burst = probe->ask(QStringLiteral("burst"));
                shower = probe->ask(QStringLiteral("shower"));
                return burst && *burst != "none" && shower && *shower != "none";
            },
            2s))
            << "the burst and the shower never mapped";
        const auto burstFrame = xGeometry(burst->toULongLong());
        const auto glyphNow = probe->where();
        ASSERT_TRUE(glyphNow);
        ASSERT_TRUE(burstFrame);
        EXPECT_EQ(burstFrame->size(), QSize(102, 102));
        EXPECT_LE((burstFrame->center() - glyphNow->content.center()).manhattanLength(), 2)
            << "centred on the glyph: burst " << burstFrame->x() << "," << burstFrame->y() << " glyph "
            << glyphNow->content.x() << "," << glyphNow->content.y();

        // Typing and a click go to the app through both overlays; it stays the active window.
        type(*x, QStringLiteral("abc"));
        EXPECT_TRUE(
            desktop::waitUntil([&] { return textOf(reader, *prompt).endsWith(QLatin1String("abc")); }, 3s))
            << textOf(reader, *prompt).toStdString();
        nextPress(fixture->process(), 0);
        const QPoint band = glyph.content.topLeft() - QPoint(200, 0);
        click(*x, band);
        EXPECT_EQ(nextPress(fixture->process(), 2000), band) << "the shower passes clicks";
        EXPECT_EQ(activeWindow(), fixtureWindow);

        // The card opens as the moment ends, the overlays gone.
        ASSERT_TRUE(probe->waitForState([](const GlyphProbe::State& s) { return s.state == "card"; }, 6000));
        EXPECT_GT(sincePost.elapsed(), 3000);
        EXPECT_EQ(probe->ask(QStringLiteral("card")),
                  fullScreen ? QStringLiteral("intro") : QStringLiteral("first"));
        EXPECT_EQ(probe->ask(QStringLiteral("burst")), QStringLiteral("none"));
        const auto card = probe->where();
        ASSERT_TRUE(card);
        EXPECT_TRUE(desktop::waitUntil([&] { return xGeometry(card->window) == card->frame; }, 3s));

        if (!fullScreen) {
            // The card follows its window, twice, its bottom-right corner at the glyph's (the pointer
            // stays off it: leaving a card closes it).
            for (const QPoint to : {QPoint(220, 480), QPoint(140, 560)}) {
                const QRect before = *xGeometry(fixtureWindow);
                const QRectF fieldBefore = probe->field().value_or(QRectF());
                run(QStringLiteral("xdotool"), {QStringLiteral("windowmove"), QString::number(fixtureWindow),
                                                QString::number(to.x()), QString::number(to.y())});
                ASSERT_TRUE(desktop::waitUntil(
                    [&] { return xGeometry(fixtureWindow)->topLeft() != before.topLeft(); }, 3s));
                const QPointF delta = xGeometry(fixtureWindow)->topLeft() - before.topLeft();
                QString seen;
                EXPECT_TRUE(desktop::waitUntil(
                    [&] {
                        const auto field = probe->field();
                        const auto now = probe->where();
                        // The composer followed is where the window took it.
                        if (!field || !now ||
                            (field->topLeft() - (fieldBefore.topLeft() + delta)).manhattanLength() > 2)
                            return false;
                        const QRect glyphThere = dockedGlyph(*field, 1);
                        seen = QStringLiteral("card %1,%2 %3x%4 glyph %5,%6 %7")
                                   .arg(now->content.x())
                                   .arg(now->content.y())
                                   .arg(now->content.width())
                                   .arg(now->content.height())
                                   .arg(glyphThere.x())
                                   .arg(glyphThere.y())
                                   .arg(probe->ask(QStringLiteral("card")).value_or("?"));
                        return std::abs(now->content.right() - glyphThere.right()) <= 1 &&
                               std::abs(now->content.bottom() - glyphThere.bottom()) <= 1 &&
                               xGeometry(now->window) == now->frame;
                    },
                    3s))
                    << "the card did not follow the window to " << to.x() << "," << to.y() << ": "
                    << seen.toStdString();
            }
        }

        const auto placed = probe->where();
        ASSERT_TRUE(placed);
        // Beside the glyph's row (over the app's window): the window's shadow margin and the card's
        // rounded corner pass a click; the card's body takes one.
        nextPress(fixture->process(), 0);
        const QPoint margin(placed->content.left() - 6, placed->content.bottom() - 10);
        click(*x, margin);
        const auto rectText = [](const QRect& r) {
            return QStringLiteral("%1,%2 %3x%4")
                .arg(r.x())
                .arg(r.y())
                .arg(r.width())
                .arg(r.height())
                .toStdString();
        };
        EXPECT_EQ(nextPress(fixture->process(), 2000), margin)
            << "the margin passes the click; fixture " << rectText(xGeometry(fixtureWindow).value_or(QRect()))
            << " card window " << rectText(placed->frame) << " content " << rectText(placed->content);
        const QPoint corner = placed->content.bottomLeft() + QPoint(2, -2);
        click(*x, corner);
        EXPECT_EQ(nextPress(fixture->process(), 2000), corner) << "the rounded corner passes the click";
        click(*x, placed->content.center());
        EXPECT_FALSE(nextPress(fixture->process(), 300)) << "the body takes it";
        EXPECT_EQ(probe->ask(QStringLiteral("state")).value_or("").section(' ', 0, 0), "card");

        // Close: the glyph again, the app still active with its prompt focused.
        const auto close = probe->ask(QStringLiteral("part Close"));
        ASSERT_TRUE(close && *close != "none")
            << probe->ask(QStringLiteral("state")).value_or("?").toStdString();
        const QStringList c = close->split(' ');
        click(*x, QRect(c[0].toInt(), c[1].toInt(), c[2].toInt(), c[3].toInt()).center());
        EXPECT_TRUE(probe->waitForState([](const GlyphProbe::State& s) { return s.state == "glyph"; }, 2000));
        EXPECT_EQ(activeWindow(), fixtureWindow);
        type(*x, QStringLiteral("d"));
        EXPECT_TRUE(
            desktop::waitUntil([&] { return textOf(reader, *prompt).endsWith(QLatin1String("abcd")); }, 3s))
            << "the prompt kept the keyboard: " << textOf(reader, *prompt).toStdString();
        EXPECT_TRUE(isFocused(reader, *prompt));
    }

    // The readout card, opened from the glyph: its row speaks as a push button with the stored chord,
    // "See more ›" reaches the popover's way in.
    const GlyphProbe::Where glyph = settled();
    click(*x, glyph.content.center());
    ASSERT_TRUE(probe->waitForState([](const GlyphProbe::State& s) { return s.state == "card"; }, 2000));
    EXPECT_EQ(probe->ask(QStringLiteral("card")), QStringLiteral("readout"));
    const auto app = reader.application(probe->pid());
    ASSERT_TRUE(app);
    const auto row = reader.find(*app, QStringLiteral("Strengthen, Ctrl+Shift+M"));
    ASSERT_TRUE(row) << "no element \"Strengthen, Ctrl+Shift+M\"";
    EXPECT_EQ(reader.roleName(*row), QStringLiteral("push button"));
    const auto link = probe->ask(QStringLiteral("part See more \u203A"));
    ASSERT_TRUE(link && *link != "none");
    const QStringList l = link->split(' ');
    click(*x, QRect(l[0].toInt(), l[1].toInt(), l[2].toInt(), l[3].toInt()).center());
    EXPECT_TRUE(probe->await(QStringLiteral("wall"), 2000)) << "\"See more ›\" never reached the wall";
    EXPECT_EQ(activeWindow(), fixtureWindow);
}
