#include "KeychainStore.h"

#include "Platform/foundation/Bundle.h"
#include "Platform/keychain/KeychainItems.h"
#include "core/Logger.h"

namespace KeychainStore {

QString service() {
    static const QString value = [] {
        const auto& identifier = Bundle::main().bundleIdentifier;
        const bool development = identifier && identifier->endsWith(QStringLiteral(".dev"));
        return development ? QStringLiteral("com.quorrin.velmorith.desktop-auth.dev")
                           : QStringLiteral("com.quorrin.velmorith.desktop-auth");
    }();
    return value;
}

std::optional<QByteArray> readData(const QString& account) {
    const auto result = KeychainItems::current()->read(service(), account);
    if (result.status == KeychainStatus::itemNotFound)
        return std::nullopt;
    if (result.status != KeychainStatus::success)
        throw KeychainError(result.status);
    return result.data;
}

void saveData(const QByteArray& data, const QString& account) {
    // Replace in place: deleting first would lose the stored session whenever the add then fails.
    auto items = KeychainItems::current();
    std::int32_t status = items->update(service(), account, data);
    if (status == KeychainStatus::itemNotFound) {
        status = items->add(service(), account, data);
        if (status == KeychainStatus::duplicateItem) // created meanwhile by another caller
            status = items->update(service(), account, data);
    }
    if (status != KeychainStatus::success)
        throw KeychainError(status);
}

void deleteItem(const QString& account) { KeychainItems::current()->remove(service(), account); }

bool deleteAll() {
    const std::int32_t status = KeychainItems::current()->remove(service(), std::nullopt);
    if (status == KeychainStatus::success || status == KeychainStatus::itemNotFound)
        return true;
    Logger::log(QStringLiteral("KeychainStore: deleteAll failed: %1").arg(status));
    return false;
}

} // namespace KeychainStore
