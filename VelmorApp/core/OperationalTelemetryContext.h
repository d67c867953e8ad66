#pragma once

#include "Platform/foundation/Bundle.h"

#include <QString>
#include <QVariantMap>

// The operational fields every analytics event carries, tying it to a version, a build and one
// run of the process.
namespace OperationalTelemetryContext {

// One upper-case UUID per process, created on first use, never stored.
QString runtimeSessionID();

// `properties` with "app_version", "build_number", "diagnostic_schema_version",
// "runtime_session_id" and "local_test_build" set, replacing any sender values of those names.
QVariantMap enrich(QVariantMap properties, const Bundle& bundle);

} // namespace OperationalTelemetryContext
