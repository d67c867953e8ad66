#include "BuildEnvironment.h"

#include "BuildInfo.h"
#include "Platform/foundation/Paths.h"

namespace {

QString infoString(const Bundle& bundle, const char* key) {
    const QVariant value = bundle.infoDictionary.value(QString::fromLatin1(key));
    return value.typeId() == QMetaType::QString ? value.toString() : QStringLiteral("?");
}

} // namespace

namespace BuildEnvironment {

QJsonObject identity(const Bundle& bundle, const Bundle& mainBundle) {
    const bool devBundle = mainBundle.bundleIdentifier.value_or(QString()).endsWith(QStringLiteral(".dev"));
    const QString devSuffix = devBundle ? QStringLiteral(".dev") : QString();
    return QJsonObject{
        {QStringLiteral("apiBaseURL"), QString::fromLatin1(BuildInfo::apiBaseURL)},
        {QStringLiteral("authBypass"), false},
        {QStringLiteral("authKeychainService"), QStringLiteral("com.quorrin.velmorith.desktop-auth") + devSuffix},
        {QStringLiteral("build"), infoString(bundle, "CFBundleVersion")},
        {QStringLiteral("bundleID"), bundle.bundleIdentifier.value_or(QStringLiteral("com.quorrin.velmorith"))},
        {QStringLiteral("callbackScheme"), QStringLiteral("quorrin-velmorith")},
        {QStringLiteral("dataDirectoryName"), QString::fromLatin1(Paths::dataDirectoryName)},
        {QStringLiteral("environment"), QStringLiteral("production")},
        {QStringLiteral("keychainService"), QStringLiteral("com.quorrin.velmorith") + devSuffix},
        {QStringLiteral("localBuild"), false},
        {QStringLiteral("remoteShareEnabled"), true},
        {QStringLiteral("updaterEnabled"), true},
        {QStringLiteral("version"), infoString(bundle, "CFBundleShortVersionString")},
    };
}

} // namespace BuildEnvironment
