#include "Paths.h"

#include <QDir>
#include <QStandardPaths>

#include <mutex>

namespace {
std::mutex rootMutex;
QString testRoot;

QString root() {
    std::lock_guard lock(rootMutex);
    return testRoot;
}
} // namespace

namespace Paths {

QString homeDirectory() {
    const QString r = root();
    return r.isEmpty() ? QDir::homePath() : r + QStringLiteral("/home");
}

QString configDirectory() {
    const QString r = root();
    return r.isEmpty() ? QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
                       : r + QStringLiteral("/config");
}

QString dataDirectory() { return homeDirectory() + QLatin1Char('/') + QLatin1String(dataDirectoryName); }

QString preferencesDirectory() { return configDirectory() + QStringLiteral("/com.quorrin.velmorith/preferences"); }

QString applicationsDirectory() {
    const QString r = root();
    return (r.isEmpty() ? QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)
                        : r + QStringLiteral("/data")) +
           QStringLiteral("/applications");
}

void setRootForTesting(const QString& newRoot) {
    std::lock_guard lock(rootMutex);
    testRoot = newRoot;
}

} // namespace Paths
