#include "ui/mainwindow/MainWindowSection.h"

#include "Platform/foundation/Localization.h"

namespace MainWindowSections {

std::optional<MainWindowSection> fromRawValue(int rawValue) {
    if (rawValue < 0 || rawValue >= int(all.size()))
        return std::nullopt;
    return static_cast<MainWindowSection>(rawValue);
}

QString title(MainWindowSection section) {
    switch (section) {
    case MainWindowSection::log:
        return L10n::text("window.section.prompts", "Prompts", "Sidebar item: the log of captured prompts");
    case MainWindowSection::rewrites:
        return L10n::text("window.section.rewrites", "Rewrites", "Sidebar item: the mentor's rewrites");
    case MainWindowSection::dailyRecap:
        return L10n::text("window.section.today", "Today", "Sidebar item: today's recap");
    case MainWindowSection::weekly:
        return L10n::text("window.section.weekly", "This week", "Sidebar item: the week's recap");
    case MainWindowSection::thinkingLab:
        return L10n::text("window.section.thinkingLab", "Thinking Lab", "Sidebar item: the thinking lab");
    case MainWindowSection::measures:
        return L10n::text("window.section.measures", "Measures", "Sidebar item: the four measures explained");
    case MainWindowSection::settings:
        return L10n::text("window.section.settings", "Settings", "Sidebar item: the settings page");
    case MainWindowSection::feedback:
        return L10n::text("window.section.feedback", "Feedback", "Sidebar item: the feedback page");
    }
    return {};
}

namespace {

const char* const names[] = {"log",         "rewrites", "dailyRecap", "weekly",
                             "thinkingLab", "measures", "settings",   "feedback"};

} // namespace

QString name(MainWindowSection section) {
    return QLatin1String(names[rawValue(section)]);
}

std::optional<MainWindowSection> fromName(const QString& text) {
    for (const MainWindowSection section : all)
        if (text == QLatin1String(names[rawValue(section)]))
            return section;
    return std::nullopt;
}

} // namespace MainWindowSections
