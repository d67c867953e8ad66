#pragma once

#include <QString>

#include <optional>
#include <sys/types.h>

// A running application as the rest of the program sees it. Linux identities (Flatpak id, desktop
// file id, window class, executable) are translated to the bundle identifiers the allowlists use.
// Linux applications are never hidden and have no bundle, so no version is known.
struct RunningApplication {
    pid_t processIdentifier = 0;
    std::optional<QString> bundleIdentifier;
    QString localizedName{};
    QString executablePath{};

    bool isHidden() const { return false; }
    std::optional<QString> bundleVersion() const { return std::nullopt; }

    friend bool operator==(const RunningApplication&, const RunningApplication&) = default;
};
