#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <optional>

// Runs the built PondrelNativeHost as the browser does: bytes on standard input, one frame expected
// on standard output.
struct HostRun {
    bool finished = false;
    QProcess::ExitStatus exitStatus = QProcess::CrashExit;
    int exitCode = -1;
    QByteArray standardOutput;
    QByteArray standardError;
};

QString builtProgram(const QString& relativePath);
QString hostProgram();

HostRun runHost(const QByteArray& input, const QProcessEnvironment& environment);

// The frame's JSON object when `output` is exactly one well-formed reply frame.
std::optional<QJsonObject> singleReplyFrame(const QByteArray& output, QString* problem);

QByteArray frame(const QByteArray& payload);

// A run under ptrace that also counts the processes and threads the program created, so a test can
// tell that nothing was started, not even a child that ended before the program did.
struct TracedRun {
    bool finished = false; // the program ran and exited on its own
    int exitCode = -1;     // -1 when it ended by a signal
    int started = 0;       // fork, vfork and clone calls, its children's included
    QByteArray standardOutput;
    QByteArray standardError;
};

// `input` must fit a pipe's buffer (it is written before the program starts).
TracedRun runTraced(const QString& program, const QStringList& arguments, const QByteArray& input,
                    const QProcessEnvironment& environment);
QByteArray lengthPrefix(quint32 length);
