#pragma once

#include "Platform/keychain/testing/InMemoryKeychain.h"

#include <QString>
#include <QTemporaryDir>

// Moves the program's home and configuration folders into a fresh temporary folder for its
// lifetime, drops what the shared preferences and the log had cached, and puts an empty in-memory
// keychain in place of the desktop's.
class TempRoot {
public:
    TempRoot();
    ~TempRoot();
    TempRoot(const TempRoot&) = delete;
    TempRoot& operator=(const TempRoot&) = delete;

    QString path() const { return dir_.path(); }
    QString dataDirectory() const;
    InMemoryKeychain& keychain() { return keychain_.keychain(); }

private:
    QTemporaryDir dir_;
    QString previousRoot_;
    ScopedInMemoryKeychain keychain_;
};
