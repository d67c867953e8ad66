#pragma once

#include <QString>

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>

// "The system woke from sleep", heard by whoever registered for it. A back end that watches the
// system (the session manager's sleep signal, or a clock that jumped) calls `post()`; observers
// always run on the main thread.
class WakeNotice {
public:
    using Token = std::uint64_t;

    static WakeNotice& shared();

    Token observe(std::function<void()> onWake);
    void remove(Token token);
    // Any thread; a post from another thread reaches the observers through the main event loop.
    void post();

    std::size_t observerCount() const;

private:
    void deliver();

    mutable std::mutex mutex_;
    std::map<Token, std::function<void()>> observers_;
    Token next_ = 0;
};
