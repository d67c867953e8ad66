#pragma once

#include <QElapsedTimer>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <chrono>
#include <sys/types.h>

namespace desktop {

// The write-back probe (tests/desktop/fixtures/writeback_probe.cc) in one of its modes: `serve`
// plays Pondrel, `own` another app that owns the clipboard, `read` a reader of the clipboard.
class WritebackProbe {
public:
    explicit WritebackProbe(const QStringList& arguments, const QString& home) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        env.insert(QStringLiteral("ASAN_OPTIONS"), QStringLiteral("detect_leaks=0"));
        env.insert(QStringLiteral("HOME"), home);
        process_.setProcessEnvironment(env);
        process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process_.start(QStringLiteral(WRITEBACK_PROBE_PATH), arguments);
        process_.waitForStarted(10000);
    }
    ~WritebackProbe() {
        if (process_.state() == QProcess::NotRunning)
            return;
        process_.write("quit\n");
        if (!process_.waitForFinished(1000)) {
            process_.kill();
            process_.waitForFinished(3000);
        }
    }

    static QString encode(const QString& text) { return QString::fromLatin1(QUrl::toPercentEncoding(text)); }
    static QString decode(const QString& text) { return QUrl::fromPercentEncoding(text.toLatin1()); }

    // The first line starting with `prefix`, or an empty text after `timeout`.
    QString readLine(const QString& prefix, std::chrono::milliseconds timeout = std::chrono::seconds(10)) {
        QElapsedTimer timer;
        timer.start();
        while (timer.elapsed() < timeout.count()) {
            while (process_.canReadLine()) {
                const QString line = QString::fromUtf8(process_.readLine()).trimmed();
                if (line.startsWith(prefix))
                    return line;
            }
            process_.waitForReadyRead(50);
        }
        return {};
    }

    // Sends a command with its (encoded) argument and returns the answer line starting with `answer`.
    QString ask(const QString& command, const QString& argument, const QString& answer,
                std::chrono::milliseconds timeout = std::chrono::seconds(10)) {
        process_.write((command + (argument.isNull() ? QString() : QLatin1Char(' ') + encode(argument)) +
                        QLatin1Char('\n'))
                           .toUtf8());
        return readLine(answer, timeout);
    }

    QProcess& process() { return process_; }

private:
    QProcess process_;
};

} // namespace desktop
