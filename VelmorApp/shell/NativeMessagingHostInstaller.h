#pragma once

#include <QByteArray>
#include <QFuture>
#include <QString>
#include <QStringList>

// Writes the native-messaging manifest that lets the companion browser extension start
// PondrelNativeHost into every Chromium-family browser the user has.
namespace NativeMessagingHostInstaller {

inline constexpr const char* hostName = "com.quorrin.pondrel";
inline constexpr const char* manifestFileName = "com.quorrin.pondrel.json";
inline constexpr const char* hostProgramName = "PondrelNativeHost";

// Where the host program is installed: beside the running Pondrel.
QString hostPath();
// The host beside `programPath`, or in the installation's "current" version when it is updatable.
QString hostPath(const QString& programPath);

// Called once at launch on the main thread; returns at once. The manifests are written on a worker
// thread; the future is only for callers that want to wait (nobody in the app does).
// `extraExtensionIDs` are the configuration's "native_host_extension_ids".
QFuture<void> installIfNeeded(const QStringList& extraExtensionIDs = {});
QFuture<void> installIfNeeded(const QString& hostPath, const QStringList& extraExtensionIDs);

// Writes the manifests below `configDirectory` (the user's configuration folder) and returns the
// manifest files it wrote; up-to-date ones and absent browsers are skipped.
QStringList install(const QString& hostPath, const QString& configDirectory,
                    const QStringList& extraExtensionIDs);

// The folders a manifest goes into below `configDirectory`, present browsers or not.
QStringList manifestFolders(const QString& configDirectory);

// The manifest's bytes: pretty-printed, keys sorted, so equal inputs give equal bytes.
QByteArray manifestData(const QString& hostPath, const QStringList& extraExtensionIDs);

// "chrome-extension://<id>/" for the built-in identifiers, then each valid new extra one.
QStringList allowedOrigins(const QStringList& extraExtensionIDs);

} // namespace NativeMessagingHostInstaller
