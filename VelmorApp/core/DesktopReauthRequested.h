#pragma once

#include <QString>

// Posted without user info on the main thread when a window needs an account the user no longer
// has (the main window shown while signed out); the shell answers with its sign-in window.
inline const QString desktopReauthRequested = QStringLiteral("com.quorrin.velmorith.desktopReauthRequested");
