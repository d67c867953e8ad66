#include "PopoverHotkey.h"

#include "Platform/hotkeys/GlobalHotKeys.h"
#include "core/HotkeyManager.h"
#include "core/Logger.h"

#include <QCoreApplication>
#include <QMetaObject>

namespace {

bool lastRegistrationFailed = false;

} // namespace

PopoverHotkey::PopoverHotkey(GlobalHotKeys& hotKeys, const Config& config, std::function<void()> onPress)
    : hotKeys_(hotKeys), config_(config), onPress_(std::move(onPress)) {}

PopoverHotkey::~PopoverHotkey() {
    *alive_ = false;
    if (reference_)
        hotKeys_.unregisterHotKey(reference_);
    if (handlerToken_)
        hotKeys_.removeHandler(handlerToken_);
}

bool PopoverHotkey::registrationFailed() {
    return lastRegistrationFailed;
}

quint32 PopoverHotkey::fourCharCode(const QString& text) {
    const QByteArray bytes = text.toUtf8();
    quint32 code = 0;
    for (qsizetype i = 0; i < std::min<qsizetype>(4, bytes.size()); ++i)
        code = (code << 8) | quint8(bytes[i]);
    return code;
}

Config::Hotkey PopoverHotkey::chord() const {
    return config_.globalHotkey().value_or(Config::Hotkey{defaultKeyCode, defaultModifiers});
}

void PopoverHotkey::registerHotkey() {
    if (handlerToken_)
        return;
    const Config::Hotkey hotkey = chord();
    const GlobalHotKeys::Identifier identifier{fourCharCode(QStringLiteral("VLMR")),
                                               HotkeyManager::popoverHotkeyId};

    const std::weak_ptr<bool> alive = alive_;
    handlerToken_ = hotKeys_.addHandler([this, alive, identifier](const GlobalHotKeys::Identifier& pressed) {
        // The mentor's presses share the signature: they go on to its handler.
        if (pressed != identifier)
            return false;
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [this, alive] {
                if (!alive.expired() && *alive.lock() && onPress_)
                    onPress_();
            },
            Qt::QueuedConnection);
        return true;
    });

    const GlobalHotKeys::Registration registration =
        hotKeys_.registerHotKey(int(hotkey.keyCode), hotkey.modifierFlags, identifier);
    if (registration.status == GlobalHotKeys::Status::Registered && registration.reference != 0) {
        reference_ = registration.reference;
        lastRegistrationFailed = false;
        Logger::log(QStringLiteral("hotkey registered (keyCode=%1 mods=%2)")
                        .arg(hotkey.keyCode)
                        .arg(hotkey.modifierFlags));
        return;
    }
    lastRegistrationFailed = true;
    Logger::log(QStringLiteral("hotkey registration failed: ") + HotkeyManager::refusal(registration.status));
}
