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
QByteArray lengthPrefix(quint32 length);
