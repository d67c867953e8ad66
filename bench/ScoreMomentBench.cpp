// The score moment's frames on a composited desktop: glyph_probe (the capture engine and the shell's
// glyph) beside the chat fixture under xcompmgr -n plays 10 verified exceptional moments in a row
// (the first the user's first reading), each with its burst over the glyph and its 72-tile shower
// over the screen, both checked on screen while they play. For each overlay, the intervals between
// consecutive frames' paints over all moments together: median and 95th percentile (target: each at
// most 16.7 ms, one 60 Hz frame).
// Run inside the test desktop: tests/run-in-session.sh build-release/bench/ScoreMomentBench.
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QProcess>
#include <QStandardPaths>
#include <QStringList>
#include <QThread>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <optional>
#include <vector>

namespace {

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
            process_.waitForReadyRead(20);
        }
        return std::nullopt;
    }
    std::optional<QString> ask(const QString& command) {
        process_.write((command + u'\n').toUtf8());
        return await(command + u' ');
    }

private:
    QProcess process_;
};

bool waitFor(const std::function<bool()>& done, int ms) {
    QDeadlineTimer deadline(ms);
    while (!deadline.hasExpired()) {
        if (done())
            return true;
        pump(20);
    }
    return done();
}

struct Series {
    int frames = 0;
    double median = 0, p95 = 0, max = 0;
};

// "N MEDIAN P95 MAX" from the probe.
Series parse(const QStringList& words) {
    return {words.value(0).toInt(), words.value(1).toDouble(), words.value(2).toDouble(),
            words.value(3).toDouble()};
}

} // namespace

int main(int argc, char** argv) {
    if (const QByteArray display = qgetenv("PONDREL_TEST_DISPLAY"); !display.isEmpty())
        qputenv("DISPLAY", display);
    QCoreApplication app(argc, argv);
    if (qEnvironmentVariableIsEmpty("DISPLAY")) {
        std::fprintf(stderr, "no display: run inside tests/run-in-session.sh\n");
        return 1;
    }
    QProcess compositor;
    compositor.start(QStandardPaths::findExecutable(QStringLiteral("xcompmgr")), {QStringLiteral("-n")});
    if (!compositor.waitForStarted(5000)) {
        std::fprintf(stderr, "xcompmgr did not start\n");
        return 1;
    }
    int status = 1;
    {
        Program fixture(QStringLiteral(CHAT_FIXTURE_PATH), {}, {QStringLiteral("CHAT_FIXTURE_TOP=60")});
        if (!fixture.await(QStringLiteral("ready"), 15000)) {
            std::fprintf(stderr, "the chat fixture did not start\n");
            return 1;
        }
        fixture.ask(QStringLiteral("focus prompt"));
        Program probe(QStringLiteral(GLYPH_PROBE_PATH),
                      {QStringLiteral("--allow"), QStringLiteral("chat_fixture")});
        if (!probe.await(QStringLiteral("ready ")) ||
            !waitFor(
                [&] {
                    const QString state = probe.ask(QStringLiteral("state")).value_or(QString());
                    return state.startsWith(QLatin1String("glyph")) &&
                           state.contains(QLatin1String("compositing=1")) &&
                           state.contains(QLatin1String("mapped=1"));
                },
                20000)) {
            std::fprintf(stderr, "the glyph never showed on the composited desktop\n");
            return 1;
        }
        pump(1000);
        probe.ask(QStringLiteral("paints"));

        const QStringList measures{"information_management", "task_management", "breadth_of_approach",
                                   "quantitative"};
        int verified = 0;
        double burstWorst = 0, showerWorst = 0;
        for (int i = 0; i < 10; ++i) {
            const QString measure = measures[i % measures.size()];
            probe.ask(QStringLiteral("scored ") + measure + QStringLiteral(" 0 1"));
            bool burst = false, shower = false;
            waitFor(
                [&] {
                    burst =
                        burst || probe.ask(QStringLiteral("burst")).value_or("none") != QLatin1String("none");
                    shower = shower ||
                             probe.ask(QStringLiteral("shower")).value_or("none") != QLatin1String("none");
                    return burst && shower;
                },
                2000);
            // The moment ends with its card.
            waitFor([&] { return probe.ask(QStringLiteral("state")).value_or(QString()).startsWith("card"); },
                    8000);
            waitFor([&] { return probe.ask(QStringLiteral("shower")).value_or("") == QLatin1String("none"); },
                    3000);
            const QStringList words = probe.ask(QStringLiteral("paints")).value_or(QString()).split(u' ');
            // "burst N MEDIAN P95 MAX shower N MEDIAN P95 MAX"
            const Series b = parse(words.mid(1, 4));
            const Series s = parse(words.mid(6, 4));
            const bool ok = burst && shower && b.frames > 60 && s.frames > 60;
            verified += ok;
            std::printf("moment %2d (%s): %s; burst %d frames, median %.2f ms, p95 %.2f ms, max %.2f ms; "
                        "shower %d frames, median %.2f ms, p95 %.2f ms, max %.2f ms\n",
                        i + 1, measure.toUtf8().constData(), ok ? "verified" : "NOT verified", b.frames,
                        b.median, b.p95, b.max, s.frames, s.median, s.p95, s.max);
            std::fflush(stdout);
            burstWorst = std::max(burstWorst, b.p95);
            showerWorst = std::max(showerWorst, s.p95);
        }
        // Every frame of the 10 moments together.
        const QStringList all = probe.ask(QStringLiteral("paints all")).value_or(QString()).split(u' ');
        const Series b = parse(all.mid(1, 4)), s = parse(all.mid(6, 4));
        std::printf("%d of 10 moments verified (burst and shower on screen)\n", verified);
        std::printf(
            "burst: %d frames, median %.2f ms, p95 %.2f ms, max %.2f ms (target <= 16.7; worst moment's "
            "p95 %.2f)\n",
            b.frames, b.median, b.p95, b.max, burstWorst);
        std::printf(
            "shower: %d frames, median %.2f ms, p95 %.2f ms, max %.2f ms (target <= 16.7; worst moment's "
            "p95 %.2f)\n",
            s.frames, s.median, s.p95, s.max, showerWorst);
        const bool met =
            verified == 10 && b.median <= 16.7 && b.p95 <= 16.7 && s.median <= 16.7 && s.p95 <= 16.7;
        std::printf("%s\n", met ? "all targets met" : "a target was missed");
        status = met ? 0 : 1;
    }
    compositor.terminate();
    compositor.waitForFinished(3000);
    return status;
}
