#include "ScriptedAppleIdAuthorization.h"

void ScriptedAppleIdAuthorization::perform(const QStringList& scopes, Completion completion) {
    std::unique_lock lock(mutex_);
    ++performed_;
    lastScopes_ = scopes;
    if (immediate_) {
        const auto token = immediateToken_;
        const auto error = immediateError_;
        lock.unlock();
        completion(token, error);
        return;
    }
    open_.push_back(std::move(completion));
}

bool ScriptedAppleIdAuthorization::complete(const std::optional<QByteArray>& identityToken, std::exception_ptr error) {
    Completion completion;
    {
        std::lock_guard lock(mutex_);
        if (open_.empty())
            return false;
        completion = std::move(open_.front());
        open_.erase(open_.begin());
    }
    completion(identityToken, error);
    return true;
}

std::size_t ScriptedAppleIdAuthorization::openRequests() const {
    std::lock_guard lock(mutex_);
    return open_.size();
}

std::size_t ScriptedAppleIdAuthorization::performCount() const {
    std::lock_guard lock(mutex_);
    return performed_;
}

QStringList ScriptedAppleIdAuthorization::lastScopes() const {
    std::lock_guard lock(mutex_);
    return lastScopes_;
}

void ScriptedAppleIdAuthorization::answerImmediately(std::optional<QByteArray> identityToken, std::exception_ptr error) {
    std::lock_guard lock(mutex_);
    immediate_ = true;
    immediateToken_ = std::move(identityToken);
    immediateError_ = error;
}
