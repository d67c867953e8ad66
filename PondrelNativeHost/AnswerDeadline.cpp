#include "AnswerDeadline.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <sys/time.h>
#include <unistd.h>

namespace AnswerDeadline {

namespace {

// Filled before the timer starts and only read afterwards, so the handler may read it.
std::vector<std::string> prepared;

void writeAll(const std::string& bytes) {
    const char* data = bytes.data();
    std::size_t left = bytes.size();
    while (left > 0) {
        const ssize_t put = ::write(STDOUT_FILENO, data, left);
        if (put < 0 && errno == EINTR)
            continue;
        if (put <= 0)
            return; // the browser has gone
        data += put;
        left -= static_cast<std::size_t>(put);
    }
}

// Async-signal-safe: write(2) and _exit(2) only.
extern "C" void onDeadline(int) {
    for (const std::string& bytes : prepared)
        writeAll(bytes);
    _exit(0);
}

sigset_t alarmOnly() {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGALRM);
    return set;
}

} // namespace

void arm(std::chrono::milliseconds bound, std::vector<std::string> writes) {
    prepared = std::move(writes);
    struct sigaction action {};
    action.sa_handler = onDeadline;
    sigemptyset(&action.sa_mask);
    sigaction(SIGALRM, &action, nullptr);
    // The signal mask is inherited across exec: a browser that blocks SIGALRM must not hold it back.
    const sigset_t alarm = alarmOnly();
    sigprocmask(SIG_UNBLOCK, &alarm, nullptr);

    bound = std::max(bound, std::chrono::milliseconds(1)); // a zero value would stop the timer instead
    itimerval timer{};
    timer.it_value.tv_sec = static_cast<time_t>(bound.count() / 1000);
    timer.it_value.tv_usec = static_cast<suseconds_t>((bound.count() % 1000) * 1000);
    setitimer(ITIMER_REAL, &timer, nullptr);
}

void disarm() {
    // Blocked first: a signal already on its way stays pending for good, never delivered.
    const sigset_t alarm = alarmOnly();
    sigprocmask(SIG_BLOCK, &alarm, nullptr);
    const itimerval off{};
    setitimer(ITIMER_REAL, &off, nullptr);
}

} // namespace AnswerDeadline
