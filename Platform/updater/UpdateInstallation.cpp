#include "UpdateInstallation.h"

#include <QDir>
#include <QFileInfo>
#include <QUuid>

#include <archive.h>
#include <archive_entry.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QString errnoText() {
    return QString::fromLocal8Bit(std::strerror(errno));
}

bool isSafeVersionName(const QString& version) {
    if (version.isEmpty() || version.size() > 64 || version.startsWith(u'.'))
        return false;
    for (QChar c : version)
        if (!(c.isDigit() && c.unicode() < 128) && c != u'.')
            return false;
    return true;
}

// Lexically: does `target`, read from the folder `entryFolder` (both relative to the destination),
// stay inside the destination?
bool staysInside(const QString& entryFolder, const QString& target) {
    if (target.isEmpty() || target.startsWith(u'/'))
        return false;
    QStringList path = entryFolder.isEmpty() ? QStringList() : entryFolder.split(u'/', Qt::SkipEmptyParts);
    for (const QString& part : target.split(u'/', Qt::SkipEmptyParts)) {
        if (part == QLatin1String("."))
            continue;
        if (part == QLatin1String("..")) {
            if (path.isEmpty())
                return false;
            path.removeLast();
        } else {
            path.append(part);
        }
    }
    return true;
}

bool hasUnsafeName(const QString& name) {
    if (name.isEmpty() || name.startsWith(u'/'))
        return true;
    for (const QString& part : name.split(u'/', Qt::SkipEmptyParts))
        if (part == QLatin1String(".."))
            return true;
    return false;
}

struct ReadDeleter {
    void operator()(archive* a) const { archive_read_free(a); }
};
struct WriteDeleter {
    void operator()(archive* a) const { archive_write_free(a); }
};

} // namespace

namespace UpdateArchive {

std::optional<QString> extract(const QByteArray& bytes, const QString& destination) {
    if (QFileInfo::exists(destination))
        return QStringLiteral("destination exists");
    if (!QDir().mkpath(destination))
        return QStringLiteral("cannot create the destination");
    const auto fail = [&](const QString& reason) -> std::optional<QString> {
        QDir(destination).removeRecursively();
        return reason;
    };

    std::unique_ptr<archive, ReadDeleter> reader(archive_read_new());
    archive_read_support_filter_all(reader.get());
    archive_read_support_format_tar(reader.get());
    archive_read_support_format_gnutar(reader.get());
    if (archive_read_open_memory(reader.get(), bytes.constData(), static_cast<size_t>(bytes.size())) != ARCHIVE_OK)
        return fail(QStringLiteral("not an archive"));
    std::unique_ptr<archive, WriteDeleter> writer(archive_write_disk_new());
    // Entry names are checked above and then placed under the destination, so the written paths are
    // absolute by design; what libarchive still guards is writing through a link or a "..".
    archive_write_disk_set_options(writer.get(), ARCHIVE_EXTRACT_PERM | ARCHIVE_EXTRACT_SECURE_SYMLINKS |
                                                     ARCHIVE_EXTRACT_SECURE_NODOTDOT | ARCHIVE_EXTRACT_NO_OVERWRITE);

    int entries = 0;
    for (;;) {
        archive_entry* entry = nullptr;
        const int status = archive_read_next_header(reader.get(), &entry);
        if (status == ARCHIVE_EOF)
            break;
        if (status != ARCHIVE_OK)
            return fail(QStringLiteral("unreadable archive entry"));
        const QString name = QString::fromUtf8(archive_entry_pathname(entry));
        if (hasUnsafeName(name))
            return fail(QStringLiteral("archive entry outside the version folder"));
        const mode_t type = archive_entry_filetype(entry);
        if (archive_entry_hardlink(entry))
            return fail(QStringLiteral("hard link in the archive"));
        if (type == AE_IFLNK) {
            const QString target = QString::fromUtf8(archive_entry_symlink(entry));
            QString folder = QFileInfo(name).path();
            if (folder == QLatin1String("."))
                folder.clear();
            if (!staysInside(folder, target))
                return fail(QStringLiteral("link leaving the version folder"));
        } else if (type != AE_IFREG && type != AE_IFDIR) {
            return fail(QStringLiteral("special file in the archive"));
        }
        archive_entry_set_perm(entry, archive_entry_perm(entry) & 0755);
        const QByteArray path = QFile::encodeName(destination + u'/' + name);
        archive_entry_set_pathname(entry, path.constData());
        if (archive_write_header(writer.get(), entry) != ARCHIVE_OK)
            return fail(QStringLiteral("cannot write ") + name);
        const void* block = nullptr;
        size_t size = 0;
        la_int64_t offset = 0;
        for (;;) {
            const int read = archive_read_data_block(reader.get(), &block, &size, &offset);
            if (read == ARCHIVE_EOF)
                break;
            if (read != ARCHIVE_OK || archive_write_data_block(writer.get(), block, size, offset) != ARCHIVE_OK)
                return fail(QStringLiteral("cannot extract ") + name);
        }
        if (archive_write_finish_entry(writer.get()) != ARCHIVE_OK)
            return fail(QStringLiteral("cannot finish ") + name);
        ++entries;
    }
    if (archive_write_close(writer.get()) != ARCHIVE_OK)
        return fail(QStringLiteral("cannot finish the extraction"));
    if (entries == 0)
        return fail(QStringLiteral("empty archive"));
    return std::nullopt;
}

} // namespace UpdateArchive

std::optional<UpdateInstallation> UpdateInstallation::forProgram(const QString& programPath) {
    const QFileInfo program(programPath);
    const QString real = program.canonicalFilePath();
    if (real.isEmpty())
        return std::nullopt;
    // <root>/versions/<v>/bin/Pondrel
    const QFileInfo binFolder(QFileInfo(real).path());
    const QFileInfo versionFolder(binFolder.path());
    const QFileInfo versionsFolder(versionFolder.path());
    if (binFolder.fileName() != QLatin1String("bin") || versionsFolder.fileName() != QLatin1String("versions") ||
        !isSafeVersionName(versionFolder.fileName()))
        return std::nullopt;
    UpdateInstallation installation(versionsFolder.path());
    if (installation.currentVersion() != versionFolder.fileName())
        return std::nullopt;
    const QByteArray root = QFile::encodeName(installation.root());
    const QByteArray versions = QFile::encodeName(installation.versionsDirectory());
    if (::access(root.constData(), W_OK) != 0 || ::access(versions.constData(), W_OK) != 0)
        return std::nullopt;
    return installation;
}

std::optional<QString> UpdateInstallation::currentVersion() const {
    const QFileInfo link(currentLink());
    if (!link.isSymLink())
        return std::nullopt;
    const QString target = link.symLinkTarget(); // absolute
    const QFileInfo version(target);
    if (QFileInfo(version.path()).canonicalFilePath() != QFileInfo(versionsDirectory()).canonicalFilePath() ||
        !isSafeVersionName(version.fileName()))
        return std::nullopt;
    return version.fileName();
}

std::optional<QString> UpdateInstallation::stage(const QByteArray& archive, const QString& version) const {
    if (!isSafeVersionName(version))
        return QStringLiteral("unusable version name");
    const QString incoming = versionDirectory(version) + QStringLiteral(".incoming");
    QDir(incoming).removeRecursively(); // left by an interrupted attempt
    if (std::optional<QString> error = UpdateArchive::extract(archive, incoming))
        return error;
    const QFileInfo program(incoming + QStringLiteral("/bin/Pondrel"));
    if (!program.isFile() || !program.isExecutable()) {
        QDir(incoming).removeRecursively();
        return QStringLiteral("the archive holds no bin/Pondrel");
    }
    const QString target = versionDirectory(version);
    if (QFileInfo::exists(target) && currentVersion() != version)
        QDir(target).removeRecursively(); // an earlier staging of the same version
    const QByteArray from = QFile::encodeName(incoming);
    const QByteArray to = QFile::encodeName(target);
    if (::rename(from.constData(), to.constData()) != 0) {
        const QString reason = errnoText();
        QDir(incoming).removeRecursively();
        return QStringLiteral("cannot move the version into place: ") + reason;
    }
    return std::nullopt;
}

std::optional<QString> UpdateInstallation::activate(const QString& version) const {
    if (!isSafeVersionName(version) || !QFileInfo(versionDirectory(version) + QStringLiteral("/bin/Pondrel")).isFile())
        return QStringLiteral("version ") + version + QStringLiteral(" is not staged");
    const std::optional<QString> previous = currentVersion();
    const QString temporary = root_ + QStringLiteral("/.current-") + QUuid::createUuid().toString(QUuid::Id128);
    const QByteArray linkPath = QFile::encodeName(temporary);
    const QByteArray target = QFile::encodeName(QStringLiteral("versions/") + version);
    if (::symlink(target.constData(), linkPath.constData()) != 0)
        return QStringLiteral("cannot make the link: ") + errnoText();
    const QByteArray current = QFile::encodeName(currentLink());
    if (::rename(linkPath.constData(), current.constData()) != 0) {
        const QString reason = errnoText();
        ::unlink(linkPath.constData());
        return QStringLiteral("cannot switch current: ") + reason;
    }
    // Keep the new version and the one it replaces; anything older goes.
    const QDir versions(versionsDirectory());
    for (const QString& entry : versions.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden)) {
        if (entry == version || (previous && entry == *previous))
            continue;
        QDir(versions.filePath(entry)).removeRecursively();
    }
    return std::nullopt;
}
