#pragma once

#include <cstddef>
#include <cstdint>
#include <nlohmann/json.hpp>

// The browser's native-messaging exchange: one frame in (4-byte length in native byte order, then
// UTF-8 JSON), one frame out. Kept apart from the process so the fuzzer can drive it in memory.
namespace NativeMessaging {

inline constexpr const char* appBundleID = "com.quorrin.velmorith";
inline constexpr const char* hostName = "com.quorrin.pondrel";

// Requests longer than this are refused unread; it bounds what one request can cost.
inline constexpr std::uint32_t maximumRequestLength = 999'999;

class ByteSource {
public:
    virtual ~ByteSource() = default;
    // Reads up to `size` bytes; 0 means the input has ended.
    virtual std::size_t read(void* buffer, std::size_t size) = 0;
};

class ByteSink {
public:
    virtual ~ByteSink() = default;
    // One write call per frame part; failures are swallowed (the browser may have gone away).
    virtual void write(const void* data, std::size_t size) = 0;
};

// The request object, or an empty object when nothing usable arrived. Never fails.
nlohmann::json readFrame(ByteSource& input);

// The reply for `request`, given whether the application is running.
nlohmann::json replyFor(const nlohmann::json& request, bool running);

// Writes `reply` as one frame: the length as one write, the JSON text as a second.
void writeFrame(const nlohmann::json& reply, ByteSink& output);

} // namespace NativeMessaging
