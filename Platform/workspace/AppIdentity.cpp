#include "AppIdentity.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QSettings>

namespace {

QString readFile(const QString& path, qint64 limit = 65536) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.read(limit));
}

// Linux names of the browsers and chat apps the allowlists know, lower-cased: Flatpak and desktop
// ids, window classes and executables.
const QHash<QString, QString>& knownApplications() {
    static const QHash<QString, QString> table{
        {QStringLiteral("org.chromium.chromium"), QStringLiteral("org.chromium.Chromium")},
        {QStringLiteral("chromium"), QStringLiteral("org.chromium.Chromium")},
        {QStringLiteral("chromium-browser"), QStringLiteral("org.chromium.Chromium")},
        {QStringLiteral("com.google.chrome"), QStringLiteral("com.google.Chrome")},
        {QStringLiteral("google-chrome"), QStringLiteral("com.google.Chrome")},
        {QStringLiteral("google-chrome-stable"), QStringLiteral("com.google.Chrome")},
        {QStringLiteral("chrome"), QStringLiteral("com.google.Chrome")},
        {QStringLiteral("com.google.chromebeta"), QStringLiteral("com.google.Chrome.beta")},
        {QStringLiteral("google-chrome-beta"), QStringLiteral("com.google.Chrome.beta")},
        {QStringLiteral("com.google.chromedev"), QStringLiteral("com.google.Chrome.dev")},
        {QStringLiteral("google-chrome-unstable"), QStringLiteral("com.google.Chrome.dev")},
        {QStringLiteral("google-chrome-dev"), QStringLiteral("com.google.Chrome.dev")},
        {QStringLiteral("org.mozilla.firefox"), QStringLiteral("org.mozilla.firefox")},
        {QStringLiteral("firefox"), QStringLiteral("org.mozilla.firefox")},
        {QStringLiteral("firefox-esr"), QStringLiteral("org.mozilla.firefox")},
        {QStringLiteral("com.brave.browser"), QStringLiteral("com.brave.Browser")},
        {QStringLiteral("brave-browser"), QStringLiteral("com.brave.Browser")},
        {QStringLiteral("brave"), QStringLiteral("com.brave.Browser")},
        {QStringLiteral("com.microsoft.edge"), QStringLiteral("com.microsoft.edgemac")},
        {QStringLiteral("microsoft-edge"), QStringLiteral("com.microsoft.edgemac")},
        {QStringLiteral("microsoft-edge-stable"), QStringLiteral("com.microsoft.edgemac")},
        {QStringLiteral("microsoft-edge-beta"), QStringLiteral("com.microsoft.edgemac.Beta")},
        {QStringLiteral("com.vivaldi.vivaldi"), QStringLiteral("com.vivaldi.Vivaldi")},
        {QStringLiteral("vivaldi"), QStringLiteral("com.vivaldi.Vivaldi")},
        {QStringLiteral("vivaldi-stable"), QStringLiteral("com.vivaldi.Vivaldi")},
        {QStringLiteral("com.opera.opera"), QStringLiteral("com.operasoftware.Opera")},
        {QStringLiteral("opera"), QStringLiteral("com.operasoftware.Opera")},
        {QStringLiteral("app.zen_browser.zen"), QStringLiteral("app.zen-browser.zen")},
        {QStringLiteral("zen"), QStringLiteral("app.zen-browser.zen")},
        {QStringLiteral("zen-browser"), QStringLiteral("app.zen-browser.zen")},
        {QStringLiteral("claude"), QStringLiteral("com.anthropic.claudefordesktop")},
        {QStringLiteral("claude-desktop"), QStringLiteral("com.anthropic.claudefordesktop")},
    };
    return table;
}

std::optional<QString> lookup(const std::optional<QString>& name) {
    if (!name || name->isEmpty())
        return std::nullopt;
    const auto it = knownApplications().find(name->toLower());
    if (it == knownApplications().end())
        return std::nullopt;
    return it.value();
}

} // namespace

std::optional<QString> AppIdentity::desktopIdFromUnit(const QString& unit) {
    // app[-<launcher>]-<id>[@<random>].service or app[-<launcher>]-<id>-<random>.scope; an id has dots.
    static const QRegularExpression scope(QStringLiteral("^app-(?:[^.-]+-)?(.+?)-[^-]+\\.scope$"));
    static const QRegularExpression service(QStringLiteral("^app-(?:[^.-]+-)?(.+?)(?:@[^@]*)?\\.service$"));
    QRegularExpressionMatch match = scope.match(unit);
    if (!match.hasMatch())
        match = service.match(unit);
    if (!match.hasMatch())
        return std::nullopt;
    QString id = match.captured(1);
    if (id.startsWith(QLatin1String("flatpak-")))
        id = id.mid(8);
    // systemd escapes "-" in ids as "\x2d".
    id.replace(QLatin1String("\\x2d"), QLatin1String("-"));
    if (id.isEmpty())
        return std::nullopt;
    return id;
}

LinuxAppIdentity AppIdentity::read(pid_t pid, const QString& procRoot) {
    LinuxAppIdentity identity;
    const QString base = procRoot + QLatin1Char('/') + QString::number(pid);
    const QString flatpakInfo = readFile(base + QStringLiteral("/root/.flatpak-info"));
    if (!flatpakInfo.isEmpty()) {
        static const QRegularExpression name(QStringLiteral("(?m)^name=(.+)$"));
        const auto match = name.match(flatpakInfo);
        if (match.hasMatch())
            identity.flatpakId = match.captured(1).trimmed();
    }
    const QString cgroup = readFile(base + QStringLiteral("/cgroup"));
    for (const QString& line : cgroup.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const QStringList parts =
            line.section(QLatin1Char(':'), 2).split(QLatin1Char('/'), Qt::SkipEmptyParts);
        for (auto it = parts.rbegin(); it != parts.rend(); ++it) {
            if (auto id = desktopIdFromUnit(*it)) {
                if (it->startsWith(QLatin1String("app-flatpak-")) && !identity.flatpakId)
                    identity.flatpakId = *id;
                else
                    identity.desktopId = *id;
                break;
            }
        }
        if (identity.desktopId || identity.flatpakId)
            break;
    }
    const QFileInfo exe(base + QStringLiteral("/exe"));
    QString target = exe.symLinkTarget();
    if (!target.isEmpty())
        identity.executable = QFileInfo(target).fileName();
    if (identity.executable.isEmpty())
        identity.executable = readFile(base + QStringLiteral("/comm")).trimmed();
    return identity;
}

std::optional<QString> AppIdentity::bundleIdentifier(const LinuxAppIdentity& identity) {
    QString executable = identity.executable;
    for (const auto& name :
         {identity.flatpakId, identity.desktopId, identity.windowClass, std::optional<QString>(executable)})
        if (auto known = lookup(name))
            return known;
    if (identity.flatpakId && !identity.flatpakId->isEmpty())
        return identity.flatpakId;
    if (identity.desktopId && !identity.desktopId->isEmpty())
        return identity.desktopId;
    if (identity.windowClass && !identity.windowClass->isEmpty())
        return identity.windowClass;
    if (!executable.isEmpty())
        return executable;
    return std::nullopt;
}
