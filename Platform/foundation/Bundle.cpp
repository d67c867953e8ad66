#include "Bundle.h"

#include "BuildInfo.h"

#include <QFileInfo>

const Bundle& Bundle::main() {
    static const Bundle bundle{
        QString::fromLatin1(BuildInfo::bundleIdentifier),
        QVariantMap{{QStringLiteral("CFBundleVersion"), QString::fromLatin1(BuildInfo::buildNumber)},
                    {QStringLiteral("CFBundleShortVersionString"), QString::fromLatin1(BuildInfo::version)}},
        QStringLiteral(":"),
    };
    return bundle;
}

std::optional<QString> Bundle::pathForResource(const QString& name, const QString& extension,
                                               const QString& subdirectory) const {
    QString path = resourceRoot;
    if (!subdirectory.isEmpty())
        path += QLatin1Char('/') + subdirectory;
    path += QLatin1Char('/') + name;
    if (!extension.isEmpty())
        path += QLatin1Char('.') + extension;
    const QFileInfo info(path);
    if (!info.exists() || !info.isFile())
        return std::nullopt;
    return path;
}
