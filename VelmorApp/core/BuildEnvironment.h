#pragma once

#include "Platform/foundation/Bundle.h"

#include <QJsonObject>

namespace BuildEnvironment {

// The build identity printed by "--build-identity": 13 keys of strings and Booleans.
// The keychain services always follow the main bundle, whatever bundle is given.
QJsonObject identity(const Bundle& bundle, const Bundle& mainBundle = Bundle::main());

} // namespace BuildEnvironment
