#pragma once

#include <QByteArray>
#include <functional>
#include <memory>
#include <vector>

// System-wide hot keys. A hot key is registered by its macOS virtual key code and Carbon modifier
// mask (the values the preferences store) under an identifier; a press calls the installed handlers
// on the main thread, newest first, until one answers that it handled the press.
class GlobalHotKeys {
public:
    struct Identifier {
        quint32 signature = 0;
        quint32 id = 0;
        bool operator==(const Identifier&) const = default;
    };

    // Numbered for the log lines that report a refused registration.
    enum class Status {
        Registered = 0,
        Taken = 1,       // another client (or this process) already holds the combination
        Invalid = 2,     // the key code names no key this back end knows
        Unavailable = 3, // no X server, or a Wayland session
    };

    using Reference = quint64; // 0 = nothing registered

    struct Registration {
        Status status = Status::Unavailable;
        Reference reference = 0;
    };

    // Answers true when the press was this handler's.
    using Handler = std::function<bool(const Identifier&)>;
    using HandlerToken = quint64;

    virtual ~GlobalHotKeys() = default;

    // Main thread.
    virtual HandlerToken addHandler(Handler handler) = 0;
    virtual void removeHandler(HandlerToken token) = 0;
    virtual Registration registerHotKey(int macKeyCode, quint32 carbonModifiers, Identifier identifier) = 0;
    virtual void unregisterHotKey(Reference reference) = 0;

    // The process-wide instance: the X11 back end unless a test installed another.
    static GlobalHotKeys& shared();
    static void setSharedForTesting(std::shared_ptr<GlobalHotKeys> instance);
};

int statusNumber(GlobalHotKeys::Status status);
const char* toString(GlobalHotKeys::Status status);

// The X11 back end on a connection of its own; `display` empty means $DISPLAY.
std::shared_ptr<GlobalHotKeys> makeX11GlobalHotKeys(const QByteArray& display = {});

// The handler chain shared by the back end and the double: newest first until one answers true.
class HotKeyHandlerChain {
public:
    GlobalHotKeys::HandlerToken add(GlobalHotKeys::Handler handler);
    void remove(GlobalHotKeys::HandlerToken token);
    bool dispatch(const GlobalHotKeys::Identifier& identifier) const;

private:
    struct Entry {
        GlobalHotKeys::HandlerToken token;
        std::shared_ptr<GlobalHotKeys::Handler> handler;
    };
    std::vector<Entry> entries_;
    GlobalHotKeys::HandlerToken next_ = 1;
};
