#pragma once

#include <QString>
#include <QVariantMap>

#include <optional>

// The program's identity and resources, as the application bundle provides them elsewhere.
// The main bundle's resources are compiled in (":/..."); other bundles may point at a folder.
struct Bundle {
    std::optional<QString> bundleIdentifier;
    QVariantMap infoDictionary; // "CFBundleVersion", "CFBundleShortVersionString"
    QString resourceRoot;       // a folder path or ":" for the compiled-in resources

    static const Bundle& main();

    // The path of resource `name`.`extension` in `subdirectory` (empty: the top level), if it exists.
    std::optional<QString> pathForResource(const QString& name, const QString& extension,
                                           const QString& subdirectory = {}) const;
};
