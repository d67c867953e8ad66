#include "RecapDesktopSupport.h"

#include "Platform/input/testing/XTestDriver.h"
#include "support/FakeLogind.h"
#include "support/PrivateSessionBus.h"
#include "support/RequiredPrograms.h"
#include "support/SignedInPondrel.h"

#include <gtest/gtest.h>

// The recap pages' shares in the built Pondrel on a desktop without a tray (stock GNOME shows none;
// the test desktop runs no tray unless a test starts one): "Share today →" and "Share your week →"
// each open the share menu right at the pressed button and bring Pondrel in front of the
// application that was active first (on XWayland too); today's shares before the capture runtime.

namespace {

using namespace recapdesktop;

constexpr uint8_t keyEscape = 9;

// The share menu on screen, waited for.
std::optional<QRect> shareMenu(qint64 pid, int timeoutMs = 20000) {
    QDeadlineTimer deadline(timeoutMs);
    while (true) {
        if (const auto menu = shownPopup(pid))
            return menu;
        if (deadline.hasExpired())
            return std::nullopt;
        QThread::msleep(100);
    }
}

// The menu hangs from the button: its left edge at the button's, right below it (or right above it
// when there is no room below).
void expectHangsFrom(const QRect& menu, const QRect& button) {
    EXPECT_EQ(menu.left(), button.left())
        << "menu " << menu.x() << "," << menu.y() << " button " << button.x() << "," << button.y();
    EXPECT_TRUE(menu.top() == button.bottom() + 1 || menu.bottom() + 1 == button.top())
        << "menu " << menu.top() << ".." << menu.bottom() << ", button " << button.top() << ".."
        << button.bottom();
}

class RecapShareDesktop : public ::testing::Test {
protected:
    void SetUp() override {
        if (const auto missing = SignedInPondrel::missingDesktop())
            GTEST_SKIP() << missing->toStdString();
        REQUIRE_PROGRAMS(QStringLiteral("xdotool"), QStringLiteral("xwininfo"), QStringLiteral("xmessage"),
                         QStringLiteral("import"));
        ASSERT_TRUE(atspi.isConnected()) << atspi.error().toStdString();
        ASSERT_EQ(days.week.size(), 7);
        qputenv("DISPLAY", testDisplay().toLocal8Bit());
        x = std::make_unique<XTestDriver>();
        ASSERT_TRUE(x->available());
    }
    void TearDown() override {
        if (x)
            x->releaseAll();
        if (other.state() != QProcess::NotRunning) {
            other.kill();
            other.waitForFinished(3000);
        }
    }
    // Pondrel, signed in on the seeded store, its main window opened on a section once capture runs
    // (the developer setting), so the share finds the capture runtime's share road in place.
    std::unique_ptr<SignedInPondrel> start(const QString& section,
                                           const QMap<QString, QString>& environment = {}) {
        SignedInPondrel::Options options;
        options.seed = days.seed();
        options.preferences = {{QStringLiteral("PONDREL_DEBUG_OPEN"), section}};
        options.environment = environment;
        auto pondrel = std::make_unique<SignedInPondrel>(std::move(options));
        EXPECT_TRUE(pondrel->start()) << pondrel->failure().toStdString();
        return pondrel;
    }
    void clickAt(const QRect& rect) {
        x->moveTo(rect.center().x(), rect.center().y());
        x->button(1, true);
        x->button(1, false);
        x->sync();
    }
    void escape() {
        x->key(keyEscape, true);
        x->key(keyEscape, false);
        x->sync();
    }
    // The screen around a share and its menu for people to look at, through the gallery check: the
    // texts of the program's window and of the menu that showed since the button was found.
    void saveScreen(const QRect& rect, const QString& name) {
        ASSERT_TRUE(app) << "no program on the accessibility bus to read the picture's texts from";
        recapdesktop::saveScreen(atspi, *app, rect, name);
    }
    struct ShareButton {
        AtspiObject object;
        QRect rect; // on the screen
    };
    // The page's share button, once the main window shows the page under `heading`; from then on the
    // reader watches for the share menu to show.
    std::optional<ShareButton> shareButton(SignedInPondrel& pondrel, const QString& heading,
                                           const QString& title) {
        // A page shown before the name data was there is built again once it is: its button is found
        // on the page that stays.
        EXPECT_TRUE(pondrel.waitForLog(QStringLiteral("name tagger: name data loaded")))
            << pondrel.log().toStdString();
        QThread::msleep(500);
        app = atspi.application(pondrel.pid(), 20000);
        if (!app) {
            ADD_FAILURE() << "the program never appeared on the accessibility bus";
            return std::nullopt;
        }
        atspi.watchShowing();
        const auto window = findShowing(atspi, *app, QStringLiteral("Pondrel"));
        if (!window) {
            ADD_FAILURE() << "no main window on screen\n" << pondrel.log().toStdString();
            return std::nullopt;
        }
        if (!findShowing(atspi, *window, heading)) {
            ADD_FAILURE() << "the window does not show " << heading.toStdString();
            return std::nullopt;
        }
        const auto button = findShowing(atspi, *window, title, 5000, QStringLiteral("push button"));
        if (!button) {
            ADD_FAILURE() << "no " << title.toStdString() << " button";
            return std::nullopt;
        }
        const auto rect = atspi.extents(*button);
        if (!rect || rect->isEmpty()) {
            ADD_FAILURE() << "no place on the screen for " << title.toStdString();
            return std::nullopt;
        }
        return ShareButton{*button, *rect};
    }

    // Another application comes to the front; the page's share is then pressed without giving
    // Pondrel the focus (as a screen reader presses it): Pondrel comes to the front and the menu hangs
    // from the button.
    void shareComesToTheFront(SignedInPondrel& pondrel, const QString& heading, const QString& title,
                              const QString& picture, const QString& logLine) {
        const auto button = shareButton(pondrel, heading, title);
        ASSERT_TRUE(button);
        const QRect buttonRect = button->rect;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DISPLAY"), testDisplay());
        other.setProcessEnvironment(env);
        other.start(QStringLiteral("xmessage"),
                    {QStringLiteral("-title"), QStringLiteral("Another application"),
                     QStringLiteral("-geometry"), QStringLiteral("+40+40"),
                     QStringLiteral("in front of Pondrel")});
        ASSERT_TRUE(other.waitForStarted(5000));
        const auto otherWindow = runX(QStringLiteral("xdotool"),
                                      {QStringLiteral("search"), QStringLiteral("--sync"),
                                       QStringLiteral("--name"), QStringLiteral("^Another application$")});
        ASSERT_TRUE(otherWindow && !otherWindow->isEmpty());
        const QString otherId = otherWindow->section(QLatin1Char('\n'), 0, 0);
        ASSERT_TRUE(runX(QStringLiteral("xdotool"),
                         {QStringLiteral("windowactivate"), QStringLiteral("--sync"), otherId}));
        ASSERT_EQ(runX(QStringLiteral("xdotool"), {QStringLiteral("getactivewindow")}), otherId);
        ASSERT_NE(activeWindowPid(), pondrel.pid());

        ASSERT_TRUE(atspi.doAction(button->object, QStringLiteral("Press")));
        const auto menu = shareMenu(pondrel.pid());
        ASSERT_TRUE(menu) << "no share menu opened\n" << pondrel.log().toStdString();
        expectHangsFrom(*menu, buttonRect);
        QDeadlineTimer deadline(5000);
        while (activeWindowPid() != pondrel.pid() && !deadline.hasExpired())
            QThread::msleep(50);
        EXPECT_EQ(activeWindowPid(), pondrel.pid()) << "Pondrel was not brought to the front";
        saveScreen(buttonRect.united(*menu).adjusted(-300, -120, 40, 40), picture);
        EXPECT_TRUE(pondrel.log().contains(logLine)) << pondrel.log().toStdString();

        escape();
        EXPECT_EQ(pondrel.quit(), 0) << pondrel.standardError().right(3000).toStdString();
    }

    AtspiReader atspi;
    const SeededDays days;
    std::unique_ptr<XTestDriver> x;
    QProcess other;
    std::optional<AtspiObject> app; // the program's, once its share button was found
};

TEST_F(RecapShareDesktop, WithoutATrayTodaysShareOpensItsMenuAtThePressedButton) {
    std::unique_ptr<SignedInPondrel> pondrel = start(QStringLiteral("daily"));
    ASSERT_TRUE(pondrel->running());
    const auto button =
        shareButton(*pondrel, QStringLiteral("Your thinking today"), QStringLiteral("Share today \u2192"));
    ASSERT_TRUE(button);
    const QRect buttonRect = button->rect;
    EXPECT_FALSE(pondrel->log().contains(QStringLiteral("status item: tray host found"))) << "no tray here";

    clickAt(buttonRect);
    const auto menu = shareMenu(pondrel->pid());
    ASSERT_TRUE(menu) << "no share menu opened\n" << pondrel->log().toStdString();
    expectHangsFrom(*menu, buttonRect);
    saveScreen(buttonRect.united(*menu).adjusted(-300, -120, 40, 40),
               QStringLiteral("today-share-without-tray"));
    const QString log = pondrel->log();
    EXPECT_TRUE(log.contains(QStringLiteral("daily-recap-share: direct daily invoked"))) << log.toStdString();
    EXPECT_TRUE(log.contains(QStringLiteral("popover-share: showing picker at the pressed share button")))
        << log.toStdString();
    EXPECT_FALSE(log.contains(QStringLiteral("cannot share"))) << log.toStdString();

    escape();
    EXPECT_EQ(pondrel->quit(), 0) << pondrel->standardError().right(3000).toStdString();
}

TEST_F(RecapShareDesktop, WithoutATrayTheWeeksShareComesToTheFrontAndOpensItsMenuAtThePressedButton) {
    std::unique_ptr<SignedInPondrel> pondrel = start(QStringLiteral("weekly"));
    ASSERT_TRUE(pondrel->running());
    shareComesToTheFront(
        *pondrel, QStringLiteral("A week of your thinking"), QStringLiteral("Share your week \u2192"),
        QStringLiteral("weekly-share-without-tray"), QStringLiteral("weekly-share: landing URL = "));
}

TEST_F(RecapShareDesktop, TodaysShareComesToTheFrontToo) {
    std::unique_ptr<SignedInPondrel> pondrel = start(QStringLiteral("daily"));
    ASSERT_TRUE(pondrel->running());
    shareComesToTheFront(*pondrel, QStringLiteral("Your thinking today"),
                         QStringLiteral("Share today \u2192"), QStringLiteral("today-share-to-the-front"),
                         QStringLiteral("popover-share: showing picker at the pressed share button"));
}

// On X11 in a Wayland session (Qt on XWayland; a logind of the test's own says the session is
// Wayland's) Pondrel's window is an X11 window all the same: the window manager brings it forward.
TEST_F(RecapShareDesktop, OnXWaylandTheWeeksShareStillComesToTheFront) {
    PrivateSessionBus systemBus;
    ASSERT_TRUE(systemBus.isRunning());
    FakeLogind logind(systemBus.address(), {}, QStringLiteral("wayland"));
    ASSERT_TRUE(logind.registered());
    std::unique_ptr<SignedInPondrel> pondrel =
        start(QStringLiteral("weekly"), {{QStringLiteral("DBUS_SYSTEM_BUS_ADDRESS"), systemBus.address()}});
    ASSERT_TRUE(pondrel->running());
    // What X11 cannot see of other programs still counts as Wayland's.
    ASSERT_TRUE(pondrel->waitForLog(QStringLiteral("glyph: not shown on Wayland")))
        << pondrel->log().toStdString();
    shareComesToTheFront(*pondrel, QStringLiteral("A week of your thinking"),
                         QStringLiteral("Share your week \u2192"), QStringLiteral("weekly-share-xwayland"),
                         QStringLiteral("weekly-share: landing URL = "));
}

// Today's share before the capture runtime exists: changed terms wait for acceptance (the launch
// holds the runtime back) while a link has put the signed-in user on Today. It shares all the same,
// its menu at the pressed button, and the log says it shared before the runtime.
TEST_F(RecapShareDesktop, BeforeTheCaptureRuntimeTodaysShareStillShares) {
    SignedInPondrel::Options options;
    options.seed = days.seed();
    options.preferences = {{QStringLiteral("legal.terms.accepted_version"), QStringLiteral("2024-01-01")}};
    options.arguments = {QStringLiteral("quorrin-velmorith://daily")};
    options.readyLine = QStringLiteral("legal-accept: version mismatch");
    SignedInPondrel pondrel(std::move(options));
    ASSERT_TRUE(pondrel.start()) << pondrel.failure().toStdString();
    const auto button =
        shareButton(pondrel, QStringLiteral("Your thinking today"), QStringLiteral("Share today \u2192"));
    ASSERT_TRUE(button);
    ASSERT_FALSE(pondrel.log().contains(QStringLiteral("capture loop started")))
        << "the terms hold the runtime";

    // Pressed as a screen reader presses it: the terms' window may stand over the page.
    ASSERT_TRUE(atspi.doAction(button->object, QStringLiteral("Press")));
    const auto menu = shareMenu(pondrel.pid());
    ASSERT_TRUE(menu) << "no share menu opened\n" << pondrel.log().toStdString();
    expectHangsFrom(*menu, button->rect);
    saveScreen(button->rect.united(*menu).adjusted(-300, -120, 40, 40),
               QStringLiteral("today-share-before-the-runtime"));
    const QString log = pondrel.log();
    EXPECT_TRUE(log.contains(
        QStringLiteral("daily-recap-share: before the capture runtime; sharing from the window")))
        << log.toStdString();
    EXPECT_TRUE(log.contains(QStringLiteral("popover-share: showing picker at the pressed share button")))
        << log.toStdString();
    EXPECT_FALSE(log.contains(QStringLiteral("capture loop started")));

    escape();
    EXPECT_EQ(pondrel.quit(), 0) << pondrel.standardError().right(3000).toStdString();
}

} // namespace
