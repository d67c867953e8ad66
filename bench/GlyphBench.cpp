// The glyph's costs.
//   1. GlyphMorph::frame(t:) for an icon of 31 strokes at every 60 fps instant of the score moment
//      (196 instants over 3.25 s): the median time a call (target: at most 10 µs).
//   2. On the test desktop: glyph_probe (the capture engine and the shell's glyph) beside the chat
//      fixture, whose window xdotool moves every 200 ms for a minute: the probe's processor time less
//      that of the same minute with the engine alone (--no-widget), as a share of one core (target:
//      at most 0.5 %); then a minute with the window still, in which the glyph's window must not be
//      moved at all.
// Run inside the test desktop: tests/run-in-session.sh build-release/bench/GlyphBench [--seconds N]
// (without a display only the first part runs).
#include "ui/glyph/GlyphMorph.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QPoint>
#include <QProcess>
#include <QStringList>
#include <QRegularExpression>
#include <QThread>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

namespace {

constexpr int strokes = 31;

std::vector<double> instants() {
    std::vector<double> t;
    const double total = GlyphMorph::timeline().total();
    for (int i = 0; i * 1000.0 / 60 <= total; ++i)
        t.push_back(i * 1000.0 / 60);
    return t;
}

void BM_FrameAtEvery60FpsInstant(benchmark::State& state) {
    const std::vector<double> times = instants();
    for (auto _ : state)
        for (const double t : times)
            benchmark::DoNotOptimize(GlyphMorph::frame(t, strokes, false));
    state.SetItemsProcessed(state.iterations() * int64_t(times.size()));
}
BENCHMARK(BM_FrameAtEvery60FpsInstant)->Unit(benchmark::kMicrosecond);

// Median over many passes of the time one call takes, in microseconds.
double frameMedianMicroseconds() {
    const std::vector<double> times = instants();
    std::vector<double> perCall;
    for (int pass = 0; pass < 2000; ++pass) {
        const auto start = std::chrono::steady_clock::now();
        for (const double t : times)
            benchmark::DoNotOptimize(GlyphMorph::frame(t, strokes, false));
        const auto elapsed =
            std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start);
        perCall.push_back(elapsed.count() / double(times.size()));
    }
    std::nth_element(perCall.begin(), perCall.begin() + long(perCall.size() / 2), perCall.end());
    return perCall[perCall.size() / 2];
}

QString run(const QString& program, const QStringList& arguments) {
    QProcess process;
    process.start(program, arguments);
    process.waitForFinished(10000);
    return QString::fromUtf8(process.readAllStandardOutput());
}

void pump(int ms) {
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < ms) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::msleep(2);
    }
}

// A program of the tests that answers one line per command.
class Program {
public:
    Program(const QString& path, const QStringList& arguments, const QStringList& environment = {}) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        env.insert(QStringLiteral("QT_LINUX_ACCESSIBILITY_ALWAYS_ON"), QStringLiteral("1"));
        for (const QString& pair : environment)
            env.insert(pair.section(u'=', 0, 0), pair.section(u'=', 1));
        process_.setProcessEnvironment(env);
        process_.setStandardErrorFile(QProcess::nullDevice());
        process_.start(path, arguments);
        process_.waitForStarted(10000);
    }
    ~Program() {
        process_.write("quit\n");
        if (!process_.waitForFinished(5000)) {
            process_.kill();
            process_.waitForFinished(2000);
        }
    }
    std::optional<QString> await(const QString& prefix, int ms = 10000) {
        QDeadlineTimer deadline(ms);
        while (!deadline.hasExpired()) {
            while (process_.canReadLine()) {
                const QString line = QString::fromUtf8(process_.readLine()).trimmed();
                if (line.startsWith(prefix))
                    return line.mid(prefix.size());
            }
            process_.waitForReadyRead(50);
        }
        return std::nullopt;
    }
    std::optional<QString> ask(const QString& command) {
        process_.write((command + u'\n').toUtf8());
        return await(command + u' ');
    }
    qint64 pid() const { return process_.processId(); }

private:
    QProcess process_;
};

struct Run {
    double cpuSeconds = -1;
    int movesWhileMoving = -1;
    int movesWhileStill = -1;
};

// One probe beside the fixture for `seconds` of moves every 200 ms (and, with the widget, as long
// again with the window still).
Run measure(quint64 fixtureWindow, bool withWidget, int seconds) {
    QStringList arguments{QStringLiteral("--allow"), QStringLiteral("chat_fixture")};
    if (!withWidget)
        arguments << QStringLiteral("--no-widget");
    Program probe(QStringLiteral(GLYPH_PROBE_PATH), arguments);
    Run result;
    if (!probe.await(QStringLiteral("ready ")))
        return result;
    if (withWidget) {
        QDeadlineTimer shown(20000);
        while (!shown.hasExpired() &&
               !probe.ask(QStringLiteral("state")).value_or(QString()).startsWith("glyph"))
            pump(100);
    }
    pump(3000); // the engine settles on the field
    const double cpu0 = probe.ask(QStringLiteral("cpu")).value_or(QStringLiteral("-1")).toDouble();
    const int moves0 = probe.ask(QStringLiteral("moves")).value_or(QStringLiteral("0")).toInt();
    QElapsedTimer clock;
    clock.start();
    for (int step = 0; clock.elapsed() < seconds * 1000; ++step) {
        const QPoint to = step % 2 ? QPoint(140, 160) : QPoint(180, 200);
        QProcess::startDetached(QStringLiteral("xdotool"),
                                QStringList{QStringLiteral("windowmove"), QString::number(fixtureWindow),
                                            QString::number(to.x()), QString::number(to.y())});
        const qint64 next = (step + 1) * 200;
        pump(int(std::max<qint64>(0, next - clock.elapsed())));
    }
    const double cpu1 = probe.ask(QStringLiteral("cpu")).value_or(QStringLiteral("-1")).toDouble();
    const int moves1 = probe.ask(QStringLiteral("moves")).value_or(QStringLiteral("0")).toInt();
    result.cpuSeconds = cpu1 - cpu0;
    result.movesWhileMoving = moves1 - moves0;
    if (withWidget) {
        pump(1000); // the last move lands
        const int still0 = probe.ask(QStringLiteral("moves")).value_or(QStringLiteral("0")).toInt();
        pump(seconds * 1000);
        const int still1 = probe.ask(QStringLiteral("moves")).value_or(QStringLiteral("0")).toInt();
        result.movesWhileStill = still1 - still0;
    }
    return result;
}

} // namespace

int main(int argc, char** argv) {
    if (const QByteArray display = qgetenv("PONDREL_TEST_DISPLAY"); !display.isEmpty())
        qputenv("DISPLAY", display);
    int seconds = 60;
    for (int i = 1; i + 1 < argc; ++i)
        if (QByteArray(argv[i]) == "--seconds")
            seconds = std::max(5, atoi(argv[i + 1]));
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    bool met = true;
    const double median = frameMedianMicroseconds();
    std::printf("frame(t:) with %d strokes at every 60 fps instant: median %.3f us a call (target <= 10)\n",
                strokes, median);
    met = met && median <= 10;

    if (qEnvironmentVariableIsEmpty("DISPLAY")) {
        std::printf("no display: the desktop runs need tests/run-in-session.sh\n");
        return met ? 0 : 1;
    }
    Program fixture(QStringLiteral(CHAT_FIXTURE_PATH), {}, {QStringLiteral("CHAT_FIXTURE_TOP=60")});
    if (!fixture.await(QStringLiteral("ready"), 15000)) {
        std::fprintf(stderr, "the chat fixture did not start\n");
        return 1;
    }
    quint64 window = 0;
    for (int i = 0; i < 100 && !window; ++i) {
        window = run(QStringLiteral("xdotool"), {QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                                                 QStringLiteral("--pid"), QString::number(fixture.pid()),
                                                 QStringLiteral("--name"), QStringLiteral("Chat fixture")})
                     .section(u'\n', 0, 0)
                     .trimmed()
                     .toULongLong();
        pump(50);
    }
    fixture.ask(QStringLiteral("focus prompt"));
    pump(500);

    const Run engineAlone = measure(window, false, seconds);
    const Run withGlyph = measure(window, true, seconds);
    if (engineAlone.cpuSeconds < 0 || withGlyph.cpuSeconds < 0 || withGlyph.movesWhileMoving <= 0) {
        std::fprintf(stderr, "a probe run failed (cpu %.3f / %.3f, moves %d)\n", engineAlone.cpuSeconds,
                     withGlyph.cpuSeconds, withGlyph.movesWhileMoving);
        return 1;
    }
    const double share = (withGlyph.cpuSeconds - engineAlone.cpuSeconds) / seconds * 100;
    std::printf(
        "%d s of moves every 200 ms: probe %.3f s of processor time with the glyph, %.3f s with the engine "
        "alone; the glyph's share of a core %.3f %% (target <= 0.5); the glyph's window moved %d times\n",
        seconds, withGlyph.cpuSeconds, engineAlone.cpuSeconds, share, withGlyph.movesWhileMoving);
    std::printf("%d s still: the glyph's window moved %d times (target 0)\n", seconds,
                withGlyph.movesWhileStill);
    met = met && share <= 0.5 && withGlyph.movesWhileStill == 0;
    std::printf("%s\n", met ? "all targets met" : "a target was missed");
    return met ? 0 : 1;
}
