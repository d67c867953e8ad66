#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// Where an updatable Pondrel lives: <root>/versions/<version>/bin/Pondrel for every installed version,
// and <root>/current, a symbolic link to the version that starts. Installing a staged version is one
// rename(2) of a new link over "current", so a start always finds a whole version.
class UpdateInstallation {
public:
    // The installation the running program belongs to: its real path is
    // <root>/versions/<v>/bin/Pondrel, <root>/current names that same version, and <root> and its
    // versions folder are writable. None anywhere else (a development build, a system package).
    static std::optional<UpdateInstallation> forProgram(const QString& programPath);
    explicit UpdateInstallation(QString root) : root_(std::move(root)) {}

    const QString& root() const { return root_; }
    QString versionsDirectory() const { return root_ + QStringLiteral("/versions"); }
    QString versionDirectory(const QString& version) const { return versionsDirectory() + u'/' + version; }
    QString currentLink() const { return root_ + QStringLiteral("/current"); }
    QString currentProgram() const { return currentLink() + QStringLiteral("/bin/Pondrel"); }
    // The version "current" names; none when it is missing or not a link into versions/.
    std::optional<QString> currentVersion() const;

    // Extracts a verified archive into versions/<version>.incoming and renames it into place whole.
    // An error text when anything is wrong; then nothing is left behind.
    std::optional<QString> stage(const QByteArray& archive, const QString& version) const;
    // Points "current" at a staged version in one rename, then removes every version but the new one
    // and the one it replaces. An error text when it could not switch; "current" is then untouched.
    std::optional<QString> activate(const QString& version) const;

private:
    QString root_;
};

namespace UpdateArchive {

// Extracts a tar archive (optionally compressed) into `destination`, which must not exist yet.
// Refused whole: absolute names, "..", links whose target leaves the destination, hard links,
// devices and other special files. set-id bits are dropped. An error text on failure.
std::optional<QString> extract(const QByteArray& archive, const QString& destination);

} // namespace UpdateArchive
