#include "ui/mainwindow/TodayLogEntry.h"

#include <QHash>

QString TodayLogEntry::displayTime() const {
    return timestamp.toLocalTime().toString(QStringLiteral("HH:mm"));
}

QString TodayLogEntry::friendlySourceName(const QString& bundleIdentifier) {
    static const QHash<QString, QString> names{
        {QStringLiteral("com.anthropic.claudefordesktop"), QStringLiteral("Claude Desktop")},
        {QStringLiteral("com.anthropic.Claude"), QStringLiteral("Claude Desktop")},
        {QStringLiteral("com.openai.chat"), QStringLiteral("ChatGPT")},
        {QStringLiteral("com.openai.codex"), QStringLiteral("Codex")},
        {QStringLiteral("com.conductor.app"), QStringLiteral("Conductor")},
        {QStringLiteral("com.google.Chrome"), QStringLiteral("Chrome")},
        {QStringLiteral("com.apple.Safari"), QStringLiteral("Safari")},
        {QStringLiteral("org.mozilla.firefox"), QStringLiteral("Firefox")},
        {QStringLiteral("company.thebrowser.Browser"), QStringLiteral("Arc")},
    };
    return names.value(bundleIdentifier, bundleIdentifier);
}
