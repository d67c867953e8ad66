#include "DatabaseEncryptionKeyRecovery.h"

#include "Platform/foundation/SecureRandom.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <filesystem>
#include <system_error>

namespace DatabaseEncryptionKeyRecovery {

RecoveryError RecoveryError::randomGeneration(std::int32_t status) {
    return RecoveryError(Kind::RandomGeneration, status,
                         "SecRandomCopyBytes failed (" + std::to_string(status) + ") — cannot mint DB key");
}

RecoveryError RecoveryError::existingEncryptedDatabase() {
    return RecoveryError(Kind::ExistingEncryptedDatabase, 0,
                         "Existing encrypted database key is unavailable; preserving the database and Keychain "
                         "item. Approve Keychain access and restart Pondrel.");
}

RecoveryError RecoveryError::keychainWrite() {
    return RecoveryError(Kind::KeychainWrite, 0, "Keychain rejected the new database encryption key");
}

QString recoverOrMint(const QString& databaseURL, const std::function<std::optional<QString>()>& readKey,
                      const std::function<bool(const QString&)>& writeKey) {
    if (const auto stored = readKey(); stored && stored->size() == 64)
        return *stored;

    if (QFileInfo::exists(databaseURL)) {
        QFile file(databaseURL);
        if (!file.open(QIODevice::ReadOnly))
            throw std::filesystem::filesystem_error("cannot read the database file", databaseURL.toStdString(),
                                                    std::make_error_code(std::errc::permission_denied));
        const QByteArray head = file.read(16);
        file.close();
        static const QByteArray plaintextHeader("SQLite format 3\0", 16);
        if (head != plaintextHeader)
            throw RecoveryError::existingEncryptedDatabase();
    }

    errno = 0;
    const auto bytes = SecureRandom::bytes(32);
    if (!bytes)
        throw RecoveryError::randomGeneration(errno != 0 ? -errno : -1);
    const QString key = QString::fromLatin1(bytes->toHex());
    if (!writeKey(key))
        throw RecoveryError::keychainWrite();
    return key;
}

} // namespace DatabaseEncryptionKeyRecovery
