// Where the store's key comes from, and what happens to a database whose key is lost.

#include "Database.h"

#include "DatabaseEncryptionKeyRecovery.h"
#include "Keychain.h"
#include "core/Logger.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUuid>

#include <filesystem>
#include <utility>
#include <vector>

namespace {

std::filesystem::path fsPath(const QString& path) { return std::filesystem::path(QFile::encodeName(path).toStdString()); }

} // namespace

QString Database::recoverOrMintEncryptionKey() {
    const bool fileExists = QFileInfo::exists(fileURL_);
    const auto outcome = Keychain::readOutcome(Keychain::Account::DatabaseEncryptionKey);
    using Kind = Keychain::ReadOutcome::Kind;
    if (outcome.kind == Kind::Failure)
        throw DBError::open(QStringLiteral("database key unavailable (keychain status %1) — not minting; will retry")
                                .arg(outcome.status));
    if (outcome.kind == Kind::Found && outcome.text.size() == 64)
        return outcome.text;

    const bool mintingSafe = !fileExists || hasSQLiteHeader(fileURL_);
    if (!mintingSafe) {
        const QString folder = quarantineDatabase(fileURL_);
        Logger::log(QStringLiteral("database: missing encryption key — preserved database and sidecars at ") + folder);
    }
    // A value that is there but unusable is replaced; with none there, another process of ours may be
    // minting at the same moment, and replacing its key would lock it out of the store it just made.
    const MintMode mode = outcome.itemExists ? MintMode::Replace : MintMode::AddOnly;
    try {
        return mintEncryptionKey(fileURL_, mode);
    } catch (const DatabaseEncryptionKeyRecovery::RecoveryError& error) {
        if (error.kind() != DatabaseEncryptionKeyRecovery::RecoveryError::Kind::KeychainWrite ||
            mode != MintMode::AddOnly)
            throw;
        const auto stored = Keychain::readOutcome(Keychain::Account::DatabaseEncryptionKey);
        if (stored.kind != Kind::Found || stored.text.size() != 64)
            throw;
        Logger::log(QStringLiteral("database: another process stored a key first; using it"));
        return stored.text;
    }
}

QString Database::mintEncryptionKey(const QString& databaseURL, MintMode mode) {
    return DatabaseEncryptionKeyRecovery::recoverOrMint(
        databaseURL, [] { return std::optional<QString>(); },
        [mode](const QString& key) {
            const bool stored = mode == MintMode::Replace
                                    ? Keychain::write(Keychain::Account::DatabaseEncryptionKey, key)
                                    : Keychain::add(Keychain::Account::DatabaseEncryptionKey, key) ==
                                          Keychain::AddOutcome::Added;
            if (stored)
                Logger::log(QStringLiteral("database: minted new SQLCipher key and stored in Keychain"));
            return stored;
        });
}

QString Database::quarantineDatabase(const QString& path) {
    const QString folder =
        path + QStringLiteral(".orphaned-") + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
    std::filesystem::create_directory(fsPath(folder)); // no intermediate folders; throws on failure

    const QString name = QFileInfo(path).fileName();
    std::vector<std::pair<QString, QString>> moved;
    for (const char* suffix : {"-wal", "-shm", ""}) {
        const QString from = path + QLatin1String(suffix);
        if (!QFileInfo::exists(from))
            continue;
        const QString to = folder + QLatin1Char('/') + name + QLatin1String(suffix);
        try {
            std::filesystem::rename(fsPath(from), fsPath(to));
        } catch (const std::filesystem::filesystem_error&) {
            for (auto it = moved.rbegin(); it != moved.rend(); ++it) {
                std::error_code ignored;
                std::filesystem::rename(fsPath(it->second), fsPath(it->first), ignored);
            }
            QDir().rmdir(folder); // only when empty
            throw;
        }
        moved.emplace_back(from, to);
    }
    return folder;
}
