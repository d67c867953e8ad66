#include "InstallShareId.h"

#include "Platform/foundation/SecureRandom.h"
#include "Platform/foundation/UserDefaults.h"

#include <QUuid>

#include <mutex>

namespace {
const QString storageKey = QStringLiteral("share.installId");
}

namespace InstallShareId {

QString current() {
    static std::mutex creation; // two first calls on different threads must agree
    std::lock_guard lock(creation);
    UserDefaults& defaults = UserDefaults::standard();
    if (auto stored = defaults.stringForKey(storageKey); stored && stored->size() > 11)
        return *stored;

    QString identifier;
    if (auto random = SecureRandom::bytes(7))
        identifier = QString::fromLatin1(random->toHex());
    else
        identifier = QUuid::createUuid().toString(QUuid::Id128).toLower().left(14);
    defaults.set(storageKey, identifier);
    return identifier;
}

} // namespace InstallShareId
