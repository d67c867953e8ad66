#include "GlobalHotKeys.h"


#include <algorithm>
#include <mutex>

namespace {

struct SharedSlot {
    std::mutex mutex;
    std::shared_ptr<GlobalHotKeys> current;
};

SharedSlot& slot() {
    static SharedSlot s;
    return s;
}

} // namespace

GlobalHotKeys& GlobalHotKeys::shared() {
    auto& s = slot();
    std::lock_guard lock(s.mutex);
    if (!s.current)
        s.current = makeX11GlobalHotKeys();
    return *s.current;
}

void GlobalHotKeys::setSharedForTesting(std::shared_ptr<GlobalHotKeys> instance) {
    auto& s = slot();
    std::lock_guard lock(s.mutex);
    s.current = std::move(instance);
}

int statusNumber(GlobalHotKeys::Status status) { return static_cast<int>(status); }

const char* toString(GlobalHotKeys::Status status) {
    switch (status) {
    case GlobalHotKeys::Status::Registered:
        return "registered";
    case GlobalHotKeys::Status::Taken:
        return "taken";
    case GlobalHotKeys::Status::Invalid:
        return "invalid";
    case GlobalHotKeys::Status::Unavailable:
        return "unavailable";
    }
    return "unavailable";
}

GlobalHotKeys::HandlerToken HotKeyHandlerChain::add(GlobalHotKeys::Handler handler) {
    auto token = next_++;
    entries_.push_back({token, std::make_shared<GlobalHotKeys::Handler>(std::move(handler))});
    return token;
}

void HotKeyHandlerChain::remove(GlobalHotKeys::HandlerToken token) {
    std::erase_if(entries_, [token](const Entry& e) { return e.token == token; });
}

bool HotKeyHandlerChain::dispatch(const GlobalHotKeys::Identifier& identifier) const {
    // A copy: a handler may add or remove handlers while it runs.
    auto entries = entries_;
    for (auto it = entries.rbegin(); it != entries.rend(); ++it)
        if (*it->handler && (*it->handler)(identifier))
            return true;
    return false;
}
