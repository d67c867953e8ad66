#pragma once

#include "Platform/keychain/KeychainItems.h"

#include <QMap>
#include <QPair>

#include <mutex>

// A keychain in memory for tests. Each operation can be told to fail with a given status; calls are
// counted so a test can tell that the keychain was not touched at all.
class InMemoryKeychain : public KeychainItems {
public:
    enum class Operation { Read, Update, Add, Remove };

    ReadResult read(const QString& service, const QString& account) override;
    std::int32_t update(const QString& service, const QString& account, const QByteArray& data) override;
    std::int32_t add(const QString& service, const QString& account, const QByteArray& data) override;
    std::int32_t remove(const QString& service, const std::optional<QString>& account) override;

    // From now on `operation` answers `status` without touching the items; success clears it.
    void failWith(Operation operation, std::int32_t status);

    void set(const QString& service, const QString& account, const QByteArray& data);
    std::optional<QByteArray> item(const QString& service, const QString& account) const;
    int itemCount() const;
    int callCount() const;

private:
    std::optional<std::int32_t> failure(Operation operation) const;

    mutable std::mutex mutex_;
    QMap<QPair<QString, QString>, QByteArray> items_;
    QMap<Operation, std::int32_t> failures_;
    int calls_ = 0;
};

// Installs a fresh in-memory keychain for its lifetime and restores the previous one afterwards.
class ScopedInMemoryKeychain {
public:
    ScopedInMemoryKeychain();
    ~ScopedInMemoryKeychain();
    ScopedInMemoryKeychain(const ScopedInMemoryKeychain&) = delete;
    ScopedInMemoryKeychain& operator=(const ScopedInMemoryKeychain&) = delete;

    InMemoryKeychain& keychain() { return *keychain_; }

private:
    std::shared_ptr<KeychainItems> previous_;
    std::shared_ptr<InMemoryKeychain> keychain_;
};
