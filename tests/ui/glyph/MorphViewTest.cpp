// The burst over the glyph: the morph drawn at the moment's telling instants (by pixel, seeded), what
// a frame writes and repaints, the sparks' and the swell's own clocks, and the overlay window that
// plays it, or, without a compositor, shows nothing and ends on the next turn.
#include "support/UiTestSupport.h"

#include "ui/design/QuorrinBrand.h"
#include "ui/glyph/GlyphBurstOverlay.h"
#include "ui/glyph/GlyphMarkData.h"
#include "ui/glyph/GlyphMorph.h"
#include "ui/glyph/GlyphPanel.h"
#include "ui/glyph/MorphMotion.h"
#include "ui/glyph/MorphView.h"
#include "ui/glyph/OverlayFrameClock.h"

#include "Platform/accessibility/ScreenGeometry.h"
#include "Platform/windowing/testing/FakeWindowing.h"

#include <QCoreApplication>
#include <QDir>
#include <QTest>

#include <cmath>

namespace {

const QStringList measureKeys{"information_management", "task_management", "breadth_of_approach",
                              "quantitative"};
const double instants[] = {0, 300, 620, 1200, 1500, 2400, 3250};

// A view as the overlay starts one, at `scale` times the glyph's size.
std::unique_ptr<MorphView> started(const QString& measure, bool reduced, QRandomGenerator& random,
                                   std::optional<double> strength = 0.8, double scale = 1) {
    const double markPt = 17 * scale;
    auto view = std::make_unique<MorphView>(markPt, reduced ? 1.0 : 1.5, QuorrinBrand::measureColor(measure),
                                            reduced, GlyphMorph::burstPlan(strength, 17), measure, &random);
    view->resize(int(102 * scale), int(102 * scale));
    view->render(0.0);
    if (!reduced)
        view->startSparks(GlyphMorph::timeline().forwardEnd / 1000);
    view->startBloom(GlyphMorph::timeline().total() / 1000);
    return view;
}

// A mark-unit point in the view, with the mark's current swell.
QPoint at(const MorphView& view, QPointF unit) {
    const double k = view.markPt() / 100 * view.markScale();
    return QPoint(int(std::lround(view.width() / 2.0 + (unit.x() - 50) * k)),
                  int(std::lround(view.height() / 2.0 + (unit.y() - 50) * k)));
}

class MorphViewTest : public UiTest {};

TEST_F(MorphViewTest, EachInstantShowsTheNetworkTheArcAndTheIconItsFrameNames) {
    const GlyphMarkData::Node& hub = GlyphMarkData::nodes()[9];
    const QColor primary = QuorrinBrand::primary().light;
    for (const QString& measure : measureKeys) {
        const QColor lens = QuorrinBrand::measureColor(measure).light;
        QRandomGenerator random(7);
        auto view = started(measure, false, random, 0.8, 4);
        for (const double t : instants) {
            SCOPED_TRACE((measure + " at " + QString::number(t)).toStdString());
            view->render(t);
            const GlyphMorph::Frame f = GlyphMorph::frame(t, view->strokeCount(), false);
            const QImage image = grabImage(view.get());
            // The hub node: the network's colour while drawn, the disc's once retracted.
            const QColor hubPixel =
                pixel(image, at(*view, {hub.x, hub.y}).x(), at(*view, {hub.x, hub.y}).y());
            if (f.brainDraw >= 1 && f.brainOpacity >= 1)
                EXPECT_COLOR_NEAR(hubPixel, f.brainLensColor ? lens : primary);
            else if (f.brainDraw <= 0 || f.brainOpacity <= 0)
                EXPECT_FALSE(near(hubPixel, primary, 40));
            // The arc in the middle of its run, tail to head clockwise from 3 o'clock.
            if (f.swoop && f.swoop->second - f.swoop->first > 0.05) {
                const double mid =
                    (std::clamp(f.swoop->first, 0.0, 1.0) + std::clamp(f.swoop->second, 0.0, 1.0)) / 2;
                const QPoint p =
                    at(*view, {50 + 34 * std::cos(mid * 2 * M_PI), 50 + 34 * std::sin(mid * 2 * M_PI)});
                EXPECT_COLOR_NEAR(pixel(image, p.x(), p.y()), f.swoopIsLens ? lens : primary);
            }
            // The icon: lens-coloured ink well inside the ring when wholly drawn, none when erased.
            const double most = f.icon.empty() ? 0 : *std::max_element(f.icon.begin(), f.icon.end());
            const double least = f.icon.empty() ? 0 : *std::min_element(f.icon.begin(), f.icon.end());
            const double radius = 28 * view->markPt() / 100 * view->markScale();
            QImage inner = image.copy();
            for (int y = 0; y < inner.height(); ++y)
                for (int x = 0; x < inner.width(); ++x)
                    if (std::hypot(x - view->width() / 2.0, y - view->height() / 2.0) > radius)
                        inner.setPixelColor(x, y, Qt::transparent);
            if (f.iconOpacity >= 1 && least >= 1)
                EXPECT_GT(countPixelsNear(inner, lens, 20), 40);
            else if (f.iconOpacity <= 0 || most <= 0)
                EXPECT_LT(countPixelsNear(inner, lens, 20), 5);
        }
    }
}

TEST_F(MorphViewTest, AFrameWritesOnlyWhatChangedAndRepaintsOnlyThere) {
    QRandomGenerator random(3);
    auto view = started("quantitative", false, random);
    const int first = view->writes();
    EXPECT_GT(first, 66) << "the first frame writes every link and node";
    view->render(0.0);
    EXPECT_EQ(view->writes(), first) << "nothing changed";
    EXPECT_TRUE(view->lastUpdate().isEmpty());

    // The hold: the mark stands still while the sparks fly; only the sparks' rectangles repaint.
    view->render(1500);
    const int before = view->writes();
    view->render(1516);
    EXPECT_GT(view->writes(), before);
    const QRegion dirty = view->lastUpdate();
    EXPECT_FALSE(dirty.isEmpty());
    EXPECT_FALSE(dirty.contains(QPoint(51, 51))) << "the mark itself is not repainted";
    QRegion sparks;
    for (const MorphMotion::SparkPose& pose : view->sparkPoses())
        if (pose.opacity > 0)
            sparks += QRect(at(*view, pose.position) - QPoint(12, 12), QSize(24, 24));
    EXPECT_TRUE((dirty - sparks).isEmpty());
}

TEST_F(MorphViewTest, SparksFlyBetweenOneThirtyFiveAndThreeFifteenAndTheMarkSwellsAndSettles) {
    const struct {
        std::optional<double> strength;
        int sparks;
    } counts[] = {{std::nullopt, 7}, {0.0, 0}, {1.0, 14}};
    for (const auto& k : counts) {
        QRandomGenerator random(11);
        EXPECT_EQ(started("task_management", false, random, k.strength)->sparkPlans().size(),
                  std::size_t(k.sparks));
    }
    for (quint32 seed = 1; seed <= 20; ++seed) {
        QRandomGenerator random(seed);
        auto view = started("breadth_of_approach", false, random, 1.0);
        for (const MorphMotion::SparkPlan& spark : view->sparkPlans()) {
            EXPECT_GE(1.2 + spark.delay, 1.35);
            EXPECT_LE(1.2 + spark.delay, 1.95);
            EXPECT_LE(1.2 + spark.delay + spark.dur, 3.15);
        }
        const auto visible = [&](double t) {
            view->render(t);
            return std::count_if(view->sparkPoses().begin(), view->sparkPoses().end(),
                                 [](const MorphMotion::SparkPose& p) { return p.opacity > 0; });
        };
        EXPECT_EQ(visible(1340), 0);
        EXPECT_GT(visible(2100), 0);
        EXPECT_EQ(visible(3160), 0);
    }
    // The swell: 1.5 from 0.39 s to 2.86 s, 1 at both ends.
    QRandomGenerator random(5);
    auto view = started("information_management", false, random);
    const struct { double t, scale; } swell[] = {{0, 1}, {390, 1.5}, {1500, 1.5}, {2860, 1.5}, {3250, 1}};
    for (const auto& s : swell) {
        view->render(s.t);
        EXPECT_NEAR(view->markScale(), s.scale, 1e-6) << s.t;
    }
    EXPECT_NEAR(MorphMotion::bloomScale(1.5, 3.25, 0.195),
                1 + 0.5 * MorphMotion::bezier(0.5, 0.2, 0.9, 0.3, 1.0), 1e-9);
}

TEST_F(MorphViewTest, ReducedMotionHasNoSparksOrSwellAndAnIconlessMeasureCrossFades) {
    QRandomGenerator random(2);
    auto reduced = started("quantitative", true, random, 1.0);
    EXPECT_TRUE(reduced->sparkPlans().empty());
    for (const double t : instants) {
        reduced->render(t);
        EXPECT_EQ(reduced->markScale(), 1);
    }
    auto iconless = started("curiosity", false, random);
    EXPECT_EQ(iconless->strokeCount(), 0);
    EXPECT_FALSE(iconless->sparkPlans().empty());
    for (const double t : instants) {
        iconless->render(t);
        EXPECT_FALSE(iconless->lastSwoop()) << t;
    }
}

class GlyphBurstOverlayTest : public UiTest {
public:
    ScoreMomentOverlays::Burst burst(bool reduced = false) {
        ScoreMomentOverlays::Burst b;
        b.markCenter = QPointF(700, 300);
        b.color = QuorrinBrand::teal();
        b.dimension = "task_management";
        b.strength = 0.6;
        b.reduced = reduced;
        return b;
    }
    std::shared_ptr<FixedScreenGeometry> screens = std::make_shared<FixedScreenGeometry>(
        std::vector<ScreenInfo>{{QRectF(0, 0, 1440, 900), QRectF(0, 0, 1440, 875), 1}});
    std::shared_ptr<FakeWindowing> windowing = std::make_shared<FakeWindowing>();
    double now = 0;
};

TEST_F(GlyphBurstOverlayTest, WithoutACompositorNoWindowShowsAndTheMomentEndsOnTheNextTurn) {
    GlyphBurstOverlay overlay(screens, windowing);
    int first = 0, second = 0;
    overlay.stop(); // idle: nothing to end
    overlay.lightUp(burst(), [&] { ++first; });
    EXPECT_FALSE(overlay.panel());
    EXPECT_EQ(first, 0) << "not before the event loop turns";
    overlay.lightUp(burst(), [&] { ++second; });
    QCoreApplication::processEvents();
    EXPECT_EQ(first, 0) << "a replaced moment never completes";
    EXPECT_EQ(second, 1);
    windowing->isAvailable = false; // Wayland: the same
    overlay.lightUp(burst(), [&] { ++first; });
    overlay.stop();
    QCoreApplication::processEvents();
    EXPECT_EQ(first, 0);
}

TEST_F(GlyphBurstOverlayTest, AClickThroughWindowOnTheGlyphPlaysTheMomentsFullLength) {
    windowing->compositor = true;
    for (const bool reduced : {false, true}) {
        SCOPED_TRACE(reduced ? "reduced" : "full motion");
        GlyphBurstOverlay overlay(screens, windowing);
        overlay.setMediaTimeForTesting([this] { return now; });
        now = 1000;
        int done = 0;
        bool idleInDone = false;
        overlay.lightUp(burst(reduced), [&] {
            ++done;
            idleInDone = !overlay.isRunning() && !overlay.panel();
        });
        ASSERT_TRUE(overlay.panel());
        GlyphPanel* panel = overlay.panel();
        EXPECT_EQ(panel->level(), GlyphPanel::Level::overlay);
        EXPECT_TRUE(panel->windowFlags().testFlag(Qt::WindowTransparentForInput));
        EXPECT_EQ(panel->frame(), QRectF(649, 249, 102, 102));
        EXPECT_EQ(windowing->inputShapes[panel->winId()], QRegion()) << "clicks pass everywhere";
        EXPECT_EQ(overlay.view()->bloom(), reduced ? 1.0 : 1.5);
        EXPECT_EQ(overlay.view()->sparkPlans().empty(), reduced);
        for (now = 1000; now < 1000 + 3249; now += 16) {
            overlay.tick();
            ASSERT_EQ(done, 0);
        }
        now = 1000 + 3250;
        overlay.tick();
        EXPECT_EQ(done, 1);
        EXPECT_TRUE(idleInDone);
        overlay.tick();
        EXPECT_EQ(done, 1) << "once";
    }

    // A new moment mid-way closes the old window and never calls its `done`.
    GlyphBurstOverlay overlay(screens, windowing);
    overlay.setMediaTimeForTesting([this] { return now; });
    int old = 0, fresh = 0;
    now = 0;
    overlay.lightUp(burst(), [&] { ++old; });
    QPointer<GlyphPanel> oldPanel = overlay.panel();
    now = 1200;
    overlay.tick();
    overlay.lightUp(burst(), [&] { ++fresh; });
    EXPECT_FALSE(oldPanel);
    now = 1200 + 3250;
    overlay.tick();
    EXPECT_EQ(old, 0);
    EXPECT_EQ(fresh, 1);
}

// One clock for the burst and the shower: it runs while someone listens, and a listener leaving
// (or making another leave) inside a tick is safe.
TEST(OverlayFrameClockTest, RunsWhileListenedToAndListenersMayLeaveInsideATick) {
    OverlayFrameClock clock;
    EXPECT_FALSE(clock.isRunning());
    int first = 0, second = 0;
    OverlayFrameClock::Token secondToken = 0;
    const OverlayFrameClock::Token firstToken = clock.subscribe([&] {
        if (++first == 1)
            clock.unsubscribe(secondToken);
    });
    secondToken = clock.subscribe([&] { ++second; });
    EXPECT_TRUE(clock.isRunning());
    QTRY_VERIFY_WITH_TIMEOUT(first >= 2, 5000);
    EXPECT_EQ(second, 0) << "left in the first tick, before its turn";
    clock.unsubscribe(firstToken);
    EXPECT_FALSE(clock.isRunning());
    clock.unsubscribe(firstToken); // gone already: nothing
}

TEST_F(MorphViewTest, Gallery) {
    for (const QString& measure : measureKeys) {
        for (const double t : instants) {
            QRandomGenerator random(9);
            auto view = started(measure, false, random, 0.8, 4);
            view->render(t);
            view->show();
            settle();
            saveGallery(view.get(), "glyph", QStringLiteral("morph-%1-%2ms").arg(measure).arg(int(t)));
        }
    }
}

} // namespace
