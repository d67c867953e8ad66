#include "NativeMessagingHostInstaller.h"

#include "Platform/updater/UpdateInstallation.h"

#include "BuildInfo.h"
#include "core/Logger.h"
#include "Platform/foundation/Paths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <QtConcurrent/QtConcurrentRun>

namespace {

// The browsers' data folders below the user's configuration folder, in order. Arc has no Linux
// build; Chrome Canary's Linux counterpart is the unstable channel.
const QStringList& browserRoots() {
    static const QStringList roots{
        QStringLiteral("google-chrome"),
        QStringLiteral("google-chrome-beta"),
        QStringLiteral("google-chrome-unstable"),
        QStringLiteral("chromium"),
        QStringLiteral("BraveSoftware/Brave-Browser"),
        QStringLiteral("microsoft-edge"),
        QStringLiteral("vivaldi"),
    };
    return roots;
}

QStringList builtInExtensionIDs() {
    QStringList ids;
    for (const char* id : BuildInfo::browserExtensionIDs)
        ids.append(QString::fromLatin1(id));
    return ids;
}

bool isExtensionID(const QString& id) {
    if (id.size() != 32)
        return false;
    for (const QChar c : id)
        if (c < QLatin1Char('a') || c > QLatin1Char('p'))
            return false;
    return true;
}

bool writeManifest(const QString& folder, const QString& manifest, const QByteArray& data, QString* error) {
    if (!QDir().mkpath(folder)) {
        *error = QStringLiteral("cannot create folder");
        return false;
    }
    QSaveFile file(manifest);
    if (!file.open(QIODevice::WriteOnly) || file.write(data) != data.size() || !file.commit()) {
        *error = file.errorString();
        return false;
    }
    return true;
}

} // namespace

namespace NativeMessagingHostInstaller {

QString hostPath() {
    return hostPath(QCoreApplication::applicationFilePath());
}

QString hostPath(const QString& programPath) {
    // In an updatable installation the manifests name the "current" link, so an update that switches
    // it never leaves the browsers pointing at a version that is later removed.
    if (const std::optional<UpdateInstallation> installation = UpdateInstallation::forProgram(programPath))
        return installation->currentLink() + QStringLiteral("/bin/") + QLatin1String(hostProgramName);
    return QFileInfo(programPath).absolutePath() + QLatin1Char('/') + QLatin1String(hostProgramName);
}

QFuture<void> installIfNeeded(const QStringList& extraExtensionIDs) {
    return installIfNeeded(hostPath(), extraExtensionIDs);
}

QFuture<void> installIfNeeded(const QString& hostPath, const QStringList& extraExtensionIDs) {
    const QFileInfo host(hostPath);
    if (!host.isFile() || !host.isExecutable()) {
        Logger::log(QStringLiteral("native host: %1 not in bundle — extension handshake unavailable")
                        .arg(QLatin1String(hostProgramName)));
        return QtFuture::makeReadyFuture();
    }
    return QtConcurrent::run([hostPath, extraExtensionIDs] {
        const QString configDirectory = Paths::configDirectory();
        if (configDirectory.isEmpty())
            return;
        const QStringList written = install(hostPath, configDirectory, extraExtensionIDs);
        if (written.isEmpty()) {
            Logger::log(QStringLiteral("native host: manifests up to date"));
            return;
        }
        QStringList browsers;
        for (const QString& manifest : written)
            browsers.append(QFileInfo(QFileInfo(manifest).absolutePath()).dir().dirName());
        Logger::log(QStringLiteral("native host: wrote %1 manifest(s): %2")
                        .arg(written.size())
                        .arg(browsers.join(QStringLiteral(", "))));
    });
}

QStringList manifestFolders(const QString& configDirectory) {
    QStringList folders;
    for (const QString& relativeRoot : browserRoots())
        folders << configDirectory + QLatin1Char('/') + relativeRoot +
                       QStringLiteral("/NativeMessagingHosts");
    return folders;
}

QStringList install(const QString& hostPath, const QString& configDirectory,
                    const QStringList& extraExtensionIDs) {
    const QByteArray data = manifestData(hostPath, extraExtensionIDs);
    QStringList written;
    for (const QString& relativeRoot : browserRoots()) {
        const QString root = configDirectory + QLatin1Char('/') + relativeRoot;
        if (!QFileInfo(root).isDir())
            continue; // a browser that is not installed gets nothing
        const QString folder = root + QStringLiteral("/NativeMessagingHosts");
        const QString manifest = folder + QLatin1Char('/') + QLatin1String(manifestFileName);

        QFile existing(manifest);
        if (existing.open(QIODevice::ReadOnly) && existing.readAll() == data)
            continue;
        existing.close();

        QString error;
        if (writeManifest(folder, manifest, data, &error))
            written.append(manifest);
        else
            Logger::log(QStringLiteral("native host: could not write %1: %2").arg(manifest, error));
    }
    return written;
}

QByteArray manifestData(const QString& hostPath, const QStringList& extraExtensionIDs) {
    // QJsonObject keeps its keys sorted, so the output is the same on every run.
    const QJsonObject manifest{
        {QStringLiteral("allowed_origins"), QJsonArray::fromStringList(allowedOrigins(extraExtensionIDs))},
        {QStringLiteral("description"),
         QStringLiteral("Pondrel desktop status for the Pondrel browser extension")},
        {QStringLiteral("name"), QLatin1String(hostName)},
        {QStringLiteral("path"), hostPath},
        {QStringLiteral("type"), QStringLiteral("stdio")},
    };
    return QJsonDocument(manifest).toJson(QJsonDocument::Indented);
}

QStringList allowedOrigins(const QStringList& extraExtensionIDs) {
    QStringList ids = builtInExtensionIDs();
    for (const QString& extra : extraExtensionIDs) {
        const QString id = extra.trimmed().toLower();
        if (isExtensionID(id) && !ids.contains(id))
            ids.append(id);
    }
    QStringList origins;
    for (const QString& id : ids)
        origins.append(QStringLiteral("chrome-extension://%1/").arg(id));
    return origins;
}

} // namespace NativeMessagingHostInstaller
