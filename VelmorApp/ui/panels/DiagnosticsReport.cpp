#include "DiagnosticsReport.h"

#include "ui/menubar/PopoverController.h"

#include "Platform/accessibility/Accessibility.h"
#include "Platform/foundation/Bundle.h"
#include "Platform/foundation/Paths.h"
#include "Platform/foundation/Text.h"
#include "Platform/foundation/UserDefaults.h"
#include "Platform/input/Pasteboard.h"
#include "core/Config.h"
#include "core/HotkeyManager.h"
#include "core/Logger.h"
#include "store/Database.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <QSysInfo>

#include <array>

namespace {

constexpr std::array<QLatin1StringView, 6> markers{
    QLatin1StringView("PRIVACY SCAN"),     QLatin1StringView("parseJSONObject"),
    QLatin1StringView("prompt_rationale"), QLatin1StringView("redactedText"),
    QLatin1StringView("raw text"),         QLatin1StringView("AX value preview"),
};
constexpr int quotedRunLimit = 24;
constexpr qsizetype keptLines = 50;

// A quote, 24 or more characters that are no quote, a quote: the run between two neighbouring quotes.
bool hasLongQuotedRun(const QString& line) {
    qsizetype previous = -1;
    const QChar* data = line.constData();
    for (qsizetype i = 0; i < line.size(); ++i) {
        if (data[i] != u'"')
            continue;
        if (previous >= 0 && i - previous - 1 >= quotedRunLimit)
            return true;
        previous = i;
    }
    return false;
}

bool isLineBreak(QChar c) {
    // The characters Foundation's newline set holds.
    return c == u'\n' || c == u'\r' || c == u'\v' || c == u'\f' || c == QChar(0x85) || c == QChar(0x2028) ||
           c == QChar(0x2029);
}

QStringList nonEmptyLines(const QString& text) {
    QStringList lines;
    qsizetype start = 0;
    for (qsizetype i = 0; i <= text.size(); ++i) {
        if (i == text.size() || isLineBreak(text.at(i))) {
            if (i > start)
                lines.append(text.sliced(start, i - start));
            start = i + 1;
        }
    }
    return lines;
}

QString yesNo(bool value) {
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

} // namespace

namespace DiagnosticsReport {

bool lineSafe(const QString& line) {
    for (QLatin1StringView marker : markers)
        if (line.contains(marker))
            return false;
    return !hasLongQuotedRun(line);
}

QStringList filterLines(const QStringList& lines) {
    QStringList kept;
    bool insideBlock = false;
    for (const QString& line : lines) {
        if (line.contains(markers[0])) {
            if (line.endsWith(QLatin1StringView(" END")))
                insideBlock = false;
            else if (line.endsWith(QLatin1StringView(" BEGIN")))
                insideBlock = true;
            continue;
        }
        if (!insideBlock && lineSafe(line))
            kept.append(line);
    }
    return kept;
}

QString build(const Facts& facts, const std::optional<QByteArray>& log) {
    QStringList out;
    out << QStringLiteral("Pondrel ") + facts.shortVersion.value_or(QStringLiteral("?")) +
               QStringLiteral(" (build ") + facts.buildVersion.value_or(QStringLiteral("?")) +
               QLatin1Char(')');
    out << QStringLiteral("Linux ") + facts.systemName;
    out << QStringLiteral("AX trusted: ") + yesNo(facts.accessibilityTrusted);
    out << QStringLiteral("AX diagnostics enabled: ") + yesNo(facts.accessibilityDiagnostics);
    out << QStringLiteral("Pondrel signed in: ") + yesNo(facts.signedIn);
    out << QStringLiteral("Hotkey registration failed (summon): ") + yesNo(facts.summonHotkeyFailed);
    out << QStringLiteral("Hotkey registration failed (mentor): ") + yesNo(facts.mentorHotkeyFailed);
    if (facts.lastTrustChangeAt)
        out << QStringLiteral("Last AX-trust transition: ") +
                   (facts.lastTrustState ? QStringLiteral("trusted") : QStringLiteral("revoked")) +
                   QStringLiteral(" at ") + facts.lastTrustChangeAt->toUTC().toString(Qt::ISODate);
    out << QStringLiteral("---") << QStringLiteral("DB stats:");
    out << QStringLiteral("  prompts today: %1").arg(facts.promptsToday);
    out << QStringLiteral("  recent analyses: %1").arg(facts.recentAnalysisDates.size());
    if (!facts.recentAnalysisDates.isEmpty())
        out << QStringLiteral("  most recent date: ") + facts.recentAnalysisDates.first();
    out << QStringLiteral("---") << QStringLiteral("Last 50 log lines:");

    // Strict UTF-8: a log with a broken sequence is not shown at all.
    std::optional<QString> text;
    if (log) {
        QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        QString decoded = decoder.decode(*log);
        if (!decoder.hasError())
            text = std::move(decoded);
    }
    if (!text) {
        out << QStringLiteral("(log unavailable)");
    } else {
        const QStringList lines = nonEmptyLines(*text);
        const QStringList kept = filterLines(lines);
        out << kept.mid(std::max<qsizetype>(0, kept.size() - keptLines)).join(QLatin1Char('\n'));
        if (kept.size() < lines.size())
            out << QStringLiteral("[%1 line(s) filtered for privacy]").arg(lines.size() - kept.size());
    }
    return out.join(QLatin1Char('\n'));
}

Facts gather(Database& store, const Config& config, const UserDefaults& defaults, bool signedIn) {
    Facts facts;
    const Bundle& bundle = Bundle::main();
    const auto text = [&](const char* key) -> std::optional<QString> {
        const QVariant value = bundle.infoDictionary.value(QLatin1String(key));
        if (value.typeId() != QMetaType::QString || value.toString().isEmpty())
            return std::nullopt;
        return value.toString();
    };
    facts.shortVersion = text("CFBundleShortVersionString");
    facts.buildVersion = text("CFBundleVersion");
    facts.systemName = QSysInfo::prettyProductName();
    facts.accessibilityTrusted = Accessibility::current()->isProcessTrusted();
    facts.accessibilityDiagnostics = config.axDiagnosticsEnabled();
    facts.signedIn = signedIn;
    facts.summonHotkeyFailed = PopoverController::hotkeyRegistrationFailed();
    facts.mentorHotkeyFailed = HotkeyManager::registrationFailed();
    facts.lastTrustChangeAt = defaults.dateForKey(QStringLiteral("ax.lastTrustChangeAt"));
    facts.lastTrustState = defaults.boolForKey(QStringLiteral("ax.lastTrustState"));
    facts.promptsToday = store.countPromptsToday();
    for (const Database::AnalysisRow& row : store.recentAnalyses(7))
        facts.recentAnalysisDates << row.date;
    return facts;
}

std::optional<QByteArray> readLog() {
    QFile file(Logger::fileURL());
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return file.readAll();
}

QString copy(Pasteboard& pasteboard, const Facts& facts, const std::optional<QByteArray>& log) {
    const QString report = build(facts, log);
    pasteboard.clear();
    pasteboard.setString(report);
    Logger::log(
        QStringLiteral("diagnostics copied to clipboard (%1 chars)").arg(Text::graphemeCount(report)));
    return report;
}

QByteArray allowlistTemplate() {
    static const char* const lines[] = {
        "# One bundle identifier per line. Lines starting with # are ignored.",
        "# Default allowlist includes Claude Desktop, ChatGPT, Codex,",
        "# Conductor, Chrome, Safari, Firefox, and Arc.",
        "#",
        "# Tip: an app's identifier is usually the name of its .desktop file, without \".desktop\".",
        "#",
        "# Editor/terminal-style coding harnesses are opt-in because they",
        "# expose normal code buffers and command lines as text areas. Add",
        "# one of these only if broader capture is acceptable:",
        "# dev.zed.Zed",
        "# com.todesktop.230313mzl4w4u92  # Cursor",
        "# com.exafunction.windsurf",
        "# com.microsoft.VSCode",
        "# com.mitchellh.ghostty",
        "# com.googlecode.iterm2",
        "# com.apple.Terminal",
    };
    QByteArray bytes;
    for (const char* line : lines)
        bytes += QByteArray(line) + '\n';
    return bytes;
}

void editAllowlist(const std::function<void()>& reloadConfiguration,
                   const std::function<bool(const QString&)>& open) {
    const QString folder = Paths::dataDirectory();
    const QString path = folder + QStringLiteral("/allowlist.txt");
    if (QFileInfo::exists(path)) {
        reloadConfiguration();
        Logger::log(QStringLiteral("settings: allowlist reloaded from disk"));
    } else {
        QDir().mkpath(folder); // a failure shows up when the file is opened
        QFile file(path);
        if (file.open(QIODevice::WriteOnly | QIODevice::NewOnly))
            file.write(allowlistTemplate());
    }
    open(path);
}

} // namespace DiagnosticsReport
