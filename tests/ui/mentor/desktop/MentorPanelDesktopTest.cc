// The mentor's panel over the chat fixture on the test desktop, as a user meets it: the chord pressed
// through XTest, clicks and keys through XTest, the fixture's focus read over AT-SPI and the window
// manager's active window, pictures of the screen from the X server itself.
#include "DesktopSupport.h"
#include "MentorProbe.h"

#include "Platform/input/testing/XTestDriver.h"
#include "Platform/windowing/testing/XClickTarget.h"
#include "Platform/workspace/X11Workspace.h"
#include "mentor/MentorPanelPlacement.h"
#include "support/AtspiReader.h"
#include "ui/design/QuorrinBrand.h"

#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusMessage>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QThread>
#include <gtest/gtest.h>

#include <algorithm>

using namespace desktop;
using namespace mentordesktop;
using namespace std::chrono_literals;

namespace {

constexpr uint8_t escapeKey = 9, endKey = 115, wKey = 25;

QString rewriteFor(const QString& measure) {
    return QStringLiteral("Rewrite through ") + measure +
           QStringLiteral(": list the three launch steps for the team");
}

constexpr quint64 activeBit = 1ull << unsigned(AtspiState::active),
                  focusedBit = 1ull << unsigned(AtspiState::focused);

class MentorPanelDesktopTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (auto missing = missingComponent())
            GTEST_SKIP() << "the test desktop is incomplete: " << missing->toStdString();
        REQUIRE_PROGRAMS(QStringLiteral("xdotool"), QStringLiteral("wmctrl"), QStringLiteral("import"),
                         QStringLiteral("xcompmgr"));
        ASSERT_TRUE(enterTestDisplay()) << "no X display: run the tests through tests/run-in-session.sh";
        workspace = std::make_shared<X11Workspace>();
        x = std::make_unique<XTestDriver>();
        ASSERT_TRUE(x->available());
        ASSERT_TRUE(atspi.isConnected()) << atspi.error().toStdString();
        fixture = std::make_unique<ChatFixture>();
        ASSERT_TRUE(fixture->started());
        probe = std::make_unique<MentorProbe>(QStringList{QStringLiteral("chat_fixture")});
        ASSERT_TRUE(probe->started()) << "the probe never said it was ready";
        screen = screenSize();
        ASSERT_TRUE(screen.isValid());
        app = atspi.application(fixture->pid());
        ASSERT_TRUE(app);
        frame = atspi.find(*app, QStringLiteral("Chat fixture"));
        field = atspi.find(*app, QStringLiteral("Prompt"));
        ASSERT_TRUE(frame && field);
    }
    void TearDown() override {
        if (x)
            x->releaseAll();
    }

    // A fresh draft in the fixture's prompt field, the fixture in front.
    void draft(const QString& text) {
        ASSERT_TRUE(fixture->command(QStringLiteral("set ") + text));
        ASSERT_TRUE(fixture->command(QStringLiteral("focus prompt")));
        ASSERT_TRUE(waitUntil([&] { return fixtureActive() && promptValue() == text; }, 10s))
            << "the fixture never had its draft focused in front: " << focusReport();
    }
    pid_t frontPid() {
        const auto front = workspace->frontmostApplication();
        return front ? front->processIdentifier : 0;
    }
    // The window manager's active window is the fixture's, its frame active, its field focused.
    bool fixtureActive() {
        return frontPid() == fixture->pid() && (atspi.states(*frame) & activeBit) &&
               (atspi.states(*field) & focusedBit);
    }
    // Why fixtureActive() is false, for failure messages.
    std::string focusReport() {
        auto run = [](const QString& program, const QStringList& arguments) {
            QProcess p;
            p.start(program, arguments);
            p.waitForFinished(3000);
            return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
        };
        return (run("xprop", {"-root", "_NET_ACTIVE_WINDOW"}) + ", X focus " +
                run("xdotool", {"getwindowfocus"}) + ", ")
                   .toStdString() +
               QStringLiteral("front pid %1 (fixture %2), frame states %3, field states %4")
                   .arg(frontPid())
                   .arg(fixture->pid())
                   .arg(atspi.states(*frame), 0, 16)
                   .arg(atspi.states(*field), 0, 16)
                   .toStdString();
    }
    QString promptValue() {
        auto& ax = *Accessibility::current();
        const auto focused =
            ax.copyAttributeValue(ax.application(fixture->pid()), QStringLiteral("AXFocusedUIElement"));
        if (!focused.ok() || !focused.value.element())
            return {};
        return textAttribute(ax, *focused.value.element(), QStringLiteral("AXValue"));
    }
    // The chord over the fixture, until the rewrite shows.
    void openRewrite() {
        pressChord(*x);
        ASSERT_TRUE(probe->awaitState(QStringLiteral("loading"))) << probe->log().toStdString();
        ASSERT_TRUE(probe->awaitState(QStringLiteral("rewrite"))) << probe->log().toStdString();
        // Clicks go where the X server has the window, which follows the taller view a moment later.
        ASSERT_TRUE(waitUntil(
            [&] {
                const auto panel = probe->where();
                int wx = 0, wy = 0, ww = 0, wh = 0;
                return panel && x->findWindow(QStringLiteral("Pondrel mentor"), wx, wy, ww, wh) &&
                       QRect(wx, wy, ww, wh) == panel->geometry;
            },
            3s));
    }
    void clickIntoRewrite() {
        const auto text = probe->rect(QStringLiteral("text"));
        ASSERT_TRUE(text);
        click(*x, text->center());
        ASSERT_TRUE(waitUntil([&] { return probe->holdsKeyboard(); }, 3s)) << probe->log().toStdString();
    }
    void type(const QString& text) {
        for (QChar c : text) {
            x->key(usKeycodes().at(c), true);
            x->key(usKeycodes().at(c), false);
        }
        x->sync();
    }
    int handBacks() { return int(probe->log().count(QStringLiteral("MentorPanel: keyboard handed back"))); }

    std::unique_ptr<XTestDriver> x;
    AtspiReader atspi;
    std::shared_ptr<X11Workspace> workspace; // made once DISPLAY names the test desktop
    std::unique_ptr<ChatFixture> fixture;
    std::unique_ptr<MentorProbe> probe;
    QSize screen;
    std::optional<AtspiObject> app, frame, field;
};

TEST_F(MentorPanelDesktopTest, ChordOpensBesideTheFieldAndAChipThenUseWritesItBack) {
    draft(QStringLiteral("help me write a launch plan for the new app"));
    openRewrite();

    // Mapped where the log says, the origin the placement rules give for the logged anchor.
    const QRegularExpression logged(
        QStringLiteral("MentorPanel: anchor=\\(([-\\d.]+), ([-\\d.]+), ([-\\d.]+), ([-\\d.]+)\\) \u2192 "
                       "top-left=\\(([-\\d.]+), ([-\\d.]+)\\)"));
    const auto match = logged.match(probe->log());
    ASSERT_TRUE(match.hasMatch()) << probe->log().toStdString();
    const QRectF anchor(match.captured(1).toDouble(), match.captured(2).toDouble(),
                        match.captured(3).toDouble(), match.captured(4).toDouble());
    const QPointF origin(match.captured(5).toDouble(), match.captured(6).toDouble());
    const auto panel = probe->where();
    ASSERT_TRUE(panel && panel->visible);
    EXPECT_EQ(origin, MentorPanelPlacement::computeOrigin(anchor, 320, panel->geometry.height(),
                                                          QRectF(QPointF(0, 0), QSizeF(screen))));
    EXPECT_EQ(panel->geometry.topLeft(), QPoint(qRound(origin.x()), screen.height() - qRound(origin.y())));
    int wx = 0, wy = 0, ww = 0, wh = 0;
    ASSERT_TRUE(x->findWindow(QStringLiteral("Pondrel mentor"), wx, wy, ww, wh));
    EXPECT_EQ(QRect(wx, wy, ww, wh), panel->geometry);
    // The fixture kept the focus all along.
    EXPECT_TRUE(fixtureActive());
    EXPECT_EQ(probe->value(), rewriteFor(QStringLiteral("task_management")));

    // Another lens by a click on its chip: loading, then that lens's rewrite; still the fixture's focus.
    const auto chip = probe->rect(QStringLiteral("chip information_management"));
    ASSERT_TRUE(chip);
    click(*x, chip->center());
    ASSERT_TRUE(probe->awaitState(QStringLiteral("loading")));
    ASSERT_TRUE(probe->awaitState(QStringLiteral("rewrite")));
    EXPECT_EQ(probe->value(), rewriteFor(QStringLiteral("information_management")));
    EXPECT_TRUE(fixtureActive());

    const auto use = probe->rect(QStringLiteral("accept"));
    ASSERT_TRUE(use);
    click(*x, use->center());
    ASSERT_TRUE(probe->awaitDismissed());
    EXPECT_TRUE(
        waitUntil([&] { return promptValue() == rewriteFor(QStringLiteral("information_management")); }, 5s))
        << promptValue().toStdString();
    EXPECT_TRUE(fixtureActive());
    EXPECT_EQ(handBacks(), 0);
}

TEST_F(MentorPanelDesktopTest, TypingInTheRewriteAndTheWaysItCloses) {
    // Keys land in the panel once it holds the keyboard; the field then takes the edited text.
    draft(QStringLiteral("write the release notes for version two"));
    openRewrite();
    clickIntoRewrite();
    x->key(XTestDriver::ControlL, true);
    x->key(endKey, true);
    x->key(endKey, false);
    x->key(XTestDriver::ControlL, false);
    type(QStringLiteral(" today"));
    const QString edited = rewriteFor(QStringLiteral("task_management")) + QStringLiteral(" today");
    EXPECT_TRUE(waitUntil([&] { return probe->value() == edited; }, 5s)) << probe->value().toStdString();
    EXPECT_EQ(promptValue(), QStringLiteral("write the release notes for version two"));
    const auto use = probe->rect(QStringLiteral("accept"));
    ASSERT_TRUE(use);
    click(*x, use->center());
    ASSERT_TRUE(probe->awaitDismissed());
    EXPECT_EQ(probe->takeDismissals(), 1);
    EXPECT_TRUE(waitUntil([&] { return promptValue() == edited; }, 5s)) << promptValue().toStdString();
    EXPECT_TRUE(waitUntil([&] { return fixtureActive(); }, 3s)) << focusReport();

    // Esc or Ctrl+W with the keyboard in the panel: closed once, the fixture active again.
    const struct {
        const char* name;
        std::vector<uint8_t> modifiers;
        uint8_t key;
    } closes[] = {{"Esc", {}, escapeKey}, {"Ctrl+W", {XTestDriver::ControlL}, wKey}};
    int backs = handBacks();
    for (const auto& c : closes) {
        SCOPED_TRACE(c.name);
        const QString text =
            QStringLiteral("summarise the meeting notes in bullet points ") + QString::fromUtf8(c.name);
        draft(text);
        openRewrite();
        clickIntoRewrite();
        EXPECT_TRUE(waitUntil([&] { return !fixtureActive(); }, 2s)); // the panel has the keys now
        x->chord(c.modifiers, c.key);
        x->sync();
        ASSERT_TRUE(probe->awaitDismissed());
        EXPECT_EQ(probe->takeDismissals(), 1);
        EXPECT_TRUE(waitUntil([&] { return fixtureActive(); }, 3s)) << focusReport();
        EXPECT_EQ(handBacks(), ++backs);
        EXPECT_EQ(promptValue(), text);
    }

    // A click on the fixture beside the panel: closed, and the focus stays where the click put it.
    draft(QStringLiteral("plan a team offsite for twelve people in spring"));
    openRewrite();
    clickIntoRewrite();
    const auto panel = probe->where();
    ASSERT_TRUE(panel);
    ASSERT_FALSE(panel->geometry.contains(fixture->field().center()));
    click(*x, fixture->field().center());
    ASSERT_TRUE(probe->awaitDismissed());
    EXPECT_EQ(probe->takeDismissals(), 1);
    EXPECT_TRUE(waitUntil([&] { return fixtureActive(); }, 3s)) << focusReport();
    EXPECT_EQ(handBacks(), backs);
}

TEST_F(MentorPanelDesktopTest, OverAFullScreenAppAndItsCorners) {
    const QColor surface = QuorrinBrand::surface().light;
    // Full screen: the root shows the panel, also once it holds the keyboard.
    draft(QStringLiteral("compare three pricing models for the app"));
    QProcess::execute(QStringLiteral("wmctrl"), {"-r", "Chat fixture", "-b", "add,fullscreen"});
    ASSERT_TRUE(waitUntil([&] { return fixtureActive(); }, 5s));
    openRewrite();
    auto shows = [&](const QRect& at) {
        const QImage screenImage = grabScreen();
        // The bottom inset of the panel, well inside its rounded corners.
        const QColor seen = screenImage.pixelColor(at.center().x(), at.bottom() - 4);
        return std::abs(seen.red() - surface.red()) < 6 && std::abs(seen.green() - surface.green()) < 6 &&
               std::abs(seen.blue() - surface.blue()) < 6;
    };
    auto panel = probe->where();
    ASSERT_TRUE(panel && panel->visible);
    EXPECT_TRUE(waitUntil([&] { return shows(panel->geometry); }, 3s));
    clickIntoRewrite();
    EXPECT_TRUE(waitUntil([&] { return shows(panel->geometry); }, 3s));
    x->key(escapeKey, true);
    x->key(escapeKey, false);
    x->sync();
    ASSERT_TRUE(probe->awaitDismissed());
    QProcess::execute(QStringLiteral("wmctrl"), {"-r", "Chat fixture", "-b", "remove,fullscreen"});

    // Corners over a red window: cut without a compositor, blended under one.
    XClickTarget below(QRect(screen.width() - 400, 0, 400, 400), 0xff0000);
    ASSERT_TRUE(below.available());
    // The window's top-left corner square, as the screen shows it.
    auto cornerPixels = [&](const QRect& at) {
        const QImage screenImage = grabScreen();
        std::vector<QColor> pixels;
        for (int y = 0; y < 14; ++y)
            for (int x = 0; x < 14; ++x)
                pixels.push_back(screenImage.pixelColor(at.x() + x, at.y() + y));
        return pixels;
    };
    auto isRed = [](const QColor& c) { return c.red() > 230 && c.green() < 25 && c.blue() < 25; };
    // Red mixed with the card's light grey: only a translucent edge over the red window gives it.
    auto isBlend = [&](const QColor& c) { return c.red() > c.green() + 30 && c.green() > 30; };
    auto corner = [&] {
        probe->ask(QStringLiteral("blocked"), QStringLiteral("shown"));
        const auto shown = probe->where();
        EXPECT_TRUE(shown && shown->visible);
        QThread::msleep(300);
        return shown ? cornerPixels(shown->geometry) : std::vector<QColor>{};
    };
    const std::vector<QColor> cut = corner();
    ASSERT_FALSE(cut.empty());
    EXPECT_EQ(probe->ask(QStringLiteral("compositing"), QStringLiteral("compositing")), QStringLiteral("0"));
    EXPECT_TRUE(isRed(cut.front())) << cut.front().name().toStdString();
    EXPECT_EQ(std::count_if(cut.begin(), cut.end(), isBlend), 0);

    QProcess compositor;
    compositor.start(QStringLiteral("xcompmgr"), {QStringLiteral("-n")});
    ASSERT_TRUE(compositor.waitForStarted(5000));
    QThread::msleep(500);
    const std::vector<QColor> smooth = corner();
    EXPECT_EQ(probe->ask(QStringLiteral("compositing"), QStringLiteral("compositing")), QStringLiteral("1"));
    compositor.terminate();
    compositor.waitForFinished(3000);
    ASSERT_FALSE(smooth.empty());
    EXPECT_TRUE(isRed(smooth.front())) << smooth.front().name().toStdString();
    EXPECT_GT(std::count_if(smooth.begin(), smooth.end(), isBlend), 3);
}

} // namespace
