#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

// A keychain call that failed, with the keychain's status. Its text is "Keychain error " + status.
class KeychainError : public std::runtime_error {
public:
    explicit KeychainError(std::int32_t status)
        : std::runtime_error("Keychain error " + std::to_string(status)), status_(status) {}
    std::int32_t status() const { return status_; }

private:
    std::int32_t status_;
};
