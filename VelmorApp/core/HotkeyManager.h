#pragma once

#include "Platform/hotkeys/GlobalHotKeys.h"

#include <QString>

#include <functional>
#include <memory>
#include <optional>

class Config;

// The system-wide hot key that summons the mentor (default Ctrl+Shift+M, stored as the macOS key code
// 46 with the Carbon mask 768), and the key vocabulary the menu and the hot-key recorder show.
// Main thread only.
class HotkeyManager {
public:
    static inline const QString hotkeyRegistrationDidChange =
        QStringLiteral("com.quorrin.velmorith.hotkeyRegistrationDidChange");
    static inline const QString mentorHotkeyRecordingBegan =
        QStringLiteral("com.quorrin.velmorith.mentorHotkeyRecordingBegan");
    static inline const QString mentorHotkeyConfigDidChange =
        QStringLiteral("com.quorrin.velmorith.mentorHotkeyConfigDidChange");

    // One signature for both of the application's hot keys; each acts on its own id only.
    static constexpr quint32 signature = 0x564C4D52; // "VLMR"
    static constexpr quint32 mentorHotkeyId = 1;
    static constexpr quint32 popoverHotkeyId = 2;
    static constexpr quint32 defaultKeyCode = 46;    // M
    static constexpr quint32 defaultModifiers = 768; // command + shift

    // Carbon modifier bits and event modifier flags (the stored encodings).
    static constexpr quint32 carbonCommand = 0x100, carbonShift = 0x200, carbonOption = 0x800,
                             carbonControl = 0x1000;
    static constexpr quint64 eventShift = 0x20000, eventControl = 0x40000, eventOption = 0x80000,
                             eventCommand = 0x100000;

    explicit HotkeyManager(GlobalHotKeys* hotKeys = nullptr, const Config* config = nullptr);
    ~HotkeyManager();
    HotkeyManager(const HotkeyManager&) = delete;
    HotkeyManager& operator=(const HotkeyManager&) = delete;

    // Called on the main thread for each press, after it.
    std::function<void()> onHotkey;

    // Registers the configured hot key, replacing this instance's earlier registration.
    void install();
    // Safe when nothing is installed.
    void uninstall();
    bool isInstalled() const;

    // Whether the last registration attempt failed (the chord is taken, or there are no global keys).
    static bool registrationFailed();

    // The chord the hot key uses: the stored one, else the default ("Ctrl+Shift+M").
    QString chordText() const;
    // What the desktop answered this instance's last install(); none before the first.
    std::optional<GlobalHotKeys::Status> lastStatus() const { return lastStatus_; }
    // A refused registration for the log, with its status number and its likely cause:
    // "status=1 — likely taken by another app", "status=3 — Wayland has no global hot keys".
    static QString refusal(GlobalHotKeys::Status status);

    // "Space", "A", "Key 96".
    static QString keyLabel(quint32 keyCode);
    // The modifiers as this desktop names them, in a fixed order, each followed by "+":
    // command → "Ctrl+", option → "Alt+", shift → "Shift+", control → "Meta+".
    static QString modifierSymbols(quint32 carbonModifiers);
    // "Ctrl+Shift+M".
    static QString displayString(quint32 keyCode, quint32 carbonModifiers);
    // The short form for a key cap with little room ("Ctrl⇧M"): shift is "⇧", and a "+" stands only
    // between two names ("Ctrl+Alt+M").
    static QString compactDisplayString(quint32 keyCode, quint32 carbonModifiers);
    static quint32 carbonModifiers(quint64 eventFlags);
    struct MenuEquivalent {
        QString key;       // lower case
        quint64 modifiers; // event flags
        bool operator==(const MenuEquivalent&) const = default;
    };
    // Letters and digits only.
    static std::optional<MenuEquivalent> menuEquivalent(quint32 keyCode, quint32 carbonModifiers);

private:
    void dispatchOnMain();

    GlobalHotKeys* hotKeys_;
    const Config& config_;
    std::optional<GlobalHotKeys::Status> lastStatus_;
    quint64 reference_ = 0;    // the registered chord
    quint64 handlerToken_ = 0; // the installed handler
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};
