#include "Keychain.h"

#include "Platform/foundation/Bundle.h"
#include "Platform/keychain/KeychainItems.h"
#include "core/Logger.h"

#include <QStringDecoder>

#include <mutex>

namespace {

std::mutex& healthLock() {
    static std::mutex mutex;
    return mutex;
}

// Guarded by healthLock().
CredentialReadHealth lastReadHealthValue = CredentialReadHealth::NotAttempted;

void setLastReadHealth(CredentialReadHealth health) {
    std::lock_guard guard(healthLock());
    lastReadHealthValue = health;
}

bool isDevelopmentBuild() {
    const auto& identifier = Bundle::main().bundleIdentifier;
    return identifier && identifier->endsWith(QStringLiteral(".dev"));
}

} // namespace

namespace Keychain {

QString accountName(Account account) {
    switch (account) {
    case Account::DatabaseEncryptionKey:
        break;
    }
    return QStringLiteral("database_encryption_key");
}

QString service() {
    static const QString value =
        isDevelopmentBuild() ? QStringLiteral("com.quorrin.velmorith.dev") : QStringLiteral("com.quorrin.velmorith");
    return value;
}

ReadOutcome readOutcome(Account account) {
    const auto result = KeychainItems::current()->read(service(), accountName(account));
    setLastReadHealth(CredentialReadHealths::keychainStatus(result.status));
    if (result.status == KeychainStatus::itemNotFound)
        return ReadOutcome::notFound();
    if (result.status != KeychainStatus::success) {
        Logger::log(QStringLiteral("keychain: read(%1) failed: %2").arg(accountName(account)).arg(result.status));
        return ReadOutcome::failure(result.status);
    }
    QStringDecoder utf8(QStringDecoder::Utf8);
    const QString text = utf8.decode(result.data);
    if (utf8.hasError()) {
        setLastReadHealth(CredentialReadHealth::InvalidData);
        return ReadOutcome::unreadable();
    }
    return ReadOutcome::found(text);
}

bool write(Account account, const QString& secret) {
    if (secret.isEmpty())
        return false;
    auto items = KeychainItems::current();
    const QString name = accountName(account);
    const QByteArray data = secret.toUtf8();
    const std::int32_t updated = items->update(service(), name, data);
    if (updated == KeychainStatus::success)
        return true;
    if (updated != KeychainStatus::itemNotFound) {
        Logger::log(QStringLiteral("keychain: update(%1) failed: %2").arg(name).arg(updated));
        return false;
    }
    const std::int32_t added = items->add(service(), name, data);
    if (added == KeychainStatus::success)
        return true;
    Logger::log(QStringLiteral("keychain: add(%1) failed: %2").arg(name).arg(added));
    return false;
}

AddOutcome add(Account account, const QString& secret) {
    if (secret.isEmpty())
        return AddOutcome::Refused;
    const QString name = accountName(account);
    const std::int32_t added = KeychainItems::current()->add(service(), name, secret.toUtf8());
    if (added == KeychainStatus::success)
        return AddOutcome::Added;
    if (added == KeychainStatus::duplicateItem)
        return AddOutcome::Taken;
    Logger::log(QStringLiteral("keychain: add(%1) failed: %2").arg(name).arg(added));
    return AddOutcome::Refused;
}

bool deleteAll() {
    const std::int32_t status = KeychainItems::current()->remove(service(), std::nullopt);
    if (status == KeychainStatus::success || status == KeychainStatus::itemNotFound)
        return true;
    Logger::log(QStringLiteral("keychain: deleteAll failed: %1").arg(status));
    return false;
}

CredentialReadHealth lastReadHealth() {
    std::lock_guard guard(healthLock());
    return lastReadHealthValue;
}

void resetLastReadHealthForTesting() { setLastReadHealth(CredentialReadHealth::NotAttempted); }

} // namespace Keychain
