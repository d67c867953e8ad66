#include "OperationalTelemetryContext.h"

#include <QUuid>

namespace {

QString infoText(const Bundle& bundle, const char* key) {
    const QVariant value = bundle.infoDictionary.value(QLatin1String(key));
    return value.typeId() == QMetaType::QString ? value.toString() : QStringLiteral("unknown");
}

} // namespace

namespace OperationalTelemetryContext {

QString runtimeSessionID() {
    static const QString id = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
    return id;
}

QVariantMap enrich(QVariantMap properties, const Bundle& bundle) {
    properties.insert(QStringLiteral("app_version"), infoText(bundle, "CFBundleShortVersionString"));
    properties.insert(QStringLiteral("build_number"), infoText(bundle, "CFBundleVersion"));
    properties.insert(QStringLiteral("diagnostic_schema_version"), 1);
    properties.insert(QStringLiteral("runtime_session_id"), runtimeSessionID());
    // Only the key's presence counts; its value is never read or sent.
    properties.insert(QStringLiteral("local_test_build"),
                      bundle.infoDictionary.contains(QStringLiteral("PondrelLocalTestCommit")));
    return properties;
}

} // namespace OperationalTelemetryContext
