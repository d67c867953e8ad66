#pragma once

#include <QString>

#include <array>
#include <optional>

// The main window's sections. The raw values are stable: the shell keeps them on its menu items.
enum class MainWindowSection {
    log = 0,
    rewrites = 1,
    dailyRecap = 2,
    weekly = 3,
    thinkingLab = 4,
    measures = 5,
    settings = 6,
    feedback = 7
};

namespace MainWindowSections {

// Every section, in raw-value order.
inline constexpr std::array<MainWindowSection, 8> all{
    MainWindowSection::log,      MainWindowSection::rewrites,    MainWindowSection::dailyRecap,
    MainWindowSection::weekly,   MainWindowSection::thinkingLab, MainWindowSection::measures,
    MainWindowSection::settings, MainWindowSection::feedback};

// The section of a raw value 0...7; none for any other integer.
std::optional<MainWindowSection> fromRawValue(int rawValue);
inline int rawValue(MainWindowSection section) {
    return static_cast<int>(section);
}

// The sidebar label ("Prompts", "This week", ...), looked up by its "window.section." key.
QString title(MainWindowSection section);

// The section's name as the shell sends it ("log", "dailyRecap", "thinkingLab", ...), and back.
QString name(MainWindowSection section);
std::optional<MainWindowSection> fromName(const QString& name);

} // namespace MainWindowSections
