#include "NativeMessaging.h"

#include <cstring>
#include <string>
#include <vector>

namespace NativeMessaging {

namespace {

// Reads until `size` bytes have arrived or the input has ended; returns how many arrived.
std::size_t readFully(ByteSource& input, unsigned char* buffer, std::size_t size) {
    std::size_t done = 0;
    while (done < size) {
        const std::size_t got = input.read(buffer + done, size - done);
        if (got == 0)
            break;
        done += got;
    }
    return done;
}

} // namespace

nlohmann::json readFrame(ByteSource& input) {
    const nlohmann::json empty = nlohmann::json::object();

    unsigned char prefix[4];
    if (readFully(input, prefix, sizeof prefix) < sizeof prefix)
        return empty;
    std::uint32_t length = 0;
    std::memcpy(&length, prefix, sizeof length);
    if (length == 0 || length > maximumRequestLength)
        return empty; // the payload stays unread

    std::vector<unsigned char> payload(length);
    // A payload cut short goes to the parser as it arrived; an incomplete object fails to parse.
    payload.resize(readFully(input, payload.data(), payload.size()));

    nlohmann::json request = nlohmann::json::parse(payload.begin(), payload.end(), nullptr,
                                                   /*allow_exceptions=*/false);
    if (!request.is_object())
        return empty;
    return request;
}

nlohmann::json replyFor(const nlohmann::json& request, bool running) {
    std::string type;
    if (request.is_object()) {
        const auto it = request.find("type");
        if (it != request.end() && it->is_string())
            type = it->get<std::string>();
    }

    nlohmann::json reply = {{"running", running}, {"host", hostName}};
    if (type != "desktopStatus")
        reply["unknownType"] = type;
    return reply;
}

void writeFrame(const nlohmann::json& reply, ByteSink& output) {
    std::string text;
    try {
        text = reply.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    } catch (const nlohmann::json::exception&) {
        return; // write nothing rather than a broken frame
    }
    const auto length = static_cast<std::uint32_t>(text.size());
    unsigned char prefix[4];
    std::memcpy(prefix, &length, sizeof prefix);
    output.write(prefix, sizeof prefix);
    output.write(text.data(), text.size());
}

} // namespace NativeMessaging
