#include "support/AtspiReader.h"
#include "support/RequiredPrograms.h"
#include "support/SignedInPondrel.h"

#include <QCoreApplication>
#include <QDBusArgument>
#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

#include <functional>

// The built Pondrel, signed in, as a client of a Wayland compositor (Weston on its headless back end,
// Qt's wayland platform, no X display): it starts, its links open the popover and the main window,
// what only X11 gives answers as missing, and SIGTERM ends it cleanly. Whether a window really
// mapped is read from the compositor's own scene graph (Weston's debug stream), not from the program.

namespace {

// One surface the compositor shows.
struct View {
    QString role; // "xdg_toplevel", "xdg_popup", ...
    qint64 pid = 0;
    QString title; // a top-level window's title
    QRect rect;
};

// Weston on its headless back end with its debug protocol on (for the scene graph).
class HeadlessWeston {
public:
    HeadlessWeston() : socket_(QStringLiteral("pondrel-wayland-%1").arg(QCoreApplication::applicationPid())) {
        process_.setProcessChannelMode(QProcess::MergedChannels);
        process_.setStandardOutputFile(logDir_.filePath(QStringLiteral("weston.log")));
        process_.start(QStringLiteral("weston"),
                       {QStringLiteral("--backend=headless-backend.so"),
                        QStringLiteral("--socket=") + socket_, QStringLiteral("--width=1280"),
                        QStringLiteral("--height=1024"), QStringLiteral("--no-config"),
                        QStringLiteral("--debug")});
    }
    ~HeadlessWeston() {
        process_.terminate();
        if (!process_.waitForFinished(10000)) {
            process_.kill();
            process_.waitForFinished(5000);
        }
    }
    HeadlessWeston(const HeadlessWeston&) = delete;
    HeadlessWeston& operator=(const HeadlessWeston&) = delete;

    // Whether its socket came up in the runtime folder.
    bool ready() {
        const QString path = qEnvironmentVariable("XDG_RUNTIME_DIR") + QLatin1Char('/') + socket_;
        QDeadlineTimer deadline(10000);
        while (!QFileInfo::exists(path)) {
            if (deadline.hasExpired() || process_.state() == QProcess::NotRunning)
                return false;
            QThread::msleep(50);
        }
        return true;
    }
    const QString& socket() const { return socket_; }
    QString log() const {
        QFile file(logDir_.filePath(QStringLiteral("weston.log")));
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }

    // The views of the scene graph as the compositor has them now.
    std::vector<View> views(const QProcessEnvironment& environment) {
        QProcess debug;
        debug.setProcessEnvironment(environment);
        debug.start(QStringLiteral("weston-debug"), {QStringLiteral("scene-graph")});
        if (!debug.waitForFinished(10000)) {
            debug.kill();
            debug.waitForFinished();
        }
        lastDump_ = QString::fromUtf8(debug.readAllStandardOutput());
        static const QRegularExpression head(QStringLiteral(R"(View \d+ \(role ([^,]+), PID (\d+),)"));
        static const QRegularExpression title(QStringLiteral(R"(top-level window '([^']*)')"));
        static const QRegularExpression position(
            QStringLiteral(R"(position: \((-?\d+), (-?\d+)\) -> \((-?\d+), (-?\d+)\))"));
        std::vector<View> out;
        for (const QString& line : lastDump_.split(QLatin1Char('\n'))) {
            if (const auto m = head.match(line); m.hasMatch()) {
                out.push_back({m.captured(1), m.captured(2).toLongLong(), title.match(line).captured(1), {}});
            } else if (const auto p = position.match(line);
                       p.hasMatch() && !out.empty() && out.back().rect.isNull()) {
                out.back().rect = QRect(QPoint(p.captured(1).toInt(), p.captured(2).toInt()),
                                        QPoint(p.captured(3).toInt() - 1, p.captured(4).toInt() - 1));
            }
        }
        return out;
    }
    const QString& lastDump() const { return lastDump_; }

private:
    QTemporaryDir logDir_;
    QString socket_;
    QProcess process_;
    QString lastDump_;
};

// Waits until one of `pid`'s shell surfaces (a window, not a cursor) meets `wanted`.
std::optional<View> waitForView(HeadlessWeston& weston, const SignedInPondrel& pondrel,
                                const std::function<bool(const View&)>& wanted, int timeoutMs = 20000) {
    QDeadlineTimer deadline(timeoutMs);
    while (true) {
        for (const View& view : weston.views(pondrel.environment()))
            if (view.pid == pondrel.pid() && view.role.startsWith(QLatin1String("xdg_")) && wanted(view))
                return view;
        if (deadline.hasExpired())
            return std::nullopt;
        QThread::msleep(200);
    }
}

TEST(WaylandSession, StartsOpensThePopoverAndTheMainWindowAndEndsCleanlyOnSigterm) {
    if (const auto missing = SignedInPondrel::missingDesktop())
        GTEST_SKIP() << missing->toStdString();
    REQUIRE_PROGRAMS(QStringLiteral("weston"), QStringLiteral("weston-debug"), QStringLiteral("xdg-open"));
    const QString plugin =
        QLibraryInfo::path(QLibraryInfo::PluginsPath) + QStringLiteral("/platforms/libqwayland-generic.so");
    if (!QFileInfo::exists(plugin))
        GTEST_SKIP() << "Qt's wayland platform is not installed (Debian package qt6-wayland)";
    AtspiReader atspi;
    ASSERT_TRUE(atspi.isConnected()) << atspi.error().toStdString();
    HeadlessWeston weston;
    ASSERT_TRUE(weston.ready()) << "Weston did not start:\n" << weston.log().toStdString();

    SignedInPondrel::Options options;
    // A Wayland session only: no X display to fall back on.
    options.environment = {{QStringLiteral("DISPLAY"), QString()},
                           {QStringLiteral("WAYLAND_DISPLAY"), weston.socket()},
                           {QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("wayland")}};
    SignedInPondrel pondrel(std::move(options));
    ASSERT_TRUE(pondrel.start()) << pondrel.failure().toStdString();
    ASSERT_TRUE(pondrel.waitForLog(QStringLiteral("mentor coordinator started")))
        << pondrel.log().toStdString();
    const auto app = atspi.application(pondrel.pid(), 20000);
    ASSERT_TRUE(app) << "the program never appeared on the accessibility bus";

    // What only X11 gives says so and nothing more: no glyph, no global keys.
    const QString started = pondrel.log();
    EXPECT_TRUE(started.contains(QStringLiteral("glyph: not shown on Wayland"))) << started.toStdString();
    EXPECT_TRUE(started.contains(
        QStringLiteral("hotkey registration failed: status=3 \u2014 Wayland has no global hot keys")))
        << started.toStdString();
    EXPECT_TRUE(started.contains(QStringLiteral("MentorCoordinator: started (Ctrl+Shift+M not registered: "
                                                "status=3 \u2014 Wayland has no global hot keys)")))
        << started.toStdString();
    EXPECT_FALSE(started.contains(QStringLiteral("likely taken by another app")));
    EXPECT_FALSE(waitForView(
        weston, pondrel, [](const View&) { return true; }, 0))
        << "a window at start:\n"
        << weston.lastDump().toStdString();

    // The popover: its 360 x 600 surface on the compositor's screen.
    EXPECT_EQ(pondrel.runInDesktop(QStringLiteral("xdg-open"), {QStringLiteral("quorrin-velmorith://open")}),
              0);
    ASSERT_TRUE(pondrel.waitForLog(QStringLiteral("showSummoned: popover.show returned")))
        << pondrel.log().toStdString();
    const auto popover =
        waitForView(weston, pondrel, [](const View& view) { return view.rect.size() == QSize(360, 600); });
    EXPECT_TRUE(popover) << "the popover never mapped:\n" << weston.lastDump().toStdString();

    // The main window on Today.
    EXPECT_EQ(pondrel.runInDesktop(QStringLiteral("xdg-open"), {QStringLiteral("quorrin-velmorith://daily")}),
              0);
    ASSERT_TRUE(pondrel.waitForLog(QStringLiteral("url event: host=daily\n"))) << pondrel.log().toStdString();
    const auto window = waitForView(weston, pondrel, [](const View& view) {
        return view.title == QLatin1String("Pondrel") && view.rect.width() >= 1040 &&
               view.rect.height() >= 760;
    });
    EXPECT_TRUE(window) << "the main window never mapped:\n" << weston.lastDump().toStdString();
    const auto today = atspi.find(*app, QStringLiteral("Your thinking today"), 20000, 24);
    ASSERT_TRUE(today) << "the main window is not on Today";
    EXPECT_TRUE(atspi.has(*today, AtspiState::showing));

    EXPECT_EQ(pondrel.quit(), 0) << pondrel.standardError().right(3000).toStdString();
    EXPECT_TRUE(pondrel.log().contains(QStringLiteral("applicationWillTerminate")));
    // Nothing Qt's wayland platform refused along the way.
    const QString errors = QString::fromUtf8(pondrel.standardError());
    EXPECT_FALSE(errors.contains(QStringLiteral("qt.qpa.wayland"))) << errors.toStdString();
}

} // namespace
