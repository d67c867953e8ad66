#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <memory>
#include <optional>

// Status codes of keychain calls. They keep the meanings callers already test for.
namespace KeychainStatus {
inline constexpr std::int32_t success = 0;
inline constexpr std::int32_t itemNotFound = -25300;
inline constexpr std::int32_t duplicateItem = -25299;
inline constexpr std::int32_t authFailed = -25293;            // access denied
inline constexpr std::int32_t userCanceled = -128;            // the user dismissed an unlock prompt
inline constexpr std::int32_t interactionNotAllowed = -25308; // locked, and no prompt could be shown
inline constexpr std::int32_t notAvailable = -25291;          // no keychain service on this session
inline constexpr std::int32_t internalComponent = -26276;     // any other failure of the service
} // namespace KeychainStatus

// Generic-password items of the desktop keychain, addressed by service and account. Calls are
// synchronous and may run on any thread. A keychain that is locked, absent or refuses access answers
// with a failure status, never with itemNotFound: callers treat itemNotFound as "there is no such
// secret" and may act on it.
class KeychainItems {
public:
    virtual ~KeychainItems() = default;

    struct ReadResult {
        std::int32_t status = KeychainStatus::itemNotFound;
        QByteArray data; // the item's secret when status is success
    };

    virtual ReadResult read(const QString& service, const QString& account) = 0;
    // Replaces the secret of an existing item in place; itemNotFound when there is none.
    virtual std::int32_t update(const QString& service, const QString& account, const QByteArray& data) = 0;
    // Creates the item; duplicateItem when it exists already.
    virtual std::int32_t add(const QString& service, const QString& account, const QByteArray& data) = 0;
    // Deletes the item of `account`, or every item of the service without one; itemNotFound when
    // nothing matched.
    virtual std::int32_t remove(const QString& service, const std::optional<QString>& account) = 0;

    // The keychain every caller uses: the desktop's Secret Service unless another was installed.
    static std::shared_ptr<KeychainItems> current();
    // Puts `items` in place (tests install a double); null restores the desktop keychain.
    static void install(std::shared_ptr<KeychainItems> items);
};
