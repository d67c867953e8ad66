#include "support/TempRoot.h"

#include "Platform/foundation/Paths.h"
#include "Platform/foundation/UserDefaults.h"
#include "core/Logger.h"

#include <QDir>

namespace {
QString currentRoot;
}

TempRoot::TempRoot() : previousRoot_(currentRoot) {
    QDir().mkpath(dir_.path() + "/home");
    QDir().mkpath(dir_.path() + "/config");
    currentRoot = dir_.path();
    Paths::setRootForTesting(currentRoot);
    UserDefaults::reloadSharedForTesting();
    Logger::resetForTesting();
}

TempRoot::~TempRoot() {
    currentRoot = previousRoot_;
    Paths::setRootForTesting(currentRoot);
    UserDefaults::reloadSharedForTesting();
    Logger::resetForTesting();
}

QString TempRoot::dataDirectory() const { return Paths::dataDirectory(); }
