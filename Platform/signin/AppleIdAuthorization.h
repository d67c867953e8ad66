#pragma once

#include <QByteArray>
#include <QStringList>

#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>

// The error an Apple ID authorisation ends with (a user's cancellation is 1001).
class AppleAuthorizationError : public std::runtime_error {
public:
    enum class Code { unknown = 1000, canceled = 1001, invalidResponse = 1002, notHandled = 1003, failed = 1004 };

    explicit AppleAuthorizationError(Code code);
    Code code() const { return code_; }
    int rawCode() const { return static_cast<int>(code_); }

private:
    Code code_;
};

// Sign in with Apple: the system's sheet asks for the given scopes and answers with the identity
// token of an Apple ID credential. Linux has no such service: its back end is unavailable.
class AppleIdAuthorization {
public:
    // The identity token's bytes (none when the credential carried none), or the error.
    using Completion = std::function<void(const std::optional<QByteArray>& identityToken, std::exception_ptr error)>;

    virtual ~AppleIdAuthorization() = default;
    virtual bool isAvailable() const = 0;
    // Calls `completion` once, on any thread.
    virtual void perform(const QStringList& scopes, Completion completion) = 0;

    static std::shared_ptr<AppleIdAuthorization> shared();
    static void install(std::shared_ptr<AppleIdAuthorization> authorization);
};

class UnavailableAppleIdAuthorization : public AppleIdAuthorization {
public:
    bool isAvailable() const override { return false; }
    void perform(const QStringList& scopes, Completion completion) override;
};
