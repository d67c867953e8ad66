#pragma once

#include "telemetry/CredentialReadHealth.h"

#include <QString>

#include <cstdint>
#include <utility>

// The database key's keychain item, and the health of its last read.
namespace Keychain {

enum class Account { DatabaseEncryptionKey };
QString accountName(Account account); // "database_encryption_key"

// "com.quorrin.velmorith", or "com.quorrin.velmorith.dev" for a development build; fixed on first use.
QString service();

struct ReadOutcome {
    enum class Kind { Found, NotFound, Failure };
    Kind kind = Kind::NotFound;
    QString text;              // Found
    std::int32_t status = 0;   // Failure: the keychain status
    bool itemExists = false;   // NotFound: an item is there, but its value is not text

    static ReadOutcome found(QString text) { return {Kind::Found, std::move(text), 0, true}; }
    static ReadOutcome notFound() { return {Kind::NotFound, {}, 0, false}; }
    static ReadOutcome unreadable() { return {Kind::NotFound, {}, 0, true}; }
    static ReadOutcome failure(std::int32_t status) { return {Kind::Failure, {}, status, false}; }
};

// Reads the item and records the read's health.
ReadOutcome readOutcome(Account account);
// Stores `secret` as the item's value, replacing an existing value in place. False for an empty text
// (without a keychain call) and when the keychain refuses.
bool write(Account account, const QString& secret);
// Creates the item only when there is none: Taken when another writer stored one first.
enum class AddOutcome { Added, Taken, Refused };
AddOutcome add(Account account, const QString& secret);
// Deletes every item of service(); true when none is left.
bool deleteAll();

// The health of the last read of the database key: NotAttempted until the first read.
CredentialReadHealth lastReadHealth();
void resetLastReadHealthForTesting();

} // namespace Keychain
