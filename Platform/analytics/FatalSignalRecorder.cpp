#include "FatalSignalRecorder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <array>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <unistd.h>

namespace {

struct Watched {
    int signal;
    const char* name;
    struct sigaction previous;
};

std::array<Watched, 5> watched{{{SIGSEGV, "SIGSEGV", {}},
                                {SIGABRT, "SIGABRT", {}},
                                {SIGBUS, "SIGBUS", {}},
                                {SIGILL, "SIGILL", {}},
                                {SIGFPE, "SIGFPE", {}}}};

// Prepared before any signal can arrive: the handler only reads these.
char recordPathBuffer[4096];

void onFatalSignal(int signal) {
    for (Watched& w : watched) {
        if (w.signal != signal)
            continue;
        const int fd = ::open(recordPathBuffer, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        if (fd >= 0) {
            [[maybe_unused]] const ssize_t n = ::write(fd, w.name, std::strlen(w.name));
            ::close(fd);
        }
        ::sigaction(signal, &w.previous, nullptr);
        ::raise(signal);
        return;
    }
}

} // namespace

namespace FatalSignalRecorder {

void install(const QString& recordPath) {
    static std::once_flag once;
    std::call_once(once, [&] {
        const QByteArray path = QFile::encodeName(recordPath);
        if (path.isEmpty() || static_cast<size_t>(path.size()) >= sizeof recordPathBuffer)
            return;
        QDir().mkpath(QFileInfo(recordPath).absolutePath());
        std::memcpy(recordPathBuffer, path.constData(), static_cast<size_t>(path.size()) + 1);
        struct sigaction action {};
        action.sa_handler = onFatalSignal;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_NODEFER | SA_RESETHAND;
        for (Watched& w : watched)
            ::sigaction(w.signal, &action, &w.previous);
    });
}

std::optional<QString> takeRecord(const QString& recordPath) {
    QFile file(recordPath);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QString name = QString::fromLatin1(file.read(32)).trimmed();
    file.close();
    QFile::remove(recordPath);
    for (const Watched& w : watched)
        if (name == QLatin1String(w.name))
            return name;
    return std::nullopt; // not a record of ours: dropped
}

} // namespace FatalSignalRecorder
