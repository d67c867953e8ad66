#pragma once

#include <cstdint>

// Results of accessibility calls. The codes keep the meanings (and numbers) callers test and log.
enum class AXError : std::int32_t {
    success = 0,
    failure = -25200,
    illegalArgument = -25201,
    invalidUIElement = -25202, // the element (or its application) is gone, or is our own
    invalidUIElementObserver = -25203,
    cannotComplete = -25204, // the application did not answer in time
    attributeUnsupported = -25205,
    actionUnsupported = -25206,
    notificationUnsupported = -25207,
    notImplemented = -25208,
    notificationAlreadyRegistered = -25209,
    notificationNotRegistered = -25210,
    apiDisabled = -25211, // accessibility is not enabled for this session
    noValue = -25212,
    parameterizedAttributeUnsupported = -25213,
    notEnoughPrecision = -25214,
};

inline constexpr std::int32_t toCode(AXError error) {
    return static_cast<std::int32_t>(error);
}
