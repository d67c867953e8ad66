#include "InMemoryKeychain.h"

std::optional<std::int32_t> InMemoryKeychain::failure(Operation operation) const {
    const auto it = failures_.constFind(operation);
    if (it == failures_.constEnd())
        return std::nullopt;
    return *it;
}

KeychainItems::ReadResult InMemoryKeychain::read(const QString& service, const QString& account) {
    std::lock_guard guard(mutex_);
    ++calls_;
    if (auto status = failure(Operation::Read))
        return {*status, {}};
    const auto it = items_.constFind({service, account});
    if (it == items_.constEnd())
        return {KeychainStatus::itemNotFound, {}};
    return {KeychainStatus::success, *it};
}

std::int32_t InMemoryKeychain::update(const QString& service, const QString& account, const QByteArray& data) {
    std::lock_guard guard(mutex_);
    ++calls_;
    if (auto status = failure(Operation::Update))
        return *status;
    const auto it = items_.find({service, account});
    if (it == items_.end())
        return KeychainStatus::itemNotFound;
    *it = data;
    return KeychainStatus::success;
}

std::int32_t InMemoryKeychain::add(const QString& service, const QString& account, const QByteArray& data) {
    std::lock_guard guard(mutex_);
    ++calls_;
    if (auto status = failure(Operation::Add))
        return *status;
    if (items_.contains({service, account}))
        return KeychainStatus::duplicateItem;
    items_.insert({service, account}, data);
    return KeychainStatus::success;
}

std::int32_t InMemoryKeychain::remove(const QString& service, const std::optional<QString>& account) {
    std::lock_guard guard(mutex_);
    ++calls_;
    if (auto status = failure(Operation::Remove))
        return *status;
    int removed = 0;
    for (auto it = items_.begin(); it != items_.end();) {
        if (it.key().first == service && (!account || it.key().second == *account)) {
            it = items_.erase(it);
            ++removed;
        } else {
            ++it;
        }
    }
    return removed > 0 ? KeychainStatus::success : KeychainStatus::itemNotFound;
}

void InMemoryKeychain::failWith(Operation operation, std::int32_t status) {
    std::lock_guard guard(mutex_);
    if (status == KeychainStatus::success)
        failures_.remove(operation);
    else
        failures_.insert(operation, status);
}

void InMemoryKeychain::set(const QString& service, const QString& account, const QByteArray& data) {
    std::lock_guard guard(mutex_);
    items_.insert({service, account}, data);
}

std::optional<QByteArray> InMemoryKeychain::item(const QString& service, const QString& account) const {
    std::lock_guard guard(mutex_);
    const auto it = items_.constFind({service, account});
    if (it == items_.constEnd())
        return std::nullopt;
    return *it;
}

int InMemoryKeychain::itemCount() const {
    std::lock_guard guard(mutex_);
    return static_cast<int>(items_.size());
}

int InMemoryKeychain::callCount() const {
    std::lock_guard guard(mutex_);
    return calls_;
}

ScopedInMemoryKeychain::ScopedInMemoryKeychain()
    : previous_(KeychainItems::current()), keychain_(std::make_shared<InMemoryKeychain>()) {
    KeychainItems::install(keychain_);
}

ScopedInMemoryKeychain::~ScopedInMemoryKeychain() { KeychainItems::install(previous_); }
