// libFuzzer target: whatever arrives on the host's input, the reply is exactly one well-formed frame.
#include "NativeMessaging.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Hands the input out in pieces of varying size, as a pipe does.
class PipeLikeSource final : public NativeMessaging::ByteSource {
public:
    PipeLikeSource(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
    std::size_t read(void* buffer, std::size_t size) override {
        const std::size_t piece = std::min({size, size_ - offset_, std::size_t{1} + (calls_++ * 977) % 4096});
        std::memcpy(buffer, data_ + offset_, piece);
        offset_ += piece;
        return piece;
    }

private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t offset_ = 0;
    std::size_t calls_ = 0;
};

class RecordingSink final : public NativeMessaging::ByteSink {
public:
    void write(const void* data, std::size_t size) override {
        writes.emplace_back(static_cast<const char*>(data), size);
    }
    std::vector<std::string> writes;
};

[[noreturn]] void fail(const char* what, const std::string& detail = {}) {
    std::fprintf(stderr, "reply check failed: %s %s\n", what, detail.c_str());
    std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const bool running = size % 2 == 1;
    PipeLikeSource input(data, size);
    const nlohmann::json request = NativeMessaging::readFrame(input);
    if (!request.is_object())
        fail("request is not an object");

    RecordingSink output;
    NativeMessaging::writeFrame(NativeMessaging::replyFor(request, running), output);

    if (output.writes.size() != 2 || output.writes[0].size() != 4)
        fail("not one length write and one text write");
    std::uint32_t length = 0;
    std::memcpy(&length, output.writes[0].data(), 4);
    const std::string& text = output.writes[1];
    if (length != text.size())
        fail("length prefix differs from the text", text);
    if (text.find('\n') != std::string::npos)
        fail("line break in the reply", text);

    const nlohmann::json reply = nlohmann::json::parse(text, nullptr, false);
    if (!reply.is_object())
        fail("reply is not a JSON object", text);
    if (reply.value("running", !running) != running || !reply["running"].is_boolean())
        fail("wrong running", text);
    if (reply.value("host", std::string()) != NativeMessaging::hostName)
        fail("wrong host", text);
    const bool known = request.contains("type") && request["type"] == "desktopStatus";
    if (known != !reply.contains("unknownType") || reply.size() != (known ? 2u : 3u))
        fail("wrong keys", text);
    if (!known) {
        const auto type = request.find("type");
        const std::string expected =
            type != request.end() && type->is_string() ? type->get<std::string>() : "";
        if (reply["unknownType"] != expected)
            fail("unknownType is not the request's type", text);
    }
    return 0;
}
