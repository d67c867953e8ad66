#pragma once

#include "KeychainError.h"

#include <QByteArray>
#include <QString>

#include <optional>

// The general keychain store of data items by account name, for the account client's session.
namespace KeychainStore {

// "com.quorrin.velmorith.desktop-auth", with ".dev" for a development build; fixed on first use.
QString service();

// The item's bytes; none when there is no item. Throws KeychainError for any other failure.
std::optional<QByteArray> readData(const QString& account);
// Replaces the item's value in place, or creates the item. Throws KeychainError.
void saveData(const QByteArray& data, const QString& account);
// Deletes one item; never fails.
void deleteItem(const QString& account);
// Deletes every item of service(); true when none is left (a failure is logged).
bool deleteAll();

} // namespace KeychainStore
