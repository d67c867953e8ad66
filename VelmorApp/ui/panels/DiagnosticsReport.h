#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class Config;
class Database;
class Pasteboard;
class UserDefaults;

// The support tools behind "Copy Diagnostics" and "Edit Allowlist…": a plain-text report for a
// support request that carries no prompt text, and the allowlist file opened for editing. GUI thread.
namespace DiagnosticsReport {

// What the report states, gathered at the moment of the copy.
struct Facts {
    std::optional<QString> shortVersion; // "?" when none
    std::optional<QString> buildVersion;
    QString systemName; // QSysInfo::prettyProductName()
    bool accessibilityTrusted = false;
    bool accessibilityDiagnostics = false;
    bool signedIn = false;
    bool summonHotkeyFailed = false;
    bool mentorHotkeyFailed = false;
    std::optional<QDateTime> lastTrustChangeAt;
    bool lastTrustState = false;
    int promptsToday = 0;
    QStringList recentAnalysisDates; // newest first, at most 7
};

// A log line that may appear: none of the markers, no double-quoted run of 24 or more characters.
bool lineSafe(const QString& line);
// The lines that pass, in order; privacy-scan blocks (their markers included) are dropped whole.
QStringList filterLines(const QStringList& lines);
// The report for those facts and the log file's bytes (none: it could not be read).
QString build(const Facts& facts, const std::optional<QByteArray>& log);

// The running program's facts.
Facts gather(Database& store, const Config& config, const UserDefaults& defaults, bool signedIn);
// The current log file's bytes; none when it cannot be read.
std::optional<QByteArray> readLog();
// Builds the report, replaces the clipboard with it and logs its length; answers the report.
QString copy(Pasteboard& pasteboard, const Facts& facts, const std::optional<QByteArray>& log);

// The commented allowlist written when there is none.
QByteArray allowlistTemplate();
// Creates the allowlist from the template, or reloads the configuration when it exists, then has
// `open` show the file.
void editAllowlist(const std::function<void()>& reloadConfiguration,
                   const std::function<bool(const QString&)>& open);

} // namespace DiagnosticsReport
