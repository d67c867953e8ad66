#include "AppleIdAuthorization.h"

#include "Platform/foundation/BackendSlot.h"

namespace {

BackendSlot<AppleIdAuthorization, UnavailableAppleIdAuthorization>& slot() {
    static BackendSlot<AppleIdAuthorization, UnavailableAppleIdAuthorization> instance;
    return instance;
}

} // namespace

AppleAuthorizationError::AppleAuthorizationError(Code code)
    : std::runtime_error("Apple ID authorization failed (" + std::to_string(static_cast<int>(code)) + ")"),
      code_(code) {}

std::shared_ptr<AppleIdAuthorization> AppleIdAuthorization::shared() {
    return slot().get();
}

void AppleIdAuthorization::install(std::shared_ptr<AppleIdAuthorization> authorization) {
    slot().install(std::move(authorization));
}

void UnavailableAppleIdAuthorization::perform(const QStringList&, Completion completion) {
    if (completion)
        completion(std::nullopt,
                   std::make_exception_ptr(AppleAuthorizationError(AppleAuthorizationError::Code::notHandled)));
}
