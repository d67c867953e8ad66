#pragma once

#include <QByteArray>
#include <QtGlobal>
#include <memory>

// Key presses typed on the user's behalf into whatever has the keyboard focus.
class SyntheticKeys {
public:
    virtual ~SyntheticKeys() = default;

    // One press and release of the key with the macOS key code, with the modifiers of the macOS event
    // flags held (Command is typed as Control). A letter key types the key that gives that letter in
    // the current layout, so 9 is always paste's V. Keys the user still holds are released first, so
    // the press reaches the app as exactly this chord. False when nothing was typed.
    virtual bool post(int macKeyCode, quint64 eventFlags) = 0;

    static SyntheticKeys& shared();
    static void setSharedForTesting(std::shared_ptr<SyntheticKeys> instance);
};

// XTest on a connection of its own; `display` empty means $DISPLAY.
std::shared_ptr<SyntheticKeys> makeX11SyntheticKeys(const QByteArray& display = {});
