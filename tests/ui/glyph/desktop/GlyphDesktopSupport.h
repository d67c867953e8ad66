#pragma once

// The glyph on the test desktop, seen from outside as a user and the window system see it: the probe
// program (the real capture engine and the shell's widget factory) beside an allowed app, the X
// server's own answers (window geometry, the active window, root grabs) and XTest input.
#include "DesktopSupport.h"
#include "support/AtspiReader.h"
#include "support/RequiredPrograms.h"

#include "Platform/input/testing/XTestDriver.h"

#include <QDBusArgument>
#include <QDeadlineTimer>
#include <QImage>
#include <QProcess>
#include <QRect>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QThread>
#include <gtest/gtest.h>

#include <chrono>
#include <optional>

namespace glyph_desktop {

using namespace std::chrono_literals;

// Runs a program to its end (at most 10 s) and answers its standard output; empty when it failed.
inline QString run(const QString& program, const QStringList& arguments, const QByteArray& input = {}) {
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForStarted(5000))
        return {};
    if (!input.isEmpty())
        process.write(input);
    process.closeWriteChannel();
    if (!process.waitForFinished(10000)) {
        process.kill();
        process.waitForFinished(2000);
        return {};
    }
    return process.exitCode() == 0 ? QString::fromUtf8(process.readAllStandardOutput()) : QString();
}

inline QByteArray runBytes(const QString& program, const QStringList& arguments) {
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForStarted(5000) || !process.waitForFinished(10000))
        return {};
    return process.readAllStandardOutput();
}

// The X server's geometry of a window (root coordinates, device pixels).
inline std::optional<QRect> xGeometry(quint64 window) {
    const QString out = run(QStringLiteral("xdotool"), {QStringLiteral("getwindowgeometry"),
                                                        QStringLiteral("--shell"), QString::number(window)});
    const auto value = [&](const char* key) -> std::optional<int> {
        const QRegularExpression re(QStringLiteral("^%1=(-?\\d+)$").arg(QLatin1String(key)),
                                    QRegularExpression::MultilineOption);
        const auto m = re.match(out);
        if (!m.hasMatch())
            return std::nullopt;
        return m.captured(1).toInt();
    };
    const auto x = value("X"), y = value("Y"), w = value("WIDTH"), h = value("HEIGHT");
    if (!x || !y || !w || !h)
        return std::nullopt;
    return QRect(*x, *y, *w, *h);
}

// The window manager's active window (_NET_ACTIVE_WINDOW), 0 when none.
inline quint64 activeWindow() {
    const QString out =
        run(QStringLiteral("xprop"), {QStringLiteral("-root"), QStringLiteral("_NET_ACTIVE_WINDOW")});
    const auto m = QRegularExpression(QStringLiteral("# (0x[0-9a-fA-F]+)")).match(out);
    return m.hasMatch() ? m.captured(1).toULongLong(nullptr, 16) : 0;
}

// Makes `window` the active one: a program's own request may be refused by the window manager
// (focus-stealing prevention), so the manager is asked too. Whether it became active.
inline bool activate(quint64 window, std::chrono::milliseconds within = 10s) {
    if (window == 0)
        return false;
    QDeadlineTimer deadline(within);
    while (!deadline.hasExpired()) {
        if (activeWindow() == window)
            return true;
        run(QStringLiteral("wmctrl"), {QStringLiteral("-i"), QStringLiteral("-a"), QString::number(window)});
        desktop::waitUntil([&] { return activeWindow() == window; }, 1s);
    }
    return activeWindow() == window;
}

// The first top-level window of a process with this name in its title.
inline quint64 windowOf(qint64 pid, const QString& name) {
    QDeadlineTimer deadline(5000);
    while (!deadline.hasExpired()) {
        const QString out =
            run(QStringLiteral("xdotool"),
                {QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--pid"),
                 QString::number(pid), QStringLiteral("--name"), name});
        const QString first = out.section(QLatin1Char('\n'), 0, 0).trimmed();
        if (!first.isEmpty())
            return first.toULongLong();
        QThread::msleep(50);
    }
    return 0;
}

// What the screen shows in `area` (root grab, composited when a compositor runs).
inline QImage rootGrab(const QRect& area) {
    const QByteArray png = runBytes(
        QStringLiteral("import"),
        {QStringLiteral("-window"), QStringLiteral("root"), QStringLiteral("-crop"),
         QStringLiteral("%1x%2+%3+%4").arg(area.width()).arg(area.height()).arg(area.x()).arg(area.y()),
         QStringLiteral("png:-")});
    return QImage::fromData(png, "PNG").convertToFormat(QImage::Format_RGB32);
}

inline int pixelsNear(const QImage& image, QColor colour, int tolerance = 40) {
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (std::abs(c.red() - colour.red()) <= tolerance &&
                std::abs(c.green() - colour.green()) <= tolerance &&
                std::abs(c.blue() - colour.blue()) <= tolerance)
                ++count;
        }
    return count;
}

// The X resources' dpi for the programs started next.
inline bool mergeResources(const QByteArray& resources) {
    QProcess xrdb;
    xrdb.start(QStringLiteral("xrdb"), {QStringLiteral("-merge")});
    if (!xrdb.waitForStarted(5000))
        return false;
    xrdb.write(resources);
    xrdb.closeWriteChannel();
    return xrdb.waitForFinished(5000) && xrdb.exitCode() == 0;
}

// glyph_probe on the test display.
class GlyphProbe {
public:
    struct State {
        QString state;
        bool ordered = false;
        bool mapped = false;
        double alpha = 0;
        bool compositing = false;
    };
    struct Where {
        quint64 window = 0;
        QRect frame;   // the window, device pixels
        QRect content; // the glyph or card itself
    };

    explicit GlyphProbe(const QStringList& arguments = {QStringLiteral("--allow"),
                                                        QStringLiteral("chat_fixture")}) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        env.insert(QStringLiteral("QT_LINUX_ACCESSIBILITY_ALWAYS_ON"), QStringLiteral("1"));
        env.insert(QStringLiteral("ASAN_OPTIONS"), QStringLiteral("detect_leaks=0"));
        process_.setProcessEnvironment(env);
        process_.setProcessChannelMode(QProcess::SeparateChannels);
        process_.setStandardErrorFile(QStringLiteral(PONDREL_BUILD_DIR) + QStringLiteral("/glyph-probe.log"),
                                      QIODevice::Append);
        process_.start(QStringLiteral(GLYPH_PROBE_PATH), arguments);
        if (process_.waitForStarted(10000))
            if (const auto ready = await(QStringLiteral("ready "), 15000))
                pid_ = ready->toLongLong();
    }
    ~GlyphProbe() {
        if (process_.state() == QProcess::NotRunning)
            return;
        process_.write("quit\n");
        if (!process_.waitForFinished(5000)) {
            process_.kill();
            process_.waitForFinished(2000);
        }
    }

    bool started() const { return pid_ > 0; }
    qint64 pid() const { return pid_; }

    // The next line starting with `prefix` (the rest of it); every line read on the way is kept.
    std::optional<QString> await(const QString& prefix, int ms = 5000) {
        QDeadlineTimer deadline(ms);
        for (;;) {
            while (process_.canReadLine()) {
                const QString line = QString::fromUtf8(process_.readLine()).trimmed();
                seen_ << line;
                if (line.startsWith(prefix))
                    return line.mid(prefix.size());
            }
            if (deadline.hasExpired() || process_.state() != QProcess::Running)
                return std::nullopt;
            process_.waitForReadyRead(int(std::clamp<qint64>(deadline.remainingTime(), 1, 50)));
        }
    }
    std::optional<QString> ask(const QString& command) {
        process_.write((command + QLatin1Char('\n')).toUtf8());
        process_.waitForBytesWritten(2000);
        return await(command + QLatin1Char(' '));
    }
    std::optional<State> state() {
        const auto line = ask(QStringLiteral("state"));
        if (!line)
            return std::nullopt;
        const QStringList parts = line->split(QLatin1Char(' '));
        State s;
        s.state = parts.value(0);
        for (const QString& part : parts.mid(1)) {
            const QString key = part.section(QLatin1Char('='), 0, 0),
                          value = part.section(QLatin1Char('='), 1);
            if (key == QLatin1String("ordered"))
                s.ordered = value == QLatin1String("1");
            else if (key == QLatin1String("mapped"))
                s.mapped = value == QLatin1String("1");
            else if (key == QLatin1String("alpha"))
                s.alpha = value.toDouble();
            else if (key == QLatin1String("compositing"))
                s.compositing = value == QLatin1String("1");
        }
        return s;
    }
    std::optional<Where> where() {
        const auto line = ask(QStringLiteral("where"));
        const QStringList v = line ? line->split(QLatin1Char(' ')) : QStringList();
        if (v.size() != 9)
            return std::nullopt;
        return Where{v[0].toULongLong(), QRect(v[1].toInt(), v[2].toInt(), v[3].toInt(), v[4].toInt()),
                     QRect(v[5].toInt(), v[6].toInt(), v[7].toInt(), v[8].toInt())};
    }
    // The followed composer, Qt's global coordinates (logical pixels).
    std::optional<QRectF> field() {
        const auto line = ask(QStringLiteral("field"));
        const QStringList v = line ? line->split(QLatin1Char(' ')) : QStringList();
        if (v.size() != 4)
            return std::nullopt;
        return QRectF(v[0].toDouble(), v[1].toDouble(), v[2].toDouble(), v[3].toDouble());
    }
    int moves() { return ask(QStringLiteral("moves")).value_or(QStringLiteral("-1")).toInt(); }
    double cpu() { return ask(QStringLiteral("cpu")).value_or(QStringLiteral("-1")).toDouble(); }
    QStringList seen() const { return seen_; }

    // Waits (running this program's events too) until `done` holds of the probe's state.
    bool waitForState(const std::function<bool(const State&)>& done, int ms = 5000) {
        QDeadlineTimer deadline(ms);
        while (!deadline.hasExpired()) {
            if (const auto s = state(); s && done(*s))
                return true;
            QThread::msleep(20);
        }
        return false;
    }

private:
    QProcess process_;
    qint64 pid_ = 0;
    QStringList seen_;
};

// The glyph's content rectangle (device pixels) docked above a composer given in Qt's coordinates.
inline QRect dockedGlyph(const QRectF& field, double ratio) {
    const double x = field.x() + field.width() - 30;
    const double y = field.y() - 8 - 30;
    return QRect(qRound(x * ratio), qRound(y * ratio), qRound(30 * ratio), qRound(30 * ratio));
}

inline bool near(const QRect& a, const QRect& b, int tolerance) {
    return std::abs(a.x() - b.x()) <= tolerance && std::abs(a.y() - b.y()) <= tolerance &&
           std::abs(a.width() - b.width()) <= tolerance && std::abs(a.height() - b.height()) <= tolerance;
}

// The glyph docked above the field it follows, as the X server has it.
struct Docked {
    QRectF field; // Qt's coordinates
    GlyphProbe::Where where;
    QRect x11; // the glyph's window on the server
};

// Waits until the server has the glyph's window docked above the field the probe follows (both read
// afresh each time: capture may publish the field anew meanwhile); none when that never holds.
inline std::optional<Docked> dockedWithin(GlyphProbe& probe, double ratio, int tolerance,
                                          std::chrono::milliseconds within = 5s) {
    std::optional<Docked> docked;
    desktop::waitUntil(
        [&] {
            const auto field = probe.field();
            const auto where = probe.where();
            const auto x11 = where ? xGeometry(where->window) : std::nullopt;
            if (field && where && x11 && *x11 == where->frame &&
                near(*x11, dockedGlyph(*field, ratio), tolerance)) {
                docked = Docked{*field, *where, *x11};
                return true;
            }
            return false;
        },
        within);
    return docked;
}

inline void click(XTestDriver& x, QPoint at) {
    x.moveTo(at.x(), at.y());
    x.button(1, true);
    x.button(1, false);
    x.sync();
}

inline void type(XTestDriver& x, const QString& text) {
    for (const QChar c : text)
        x.chord({}, desktop::usKeycodes().at(c));
    x.sync();
}

// A compositing manager on the test display for as long as it lives.
class Compositor {
public:
    Compositor() {
        process_.start(QStandardPaths::findExecutable(QStringLiteral("xcompmgr")), {QStringLiteral("-n")});
        process_.waitForStarted(5000);
    }
    ~Compositor() {
        process_.terminate();
        if (!process_.waitForFinished(3000)) {
            process_.kill();
            process_.waitForFinished(2000);
        }
    }
    bool running() const { return process_.state() == QProcess::Running; }

private:
    QProcess process_;
};

inline bool isFocused(AtspiReader& reader, const AtspiObject& object) {
    return reader.has(object, AtspiState::focused);
}

inline QString textOf(AtspiReader& reader, const AtspiObject& object) {
    const QDBusMessage reply =
        reader.call(object, QStringLiteral("org.a11y.atspi.Text"), QStringLiteral("GetText"), {0, -1});
    return reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty()
               ? reply.arguments().front().toString()
               : QString();
}


} // namespace glyph_desktop
