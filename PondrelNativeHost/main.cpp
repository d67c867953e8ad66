// PondrelNativeHost: started by a Chromium-family browser for the companion extension. It answers one
// request, whether Pondrel is running, and exits 0 whatever arrived. It reads no arguments (the browser
// passes the caller's origin), files, settings or environment of its own, and writes no log.
#include "AnswerDeadline.h"
#include "ApplicationPresence.h"
#include "NativeMessaging.h"

#include <cerrno>
#include <csignal>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

class StandardInput final : public NativeMessaging::ByteSource {
public:
    std::size_t read(void* buffer, std::size_t size) override {
        for (;;) {
            const ssize_t got = ::read(STDIN_FILENO, buffer, size);
            if (got >= 0)
                return static_cast<std::size_t>(got);
            if (errno != EINTR)
                return 0; // an unreadable input counts as ended
        }
    }
};

class StandardOutput final : public NativeMessaging::ByteSink {
public:
    void write(const void* data, std::size_t size) override {
        const auto* bytes = static_cast<const char*>(data);
        while (size > 0) {
            const ssize_t put = ::write(STDOUT_FILENO, bytes, size);
            if (put < 0 && errno == EINTR)
                continue;
            if (put <= 0)
                return; // the browser has gone; there is no one left to tell
            bytes += put;
            size -= static_cast<std::size_t>(put);
        }
    }
};

// A frame kept as the writes writeFrame makes, to be written later as they are.
class RecordedWrites final : public NativeMessaging::ByteSink {
public:
    void write(const void* data, std::size_t size) override {
        writes.emplace_back(static_cast<const char*>(data), size);
    }
    std::vector<std::string> writes;
};

} // namespace

int main() {
    // A closed output must end the run quietly with status 0, not by SIGPIPE.
    std::signal(SIGPIPE, SIG_IGN);

    StandardInput input;
    const nlohmann::json request = NativeMessaging::readFrame(input);

    // A bus that accepts and never answers, a connect that blocks or a slow name resolution ends in
    // the not-running answer once the bound has passed: it is prepared before the bus is asked.
    RecordedWrites notRunning;
    NativeMessaging::writeFrame(NativeMessaging::replyFor(request, false), notRunning);
    const auto deadline = std::chrono::steady_clock::now() + ApplicationPresence::exchangeBound;
    AnswerDeadline::arm(ApplicationPresence::exchangeBound, std::move(notRunning.writes));
    const bool running = ApplicationPresence::isRunning(NativeMessaging::appBundleID, deadline);
    AnswerDeadline::disarm();

    StandardOutput output;
    NativeMessaging::writeFrame(NativeMessaging::replyFor(request, running), output);
    return 0;
}
