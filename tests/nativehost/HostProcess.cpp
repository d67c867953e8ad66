#include "HostProcess.h"

#include <QJsonDocument>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/ptrace.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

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

namespace {

struct TraceResult {
    int finished;
    int waitStatus;
    int started;
};

// Runs in the forked tracer, a copy of a threaded test program: system calls only, no allocation.
[[noreturn]] void traceProgram(const char* path, char* const* argv, char* const* envp, int input, int output,
                               int error, int result) {
    alarm(30); // a program that never ends takes its tracer with it, and the test sees that
    const pid_t program = fork();
    if (program == 0) {
        dup2(input, STDIN_FILENO);
        dup2(output, STDOUT_FILENO);
        dup2(error, STDERR_FILENO);
        if (ptrace(PTRACE_TRACEME, 0, nullptr, nullptr) != 0)
            _exit(126); // traced already (a debugger): no count is possible
        raise(SIGSTOP);
        execve(path, argv, envp);
        _exit(127);
    }
    close(input);
    close(output);
    close(error);

    TraceResult outcome{0, 0, 0};
    int status = 0;
    if (program > 0 && waitpid(program, &status, __WALL) == program && WIFSTOPPED(status)) {
        ptrace(PTRACE_SETOPTIONS, program, nullptr,
               PTRACE_O_TRACEFORK | PTRACE_O_TRACEVFORK | PTRACE_O_TRACECLONE | PTRACE_O_TRACEEXEC |
                   PTRACE_O_EXITKILL);
        ptrace(PTRACE_CONT, program, nullptr, nullptr);
        pid_t descendants[64];
        int descendantCount = 0;
        for (;;) {
            const pid_t pid = waitpid(-1, &status, __WALL);
            if (pid < 0)
                break; // nothing left to wait for
            if (WIFEXITED(status) || WIFSIGNALED(status)) {
                if (pid == program) {
                    outcome.finished = 1;
                    outcome.waitStatus = status;
                    for (int i = 0; i < descendantCount; ++i)
                        kill(descendants[i], SIGKILL);
                }
                continue;
            }
            if (!WIFSTOPPED(status))
                continue;
            const int event = status >> 16;
            int deliver = 0;
            if (event == PTRACE_EVENT_FORK || event == PTRACE_EVENT_VFORK || event == PTRACE_EVENT_CLONE) {
                ++outcome.started;
                unsigned long child = 0;
                if (ptrace(PTRACE_GETEVENTMSG, pid, nullptr, &child) == 0 && descendantCount < 64)
                    descendants[descendantCount++] = static_cast<pid_t>(child);
            } else if (event == 0 && !(pid != program && WSTOPSIG(status) == SIGSTOP)) {
                deliver = WSTOPSIG(status); // an ordinary signal goes on to the program
            }
            ptrace(PTRACE_CONT, pid, nullptr, reinterpret_cast<void*>(static_cast<long>(deliver)));
        }
    }
    [[maybe_unused]] const ssize_t written = write(result, &outcome, sizeof outcome);
    _exit(0);
}

QByteArray readAll(int fd) {
    QByteArray bytes;
    char buffer[4096];
    for (ssize_t got; (got = read(fd, buffer, sizeof buffer)) != 0;) {
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            break;
        bytes.append(buffer, got);
    }
    close(fd);
    return bytes;
}

} // namespace

TracedRun runTraced(const QString& program, const QStringList& arguments, const QByteArray& input,
                    const QProcessEnvironment& environment) {
    TracedRun run;
    // Everything the tracer needs is prepared before the fork.
    const QByteArray path = program.toLocal8Bit();
    std::vector<QByteArray> argumentBytes{path};
    for (const QString& argument : arguments)
        argumentBytes.push_back(argument.toLocal8Bit());
    std::vector<QByteArray> environmentBytes;
    for (const QString& entry : environment.toStringList())
        environmentBytes.push_back(entry.toLocal8Bit());
    std::vector<char*> argv, envp;
    for (QByteArray& bytes : argumentBytes)
        argv.push_back(bytes.data());
    argv.push_back(nullptr);
    for (QByteArray& bytes : environmentBytes)
        envp.push_back(bytes.data());
    envp.push_back(nullptr);

    int in[2], out[2], err[2], result[2];
    if (input.size() > 60000 || pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0 ||
        pipe2(err, O_CLOEXEC) != 0 || pipe2(result, O_CLOEXEC) != 0) {
        run.standardError = "no pipes for the traced run";
        return run;
    }
    const bool wrote = write(in[1], input.constData(), input.size()) == input.size();
    close(in[1]);

    const pid_t tracer = fork();
    if (tracer == 0) {
        close(out[0]);
        close(err[0]);
        close(result[0]);
        traceProgram(path.constData(), argv.data(), envp.data(), in[0], out[1], err[1], result[1]);
    }
    for (int fd : {in[0], out[1], err[1], result[1]})
        close(fd);
    run.standardOutput = readAll(out[0]);
    run.standardError = readAll(err[0]);
    const QByteArray resultBytes = readAll(result[0]);
    int tracerStatus = 0;
    if (tracer > 0)
        waitpid(tracer, &tracerStatus, 0);

    TraceResult outcome{};
    if (!wrote || tracer < 0 || resultBytes.size() != sizeof outcome) {
        run.standardError += "the tracer failed";
        return run;
    }
    std::memcpy(&outcome, resultBytes.constData(), sizeof outcome);
    run.finished = outcome.finished != 0;
    run.exitCode = WIFEXITED(outcome.waitStatus) ? WEXITSTATUS(outcome.waitStatus) : -1;
    run.started = outcome.started;
    return run;
}
