#pragma once

#include "core/Config.h"

#include <QString>

#include <functional>
#include <memory>

class GlobalHotKeys;

// The popover's summon hot key: the stored chord ("hotkey.keyCode" and "hotkey.modifierFlags") or
// Ctrl+Alt+M (the key code 46 with the Carbon mask 0x900), registered on the process's global hot
// keys beside the mentor's, under the same signature with an id of its own. One registration per
// instance, made by registerHotkey() and removed when the instance goes. Main thread.
class PopoverHotkey {
public:
    static constexpr quint32 defaultKeyCode = 46;
    static constexpr quint32 defaultModifiers = 0x900; // command (Ctrl) + option (Alt)

    // `onPress` runs on the main thread after the press has been handled, never once this is gone.
    PopoverHotkey(GlobalHotKeys& hotKeys, const Config& config, std::function<void()> onPress);
    ~PopoverHotkey();
    PopoverHotkey(const PopoverHotkey&) = delete;
    PopoverHotkey& operator=(const PopoverHotkey&) = delete;

    // Installs the press handler, then registers the chord; logs the outcome. Not retried.
    void registerHotkey();
    bool isRegistered() const { return reference_ != 0; }
    // The chord registered, or tried.
    Config::Hotkey chord() const;

    // True after the last registration attempt failed, false after one succeeded; never reset.
    static bool registrationFailed();
    // The first four UTF-8 bytes of `text` packed big-endian, each shifted in from the right: "VLMR"
    // is 0x564C4D52, a shorter text a smaller number, an empty one 0.
    static quint32 fourCharCode(const QString& text);

private:
    GlobalHotKeys& hotKeys_;
    const Config& config_;
    std::function<void()> onPress_;
    quint64 handlerToken_ = 0;
    quint64 reference_ = 0;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};
