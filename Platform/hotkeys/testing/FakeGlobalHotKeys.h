#pragma once

#include "Platform/hotkeys/GlobalHotKeys.h"

#include <vector>

// Registrations answered with a chosen status; presses injected by the test run the handler chain.
class FakeGlobalHotKeys final : public GlobalHotKeys {
public:
    struct Registered {
        int keyCode;
        quint32 modifiers;
        Identifier identifier;
        Reference reference;
    };

    HandlerToken addHandler(Handler handler) override { return chain_.add(std::move(handler)); }
    void removeHandler(HandlerToken token) override { chain_.remove(token); }

    Registration registerHotKey(int keyCode, quint32 modifiers, Identifier identifier) override {
        ++attempts;
        if (nextStatus != Status::Registered)
            return {nextStatus, 0};
        for (const auto& r : registered)
            if (r.keyCode == keyCode && r.modifiers == modifiers)
                return {Status::Taken, 0};
        registered.push_back({keyCode, modifiers, identifier, nextReference_++});
        return {Status::Registered, registered.back().reference};
    }

    void unregisterHotKey(Reference reference) override {
        std::erase_if(registered, [reference](const Registered& r) { return r.reference == reference; });
    }

    // A press of a registered chord: the chain runs synchronously, as on the main thread. Returns
    // whether a handler took it; false also when nothing is registered for the chord.
    bool press(int keyCode, quint32 modifiers) {
        for (const auto& r : registered)
            if (r.keyCode == keyCode && r.modifiers == modifiers)
                return chain_.dispatch(r.identifier);
        return false;
    }

    Status nextStatus = Status::Registered;
    std::vector<Registered> registered;
    int attempts = 0;

private:
    HotKeyHandlerChain chain_;
    Reference nextReference_ = 1;
};
