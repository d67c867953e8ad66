// The status item under an XEmbed tray (trayer) on the test desktop, clicked and keyed through XTest
// as a user would: the grabs, the press that closes the popover and where keys go are the window
// system's.
#include "TrayDesktopSupport.h"

#include "DesktopSupport.h"
#include "Platform/input/testing/XTestDriver.h"

#include <QElapsedTimer>
#include <cstdlib>
#include <gtest/gtest.h>

using namespace traytest;

namespace {

constexpr uint8_t keyM = 58, keyE = 26, keyEscape = 9, keyA = 38, keyB = 56, keyC = 54, keyZ = 52;

// Clicks further apart than a double click, which a tray item does not take for a click.
void click(XTestDriver& x, QPoint at, int button = 1) {
    static QElapsedTimer last;
    if (last.isValid() && last.elapsed() < 450)
        QThread::msleep(450 - last.elapsed());
    last.start();
    x.moveTo(at.x(), at.y());
    x.button(button, true);
    x.button(button, false);
    x.sync();
}

void tap(XTestDriver& x, uint8_t key) {
    x.key(key, true);
    x.key(key, false);
    x.sync();
}

// Whether the screen shows the item's glyph (dark on trayer's light panel): it is mapped and painted.
// The glyph's strongest pixel against the panel's colour round `centre`, above and left of the dot:
// the mark is a thin network, so its exact middle may be bare.
QColor strongestGlyphPixel(const QImage& picture, QPoint centre, const QColor& background) {
    QColor glyph = background;
    for (int y = centre.y() - 6; y <= centre.y() + 3; ++y)
        for (int x = centre.x() - 6; x <= centre.x() + 3; ++x) {
            const QColor here(picture.pixel(x, y));
            if (std::abs(here.lightness() - background.lightness()) >
                std::abs(glyph.lightness() - background.lightness()))
                glyph = here;
        }
    return glyph;
}

bool glyphShows(const QRect& icon) {
    XTraySelection screen;
    const QImage picture = screen.grabRoot(icon);
    if (picture.isNull())
        return false;
    // The image's rim of 2 px is bare: the panel shows there.
    const QColor panel(picture.pixel(0, icon.height() / 2));
    return strongestGlyphPixel(picture, QPoint(icon.width() / 2, icon.height() / 2), panel).lightness() < 128;
}

// The item's place once trayer (120 x 24 at the top right) has docked it; before that Qt may report
// a place of its own.
std::optional<QRect> dockedIcon(Probe& probe, const QRect& available) {
    const QRect panel(available.right() - 119, available.top(), 120, 24);
    std::optional<QRect> icon;
    waitUntil(
        [&] {
            probe.send("where");
            icon = probe.awaitRect(QStringLiteral("where"), 200);
            return icon && panel.contains(*icon);
        },
        5000);
    return icon && panel.contains(*icon) ? icon : std::nullopt;
}

class TrayDesktopTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (const auto missing = missingTestDesktop())
            GTEST_SKIP() << missing->toStdString();
        REQUIRE_PROGRAMS(QStringLiteral("trayer"));
        qputenv("DISPLAY", testDisplay().toLocal8Bit());
        x = std::make_unique<XTestDriver>();
        ASSERT_TRUE(x->available());
    }
    void TearDown() override {
        if (x)
            x->releaseAll();
    }
    std::unique_ptr<XTestDriver> x;
};

} // namespace

TEST_F(TrayDesktopTest, TheChordOpensAtTheCornerUntilTrayerDocksTheItemWhoseClicksThenOpenAndClose) {
    Probe probe;
    ASSERT_TRUE(probe.started());
    const auto available = probe.awaitRect(QStringLiteral("ready"));
    ASSERT_TRUE(available) << "the probe never came up";
    EXPECT_TRUE(probe.state().contains(QStringLiteral("button=0"))) << "no tray yet: no button";

    // No tray: the chord opens the popover 24 px in from the top-right corner.
    x->chord({XTestDriver::ControlL, XTestDriver::AltL}, keyM);
    const auto corner = probe.awaitRect(QStringLiteral("shown"));
    ASSERT_TRUE(corner);
    EXPECT_EQ(corner->size(), QSize(360, 600));
    EXPECT_EQ(corner->right(), available->right()) << "centred on the corner point, kept on the screen";
    EXPECT_EQ(corner->top(), available->top() + 24 + 4);
    ASSERT_TRUE(probe.await(QStringLiteral("grabs held")));
    XTraySelection screen;
    saveScreen(screen, QRect(available->right() - 420, 0, 420, 660), "popover-at-corner");
    tap(*x, keyEscape);
    ASSERT_TRUE(probe.await(QStringLiteral("closed")));
    const QString log = probe.log();
    EXPECT_TRUE(log.contains(QStringLiteral("hotkey registered (keyCode=46 mods=2304)")));
    EXPECT_TRUE(log.contains(QStringLiteral("showSummoned: enter (summon_hotkey)")));
    EXPECT_TRUE(log.contains(QStringLiteral("showSummoned: NO button")));
    probe.drain();

    // trayer docks it.
    Trayer trayer;
    ASSERT_TRUE(trayer.running());
    const std::optional<QRect> icon = dockedIcon(probe, *available);
    ASSERT_TRUE(icon) << "trayer never docked the item";
    ASSERT_TRUE(waitUntil([&] { return glyphShows(*icon); }, 3000)) << "the docked item never showed";
    EXPECT_TRUE(probe.state().contains(QStringLiteral("button=1")));

    // Open, a click on the item closes only, reopen, a click on the desktop closes, open, Esc.
    const QPoint onIcon = icon->center();
    click(*x, onIcon);
    const auto below = probe.awaitRect(QStringLiteral("shown"));
    ASSERT_TRUE(below);
    EXPECT_EQ(below->top(), icon->bottom() + 1 + 4) << "4 px below the item";
    EXPECT_EQ(below->right(), available->right()) << "centred on the item, kept on the screen";
    ASSERT_TRUE(probe.await(QStringLiteral("grabs held")));
    saveScreen(trayer.selection(), QRect(available->right() - 420, 0, 420, 660), "popover-under-trayer");
    saveScreen(trayer.selection(), QRect(available->right() - 420, 0, 420, 660), "desktop-under-trayer",
               "popover");
    click(*x, onIcon);
    ASSERT_TRUE(probe.await(QStringLiteral("closed")));
    click(*x, onIcon);
    ASSERT_TRUE(probe.awaitRect(QStringLiteral("shown")));
    ASSERT_TRUE(probe.await(QStringLiteral("grabs held")));
    click(*x, QPoint(300, 700));
    ASSERT_TRUE(probe.await(QStringLiteral("closed")));
    click(*x, onIcon);
    ASSERT_TRUE(probe.awaitRect(QStringLiteral("shown")));
    ASSERT_TRUE(probe.await(QStringLiteral("grabs held")));
    tap(*x, keyEscape);
    ASSERT_TRUE(probe.await(QStringLiteral("closed")));
    const QStringList lines = probe.drain(200);
    EXPECT_EQ(lines.filter(QStringLiteral("event popover_opened menu_bar")).size(), 3)
        << lines.join('\n').toStdString();
    EXPECT_EQ(lines.filter(QStringLiteral("closed")).size(), 3);
    EXPECT_TRUE(lines.filter(QStringLiteral("menu shown")).isEmpty());

    // A right click opens the application menu; Esc closes it.
    click(*x, onIcon, 3);
    ASSERT_TRUE(probe.await(QStringLiteral("menu shown")));
    QThread::msleep(250); // told before it maps and takes the keyboard
    tap(*x, keyEscape);
    ASSERT_TRUE(probe.await(QStringLiteral("menu closed")));

    // Ctrl+E in the open popover: it closes and the expanded wall opens.
    click(*x, onIcon);
    ASSERT_TRUE(probe.awaitRect(QStringLiteral("shown")));
    ASSERT_TRUE(probe.await(QStringLiteral("grabs held")));
    x->chord({XTestDriver::ControlL}, keyE);
    ASSERT_TRUE(probe.await(QStringLiteral("closed")));
    EXPECT_TRUE(probe.await(QStringLiteral("expand")));

    // The tray leaves: the item stays, and the chord still opens the popover.
    trayer.stop();
    x->chord({XTestDriver::ControlL, XTestDriver::AltL}, keyM);
    EXPECT_TRUE(probe.awaitRect(QStringLiteral("shown")));
    tap(*x, keyEscape);
    EXPECT_TRUE(probe.await(QStringLiteral("closed")));
}

TEST_F(TrayDesktopTest, TheHeldChordOverAFocusedAppOpensThePopoverWhichThenTakesTheKeys) {
    desktop::ChatFixture fixture;
    ASSERT_TRUE(fixture.started());
    ASSERT_TRUE(fixture.command(QStringLiteral("focus prompt")));
    Probe probe;
    ASSERT_TRUE(probe.started());
    ASSERT_TRUE(probe.awaitRect(QStringLiteral("ready")));

    // Held 200 ms: the hot-key grab holds the keyboard until M comes up, so the popover's own grabs
    // succeed only on a retry.
    x->key(XTestDriver::ControlL, true);
    x->key(XTestDriver::AltL, true);
    x->key(keyM, true);
    x->sync();
    QThread::msleep(200);
    x->key(keyM, false);
    x->key(XTestDriver::AltL, false);
    x->key(XTestDriver::ControlL, false);
    x->sync();
    ASSERT_TRUE(probe.awaitRect(QStringLiteral("shown")));
    ASSERT_TRUE(probe.await(QStringLiteral("grabs held")));
    for (const uint8_t key : {keyA, keyB, keyC})
        tap(*x, key);
    EXPECT_EQ(probe.await(QStringLiteral("key ")), QStringLiteral("a"));
    EXPECT_EQ(probe.await(QStringLiteral("key ")), QStringLiteral("b"));
    EXPECT_EQ(probe.await(QStringLiteral("key ")), QStringLiteral("c"));
    tap(*x, keyEscape);
    ASSERT_TRUE(probe.await(QStringLiteral("closed")));
    // Closed, typing reaches the app again: only what came after.
    tap(*x, keyZ);
    EXPECT_TRUE(desktop::waitUntil(
        [&] {
            return fixture.ask(QStringLiteral("text"), QStringLiteral("text")) == QStringLiteral("text z");
        },
        std::chrono::seconds(3)))
        << fixture.ask(QStringLiteral("text"), QStringLiteral("text")).toStdString();

    // An outside click closes it too (the popover holds the pointer: the press goes nowhere else).
    x->chord({XTestDriver::ControlL, XTestDriver::AltL}, keyM);
    ASSERT_TRUE(probe.awaitRect(QStringLiteral("shown")));
    ASSERT_TRUE(probe.await(QStringLiteral("grabs held")));
    click(*x, QPoint(200, 600));
    ASSERT_TRUE(probe.await(QStringLiteral("closed")));

    // Each chord reaches its own handler only.
    probe.drain();
    x->chord({XTestDriver::ControlL, XTestDriver::ShiftL}, keyM);
    ASSERT_TRUE(probe.await(QStringLiteral("mentor")));
    EXPECT_TRUE(probe.drain(200).filter(QStringLiteral("event popover_opened")).isEmpty());
    x->chord({XTestDriver::ControlL, XTestDriver::AltL}, keyM);
    ASSERT_TRUE(probe.awaitRect(QStringLiteral("shown")));
    tap(*x, keyEscape);
    ASSERT_TRUE(probe.await(QStringLiteral("closed")));
    const QStringList lines = probe.drain(200);
    EXPECT_TRUE(lines.filter(QStringLiteral("mentor")).isEmpty()) << lines.join('\n').toStdString();
    EXPECT_EQ(lines.filter(QStringLiteral("event popover_opened summon_hotkey")).size(), 1);
}

TEST_F(TrayDesktopTest, TheGlyphIsDrawnInTheColourOfThePanelItStandsOn) {
    Probe probe;
    ASSERT_TRUE(probe.started());
    const auto available = probe.awaitRect(QStringLiteral("ready"));
    ASSERT_TRUE(available);
    // The glyph and the panel beside it, on the screen.
    const auto sample = [&](const QRect& icon) {
        XTraySelection screen;
        const QImage picture = screen.grabRoot(icon.adjusted(-2, 0, 0, 0));
        if (picture.isNull())
            return std::make_pair(QColor(), QColor());
        const QColor background(picture.pixel(0, icon.height() / 2));
        return std::make_pair(
            strongestGlyphPixel(picture, QPoint(2 + icon.width() / 2, icon.height() / 2), background),
            background);
    };
    struct Panel {
        const char* name;
        QString tint;
        QString label;
        bool lightGlyph;
    };
    for (const Panel& panel : {Panel{"dark panel", "0x202020", "#d9ffffff", true},
                               Panel{"light panel", "0xf0f0f0", "#d9000000", false}}) {
        SCOPED_TRACE(panel.name);
        Trayer trayer({"--transparent", "true", "--tint", panel.tint, "--alpha", "0"});
        ASSERT_TRUE(trayer.running());
        const std::optional<QRect> icon = dockedIcon(probe, *available);
        ASSERT_TRUE(icon) << "trayer never docked the item";
        QThread::msleep(300); // docked (again) and painted
        probe.send("refresh");
        ASSERT_TRUE(probe.await(QStringLiteral("refreshed")));
        EXPECT_TRUE(probe.state().contains(QStringLiteral("label=") + panel.label));
        QThread::msleep(150); // the tray repaints the item
        const auto [glyph, background] = sample(*icon);
        EXPECT_EQ(glyph.lightness() > 128, panel.lightGlyph) << glyph.name().toStdString();
        EXPECT_EQ(background.lightness() > 128, !panel.lightGlyph) << background.name().toStdString();
        saveScreen(trayer.selection(), QRect(icon->x() - 40, 0, 80, 26),
                   QStringLiteral("item-on-") + QString::fromLatin1(panel.name).replace(' ', '-'));

        if (!panel.lightGlyph) {
            // The tray names its own foreground colour: that wins over the panel's pixels.
            ASSERT_TRUE(trayer.selection().setTrayColors(QColor(220, 30, 30)));
            probe.send("refresh");
            ASSERT_TRUE(probe.await(QStringLiteral("refreshed")));
            EXPECT_TRUE(probe.state().contains(QStringLiteral("label=#ffdc1e1e")));
            QThread::msleep(150);
            const QColor red = sample(*icon).first;
            EXPECT_GT(red.red(), 180);
            EXPECT_LT(red.green(), 80);
        }
        trayer.stop();
    }
}
