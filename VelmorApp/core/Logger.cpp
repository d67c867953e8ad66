#include "Logger.h"

#include "Platform/foundation/Paths.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <mutex>

namespace {

constexpr std::uint64_t rotationCheckInterval = 1000;
constexpr qint64 rotationThresholdBytes = 10'485'760;

std::mutex& lock() {
    static std::mutex mutex;
    return mutex;
}

// Guarded by lock().
std::uint64_t writeCounter = 0;
QString cachedFileURL;

QString fileURLLocked() {
    if (cachedFileURL.isEmpty()) {
        const QString folder = Paths::dataDirectory();
        QDir().mkpath(folder); // a failure shows up as failed writes, which are ignored
        cachedFileURL = folder + QStringLiteral("/velmor.log");
    }
    return cachedFileURL;
}

void appendToFile(const QString& path, const QByteArray& bytes) {
    const QByteArray native = QFile::encodeName(path);
    const int fd = ::open(native.constData(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0)
        return;
    qsizetype written = 0;
    while (written < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + written, static_cast<size_t>(bytes.size() - written));
        if (n <= 0)
            break;
        written += n;
    }
    ::close(fd);
}

void rotateIfNeededLocked(const QString& path) {
    const QFileInfo info(path);
    if (!info.exists() || info.size() <= rotationThresholdBytes)
        return;
    const QString rotated = info.absolutePath() + QStringLiteral("/velmor.log.1");
    QFile::remove(rotated);
    QFile::rename(path, rotated);
}

} // namespace

namespace Logger {

void log(const QString& message) {
    // The time is taken before the lock, so under contention lines may be slightly out of order.
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    const QByteArray line = (QLatin1Char('[') + stamp + QStringLiteral("] ") + message + QLatin1Char('\n')).toUtf8();

    std::lock_guard guard(lock());
    const QString path = fileURLLocked();
    appendToFile(path, line);
    std::fwrite(line.constData(), 1, static_cast<size_t>(line.size()), stderr);
    std::fflush(stderr);
    if (++writeCounter % rotationCheckInterval == 0)
        rotateIfNeededLocked(path);
}

QString fileURL() {
    std::lock_guard guard(lock());
    return fileURLLocked();
}

void resetForTesting() {
    std::lock_guard guard(lock());
    writeCounter = 0;
    cachedFileURL.clear();
}

} // namespace Logger
