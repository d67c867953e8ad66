#include "UninstallLeftovers.h"

#include "NativeMessagingHostInstaller.h"
#include "UrlSchemeRegistrar.h"

#include "Platform/foundation/Paths.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace {

bool present(const QString& path) {
    return QFileInfo(path).isSymLink() || QFileInfo::exists(path);
}

// Removes a file of ours; false when it is still there.
bool removeFile(const QString& path) {
    if (!present(path))
        return true;
    QFile::remove(path);
    return !present(path);
}

std::optional<QByteArray> readAll(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return file.readAll();
}

} // namespace

namespace UninstallLeftovers {

Locations defaultLocations() {
    return {Paths::applicationsDirectory(), Paths::configDirectory(), {}};
}

QString mimeappsWithoutOurs(const QString& existing, const QString& desktopFileName) {
    const QStringList lines = existing.split(QLatin1Char('\n'));
    QStringList kept;
    for (const QString& line : lines) {
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        const QString trimmed = line.trimmed();
        if (equals < 0 || trimmed.startsWith(QLatin1Char('#')) || trimmed.startsWith(QLatin1Char('['))) {
            kept << line;
            continue;
        }
        const QStringList values = line.mid(equals + 1).split(QLatin1Char(';'), Qt::SkipEmptyParts);
        QStringList others;
        for (const QString& value : values)
            if (value.trimmed() != desktopFileName)
                others << value;
        if (others.size() == values.size()) {
            kept << line; // not ours: byte for byte
            continue;
        }
        if (!others.isEmpty())
            kept << line.left(equals + 1) + others.join(QLatin1Char(';')) + QLatin1Char(';');
    }
    return kept.join(QLatin1Char('\n'));
}

QStringList remove(const Locations& locations) {
    QStringList stayed;
    const QString entry =
        locations.applicationsDirectory + QLatin1Char('/') + UrlSchemeRegistrar::desktopFileName;
    if (!removeFile(entry))
        stayed << entry;

    const QString mimeapps = locations.configDirectory + QStringLiteral("/mimeapps.list");
    if (QFileInfo(mimeapps).isFile() && !QFileInfo(mimeapps).isSymLink()) {
        const std::optional<QByteArray> bytes =
            locations.readFile ? locations.readFile(mimeapps) : readAll(mimeapps);
        if (!bytes) {
            stayed << mimeapps; // unreadable: left as it is
        } else {
            const QString before = QString::fromUtf8(*bytes);
            const QString after = mimeappsWithoutOurs(before, UrlSchemeRegistrar::desktopFileName);
            if (after != before) {
                QSaveFile out(mimeapps);
                if (!out.open(QIODevice::WriteOnly) || out.write(after.toUtf8()) < 0 || !out.commit())
                    stayed << mimeapps;
            }
        }
    }

    for (const QString& folder : NativeMessagingHostInstaller::manifestFolders(locations.configDirectory)) {
        const QString manifest =
            folder + QLatin1Char('/') + QLatin1String(NativeMessagingHostInstaller::manifestFileName);
        if (!removeFile(manifest))
            stayed << manifest;
    }
    const QString autostart =
        locations.configDirectory + QStringLiteral("/autostart/") + UrlSchemeRegistrar::desktopFileName;
    if (!removeFile(autostart))
        stayed << autostart;
    return stayed;
}

} // namespace UninstallLeftovers
