#include "ReplacingFile.h"

#include <QByteArray>
#include <QDir>
#include <QFile>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

ReplacingFile::ReplacingFile(const QString& folder, const QString& name) {
    if (name.isEmpty() || name.contains(QLatin1Char('/')) || name == QLatin1String(".") ||
        name == QLatin1String("..")) {
        error_ = QStringLiteral("not a plain file name: ") + name;
        return;
    }
    path_ = QDir(folder).filePath(name);
    QByteArray pattern = QFile::encodeName(path_ + QStringLiteral(".XXXXXX"));
    // mkostemp creates with O_EXCL and mode 0600: an existing entry, a link included, is never opened.
    const int fd = ::mkostemp(pattern.data(), O_CLOEXEC);
    if (fd < 0) {
        fail(QStringLiteral("cannot create a file in ") + folder, errno);
        return;
    }
    fd_ = fd;
    temporary_ = QFile::decodeName(pattern);
}

ReplacingFile::~ReplacingFile() {
    abandon();
}

void ReplacingFile::fail(const QString& what, int error) {
    error_ = what + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(error));
}

bool ReplacingFile::write(const char* data, std::size_t size) {
    if (fd_ < 0)
        return false;
    while (size > 0) {
        const ssize_t n = ::write(fd_, data, size);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            fail(QStringLiteral("cannot write ") + temporary_, errno);
            return false;
        }
        data += n;
        size -= std::size_t(n);
    }
    return true;
}

bool ReplacingFile::commit() {
    if (fd_ < 0)
        return false;
    const int fd = fd_;
    fd_ = -1;
    const QByteArray temporary = QFile::encodeName(temporary_);
    if (::close(fd) != 0) {
        fail(QStringLiteral("cannot close ") + temporary_, errno);
        ::unlink(temporary.constData());
        temporary_.clear();
        return false;
    }
    // rename(2) replaces a file or a link at the name and never follows one.
    if (::rename(temporary.constData(), QFile::encodeName(path_).constData()) != 0) {
        fail(QStringLiteral("cannot rename to ") + path_, errno);
        ::unlink(temporary.constData());
        temporary_.clear();
        return false;
    }
    temporary_.clear();
    return true;
}

void ReplacingFile::abandon() {
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
    if (!temporary_.isEmpty()) {
        ::unlink(QFile::encodeName(temporary_).constData());
        temporary_.clear();
    }
}
