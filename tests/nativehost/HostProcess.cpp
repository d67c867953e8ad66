#include "HostProcess.h"

#include <QJsonDocument>
#include <cstdio>
#include <cstring>

QString builtProgram(const QString& relativePath) {
    return qEnvironmentVariable("PONDREL_BUILD_DIR") + QLatin1Char('/') + relativePath;
}

QString hostProgram() {
    return builtProgram(QStringLiteral("VelmorApp/PondrelNativeHost"));
}

HostRun runHost(const QByteArray& input, const QProcessEnvironment& environment) {
    QProcess process;
    process.setProcessEnvironment(environment);
    process.start(hostProgram(), {QStringLiteral("chrome-extension://ignoredignoredignoredignoredigno/")});
    HostRun run;
    if (!process.waitForStarted(10000)) {
        run.standardError = (hostProgram() + ": " + process.errorString()).toUtf8();
        return run;
    }
    if (!input.isEmpty())
        process.write(input);
    process.closeWriteChannel();
    run.finished = process.state() == QProcess::NotRunning || process.waitForFinished(20000);
    if (!run.finished) {
        process.kill();
        process.waitForFinished(2000);
    }
    run.exitStatus = process.exitStatus();
    run.exitCode = process.exitCode();
    run.standardOutput = process.readAllStandardOutput();
    run.standardError = process.readAllStandardError();
    return run;
}

std::optional<QJsonObject> singleReplyFrame(const QByteArray& output, QString* problem) {
    if (output.size() < 4) {
        *problem = QStringLiteral("no length prefix (%1 bytes)").arg(output.size());
        return std::nullopt;
    }
    quint32 length = 0;
    std::memcpy(&length, output.constData(), 4);
    const QByteArray text = output.mid(4);
    if (length != static_cast<quint32>(text.size())) {
        *problem = QStringLiteral("prefix %1 but %2 bytes follow").arg(length).arg(text.size());
        return std::nullopt;
    }
    if (text.contains('\n')) {
        *problem = QStringLiteral("reply holds a line break: %1").arg(QString::fromUtf8(text));
        return std::nullopt;
    }
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(text, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject()) {
        *problem = QStringLiteral("reply is not a JSON object: %1").arg(QString::fromUtf8(text));
        return std::nullopt;
    }
    return document.object();
}

QByteArray lengthPrefix(quint32 length) {
    QByteArray bytes(4, '\0');
    std::memcpy(bytes.data(), &length, 4);
    return bytes;
}

QByteArray frame(const QByteArray& payload) {
    return lengthPrefix(static_cast<quint32>(payload.size())) + payload;
}
