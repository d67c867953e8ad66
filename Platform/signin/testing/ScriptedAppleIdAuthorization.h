#pragma once

#include "Platform/signin/AppleIdAuthorization.h"

#include <mutex>
#include <vector>

// An available Apple ID authorisation whose sheet the test answers: each perform() waits until the
// test completes it (or answers at once with a scripted result).
class ScriptedAppleIdAuthorization : public AppleIdAuthorization {
public:
    bool isAvailable() const override { return true; }
    void perform(const QStringList& scopes, Completion completion) override;

    // Answers the oldest open request; false when none is open.
    bool complete(const std::optional<QByteArray>& identityToken, std::exception_ptr error = nullptr);
    std::size_t openRequests() const;
    std::size_t performCount() const;
    QStringList lastScopes() const;
    // Requests performed from now on are answered at once with this result.
    void answerImmediately(std::optional<QByteArray> identityToken, std::exception_ptr error = nullptr);

private:
    mutable std::mutex mutex_;
    std::vector<Completion> open_;
    std::size_t performed_ = 0;
    QStringList lastScopes_;
    bool immediate_ = false;
    std::optional<QByteArray> immediateToken_;
    std::exception_ptr immediateError_;
};
