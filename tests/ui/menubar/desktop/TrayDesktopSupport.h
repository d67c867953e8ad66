#pragma once

// The tray probe (tests/ui/menubar/tray_probe.cc) and trayer on the test desktop, for the status
// item's desktop tests.

#include "support/AtspiReader.h"
#include "support/GalleryCheck.h"
#include "support/RequiredPrograms.h"

#include "Platform/tray/testing/XTraySelection.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QRect>
#include <QStringList>
#include <QTemporaryDir>
#include <QThread>

#include <optional>

namespace traytest {

// Runs the main thread's events (a D-Bus peer of the probe may be this process) until `done` or `ms`.
inline bool waitUntil(const std::function<bool()>& done, int ms) {
    QDeadlineTimer deadline(ms);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(2);
    }
    return true;
}

inline std::optional<QRect> parseRect(const QString& text) {
    const QStringList v = text.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (v.size() < 4)
        return std::nullopt;
    return QRect(v[0].toInt(), v[1].toInt(), v[2].toInt(), v[3].toInt());
}

class Probe {
public:
    explicit Probe(const QProcessEnvironment& base = QProcessEnvironment::systemEnvironment()) {
        QProcessEnvironment env = base;
        env.insert(QStringLiteral("DISPLAY"), testDisplay());
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        env.insert(QStringLiteral("ASAN_OPTIONS"), QStringLiteral("detect_leaks=0"));
        // Preferences and the log of its own (the chord is read from the preferences).
        env.insert(QStringLiteral("HOME"), home_.path());
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), home_.path() + QStringLiteral("/config"));
        process_.setProcessEnvironment(env);
        process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process_.start(QStringLiteral(TRAY_PROBE_PATH), {});
    }
    ~Probe() {
        if (process_.state() == QProcess::NotRunning)
            return;
        send("quit");
        if (!process_.waitForFinished(3000)) {
            process_.kill();
            process_.waitForFinished(2000);
        }
    }

    bool started() { return process_.waitForStarted(5000); }
    void send(const QString& command) {
        process_.write((command + QLatin1Char('\n')).toUtf8());
        process_.waitForBytesWritten(2000);
    }
    // The rest of the next line starting with `prefix`; every line read on the way is kept.
    std::optional<QString> await(const QString& prefix, int ms = 5000) {
        std::optional<QString> found;
        waitUntil(
            [&] {
                while (process_.canReadLine()) {
                    const QString line = QString::fromUtf8(process_.readLine()).trimmed();
                    seen_ << line;
                    if (line.startsWith(prefix)) {
                        found = line.mid(prefix.size()).trimmed();
                        return true;
                    }
                }
                return process_.state() != QProcess::Running;
            },
            ms);
        return found;
    }
    std::optional<QRect> awaitRect(const QString& prefix, int ms = 5000) {
        const auto rest = await(prefix + QLatin1Char(' '), ms);
        return rest ? parseRect(*rest) : std::nullopt;
    }
    QString state() {
        send("state");
        return await(QStringLiteral("state ")).value_or(QStringLiteral("no answer"));
    }
    // Lines read since the last call, after `ms` more of them.
    QStringList drain(int ms = 0) {
        waitUntil(
            [&] {
                while (process_.canReadLine())
                    seen_ << QString::fromUtf8(process_.readLine()).trimmed();
                return false;
            },
            ms);
        while (process_.canReadLine())
            seen_ << QString::fromUtf8(process_.readLine()).trimmed();
        return std::exchange(seen_, {});
    }
    QString log() const {
        QFile file(home_.path() + QStringLiteral("/.velmor-coach/velmor.log"));
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }

private:
    QTemporaryDir home_;
    QProcess process_;
    QStringList seen_;
};

// trayer at the top right of the screen, 120 x 24, as the desktop's XEmbed tray.
class Trayer {
public:
    explicit Trayer(const QStringList& look = {QStringLiteral("--transparent"), QStringLiteral("false")}) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DISPLAY"), testDisplay());
        process_.setProcessEnvironment(env);
        process_.setProcessChannelMode(QProcess::ForwardedOutputChannel);
        process_.setStandardErrorFile(QProcess::nullDevice());
        process_.start(QStringLiteral("trayer"),
                       QStringList{QStringLiteral("--edge"), QStringLiteral("top"), QStringLiteral("--align"),
                                   QStringLiteral("right"), QStringLiteral("--widthtype"),
                                   QStringLiteral("pixel"), QStringLiteral("--width"), QStringLiteral("120"),
                                   QStringLiteral("--height"), QStringLiteral("24")} +
                           look);
        process_.waitForStarted(5000);
        waitUntil([this] { return selection_.owner() != 0; }, 5000);
    }
    ~Trayer() { stop(); }
    void stop() {
        if (process_.state() == QProcess::NotRunning)
            return;
        process_.terminate();
        if (!process_.waitForFinished(2000)) {
            process_.kill();
            process_.waitForFinished(2000);
        }
        waitUntil([this] { return selection_.owner() == 0; }, 2000);
    }
    bool running() { return selection_.owner() != 0; }
    XTraySelection& selection() { return selection_; }

private:
    XTraySelection selection_;
    QProcess process_;
};

// A picture of the screen for people to look at: build/ui-gallery/<area>/<name>.png. Its views live
// in another process, so the gallery check cannot see their labels here; the popover's column and
// the status item's images pass it in their own pictures (popover/, menubar/status-images-*).
inline void saveScreen(XTraySelection& x, const QRect& rect, const QString& name,
                       const QString& area = QStringLiteral("menubar")) {
    QString build = qEnvironmentVariable("PONDREL_BUILD_DIR");
    const QString dir = build + QStringLiteral("/ui-gallery/") + area;
    QDir().mkpath(dir);
    x.grabRoot(rect).save(dir + QLatin1Char('/') + name + QStringLiteral(".png"));
    reportUncheckedGalleryPicture(area, name,
                                  QStringLiteral("a screen capture of another process; its views are "
                                                 "checked in their own pictures"));
}

} // namespace traytest
