#pragma once

#include <QString>

#include <cstdint>
#include <functional>
#include <optional>
#include <stdexcept>

// Where the database key comes from when the stored one is missing: a new key is minted only while
// no database that might need the old key is present.
namespace DatabaseEncryptionKeyRecovery {

class RecoveryError : public std::runtime_error {
public:
    enum class Kind { RandomGeneration, ExistingEncryptedDatabase, KeychainWrite };

    static RecoveryError randomGeneration(std::int32_t status);
    static RecoveryError existingEncryptedDatabase();
    static RecoveryError keychainWrite();

    Kind kind() const { return kind_; }
    std::int32_t status() const { return status_; } // RandomGeneration

private:
    RecoveryError(Kind kind, std::int32_t status, const std::string& description)
        : std::runtime_error(description), kind_(kind), status_(status) {}
    Kind kind_;
    std::int32_t status_;
};

// The stored key when `readKey` yields exactly 64 characters; otherwise, unless a file that is not a
// plaintext SQLite database exists at `databaseURL`, a new key of 64 lowercase hexadecimal digits
// stored through `writeKey`. Throws RecoveryError, or a file-system error when the file cannot be read.
QString recoverOrMint(const QString& databaseURL, const std::function<std::optional<QString>()>& readKey,
                      const std::function<bool(const QString&)>& writeKey);

} // namespace DatabaseEncryptionKeyRecovery
