#include "MentorProbe.h"

#include "Platform/input/testing/XTestDriver.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QImage>
#include <QUrl>

MentorProbe::MentorProbe(const QStringList& allowed) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    env.insert(QStringLiteral("ASAN_OPTIONS"), QStringLiteral("detect_leaks=0"));
    process_.setProcessEnvironment(env);
    process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QStringList arguments;
    for (const QString& bundle : allowed)
        arguments << QStringLiteral("--allow") << bundle;
    process_.start(QStringLiteral(MENTOR_PROBE_PATH), arguments);
    QString rest;
    if (process_.waitForStarted(10000) && awaitLine(QStringLiteral("ready "), 30000, &rest)) {
        pid_ = pid_t(rest.section(QLatin1Char(' '), 0, 0).toInt());
        logFile_ = rest.section(QLatin1Char(' '), 1);
    }
}

MentorProbe::~MentorProbe() {
    if (process_.state() == QProcess::NotRunning)
        return;
    process_.write("quit\n");
    if (!process_.waitForFinished(5000)) {
        process_.kill();
        process_.waitForFinished(3000);
    }
}

void MentorProbe::readLines(int ms) {
    process_.waitForReadyRead(ms);
    while (process_.canReadLine())
        lines_ << QString::fromUtf8(process_.readLine()).trimmed();
}

bool MentorProbe::awaitLine(const QString& prefix, int ms, QString* rest) {
    QDeadlineTimer deadline(ms);
    for (;;) {
        while (process_.canReadLine())
            lines_ << QString::fromUtf8(process_.readLine()).trimmed();
        for (; looked_ < lines_.size(); ++looked_) {
            if (lines_[looked_].startsWith(prefix)) {
                if (rest)
                    *rest = lines_[looked_].mid(prefix.size()).trimmed();
                ++looked_;
                return true;
            }
        }
        if (deadline.hasExpired() || process_.state() != QProcess::Running)
            return false;
        process_.waitForReadyRead(int(std::clamp<qint64>(deadline.remainingTime(), 1, 50)));
        QCoreApplication::processEvents();
    }
}

std::optional<QString> MentorProbe::ask(const QString& command, const QString& answer, int ms) {
    process_.write((command + QLatin1Char('\n')).toUtf8());
    // Answers come after the events already printed; those stay for later waits.
    const int before = looked_;
    QString rest;
    QDeadlineTimer deadline(ms);
    for (;;) {
        while (process_.canReadLine())
            lines_ << QString::fromUtf8(process_.readLine()).trimmed();
        for (int i = lines_.size() - 1; i >= before; --i) {
            if (lines_[i].startsWith(answer + QLatin1Char(' ')) || lines_[i] == answer) {
                const QString found = lines_[i].mid(answer.size()).trimmed();
                lines_.removeAt(i);
                return found;
            }
        }
        if (deadline.hasExpired() || process_.state() != QProcess::Running)
            return std::nullopt;
        process_.waitForReadyRead(50);
    }
}

std::optional<QRect> MentorProbe::rect(const QString& command) {
    const auto answer = ask(command, QStringLiteral("rect"));
    if (!answer)
        return std::nullopt;
    const QStringList v = answer->split(QLatin1Char(' '));
    if (v.size() != 4 || v[2].toInt() <= 0)
        return std::nullopt;
    return QRect(v[0].toInt(), v[1].toInt(), v[2].toInt(), v[3].toInt());
}

std::optional<MentorProbe::Panel> MentorProbe::where() {
    const auto answer = ask(QStringLiteral("where"), QStringLiteral("panel"));
    if (!answer)
        return std::nullopt;
    const QStringList v = answer->split(QLatin1Char(' '));
    if (v.size() != 6)
        return std::nullopt;
    return Panel{v[0] == QLatin1String("1"), v[1],
                 QRect(v[2].toInt(), v[3].toInt(), v[4].toInt(), v[5].toInt())};
}

QString MentorProbe::value() {
    return QUrl::fromPercentEncoding(
        ask(QStringLiteral("value"), QStringLiteral("value")).value_or(QString()).toLatin1());
}

bool MentorProbe::holdsKeyboard() {
    return ask(QStringLiteral("keyboard"), QStringLiteral("keyboard")) == QStringLiteral("1");
}

bool MentorProbe::awaitState(const QString& state, int ms) {
    return awaitLine(QStringLiteral("state ") + state, ms);
}

bool MentorProbe::awaitDismissed(int ms) {
    QDeadlineTimer deadline(ms);
    for (;;) {
        while (process_.canReadLine())
            lines_ << QString::fromUtf8(process_.readLine()).trimmed();
        for (; counted_ < lines_.size(); ++counted_)
            dismissals_ += lines_[counted_] == QLatin1String("dismissed");
        if (dismissals_ > 0 || deadline.hasExpired())
            return dismissals_ > 0;
        process_.waitForReadyRead(50);
    }
}

int MentorProbe::takeDismissals(int settleMs) {
    readLines(settleMs);
    for (; counted_ < lines_.size(); ++counted_)
        dismissals_ += lines_[counted_] == QLatin1String("dismissed");
    const int taken = dismissals_;
    dismissals_ = 0;
    return taken;
}

QString MentorProbe::log() const {
    QFile file(logFile_);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

namespace mentordesktop {

void pressChord(XTestDriver& x) {
    x.chord({XTestDriver::ControlL, XTestDriver::ShiftL}, 58);
    x.sync();
}

void click(XTestDriver& x, QPoint at) {
    x.moveTo(at.x(), at.y());
    x.button(1, true);
    x.button(1, false);
    x.sync();
}

QSize screenSize() {
    QProcess xdotool;
    xdotool.start(QStringLiteral("xdotool"), {QStringLiteral("getdisplaygeometry")});
    xdotool.waitForFinished(5000);
    const QStringList v =
        QString::fromUtf8(xdotool.readAllStandardOutput()).trimmed().split(QLatin1Char(' '));
    return v.size() == 2 ? QSize(v[0].toInt(), v[1].toInt()) : QSize();
}

QImage grabScreen() {
    QProcess import;
    import.start(QStringLiteral("import"),
                 {QStringLiteral("-window"), QStringLiteral("root"), QStringLiteral("png:-")});
    if (!import.waitForFinished(10000))
        return {};
    return QImage::fromData(import.readAllStandardOutput(), "PNG").convertToFormat(QImage::Format_RGB32);
}

} // namespace mentordesktop
