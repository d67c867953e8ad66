#include "UrlSchemeRegistrar.h"

#include "Platform/foundation/Paths.h"
#include "Platform/updater/UpdateInstallation.h"
#include "core/Config.h"
#include "core/Logger.h"
#include "services/AuthManager.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QtConcurrent/QtConcurrentRun>

#include <mutex>

namespace UrlSchemes {

QStringList ours(const Config& config) {
    return {product, AuthManager::googleCallbackScheme(config.googleOAuthClientID())};
}

QStringList ours() {
    return ours(Config::shared());
}

bool isOurs(const QString& scheme, const Config& config) {
    if (scheme.isEmpty())
        return false;
    for (const QString& candidate : ours(config))
        if (scheme.compare(candidate, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

bool isOurs(const QString& scheme) {
    return isOurs(scheme, Config::shared());
}

} // namespace UrlSchemes

namespace UrlSchemeRegistrar {

namespace {

const QString defaultsGroup = QStringLiteral("[Default Applications]");

QString mimeType(const QString& scheme) {
    return QStringLiteral("x-scheme-handler/") + scheme.toLower();
}

// The value escapes of a desktop entry's string type.
QString escapedString(const QString& text) {
    QString out;
    for (const QChar c : text) {
        switch (c.unicode()) {
        case '\\':
            out += QStringLiteral("\\\\");
            break;
        case '\n':
            out += QStringLiteral("\\n");
            break;
        case '\t':
            out += QStringLiteral("\\t");
            break;
        case '\r':
            out += QStringLiteral("\\r");
            break;
        default:
            out += c;
        }
    }
    return out;
}

std::optional<QString> readFile(const QString& path, bool* unreadable) {
    QFile file(path);
    if (!file.exists())
        return std::nullopt;
    if (!file.open(QIODevice::ReadOnly)) {
        *unreadable = true;
        return std::nullopt;
    }
    return QString::fromUtf8(file.readAll());
}

bool writeFile(const QString& path, const QString& text) {
    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        return false;
    QSaveFile file(path);
    const QByteArray data = text.toUtf8();
    return file.open(QIODevice::WriteOnly) && file.write(data) == data.size() && file.commit();
}

// The first entry of a mimeapps value ("a.desktop;b.desktop;").
QString firstEntry(const QString& value) {
    return value.section(QLatin1Char(';'), 0, 0).trimmed();
}

std::mutex registrationMutex;

} // namespace

Locations defaultLocations() {
    return {Paths::applicationsDirectory(), Paths::configDirectory() + QStringLiteral("/mimeapps.list")};
}

QString handlerProgram(const QString& program) {
    if (const std::optional<UpdateInstallation> installation = UpdateInstallation::forProgram(program))
        return installation->currentProgram();
    return program;
}

QString execArgument(const QString& argument) {
    static const QString reserved = QStringLiteral(" \t\n\"'\\><~|&;$*?#()`");
    bool needsQuotes = argument.isEmpty();
    for (const QChar c : argument)
        needsQuotes = needsQuotes || reserved.contains(c);
    QString quoted;
    if (needsQuotes) {
        quoted += QLatin1Char('"');
        for (const QChar c : argument) {
            if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$') ||
                c == QLatin1Char('\\'))
                quoted += QLatin1Char('\\');
            quoted += c;
        }
        quoted += QLatin1Char('"');
    } else {
        quoted = argument;
    }
    // A literal "%" would read as a field code.
    quoted.replace(QLatin1Char('%'), QStringLiteral("%%"));
    // The string escapes apply to the whole value, before the quoting is read.
    return escapedString(quoted);
}

QString desktopEntry(const QString& program, const QStringList& schemes) {
    QString mimeTypes;
    for (const QString& scheme : schemes)
        mimeTypes += mimeType(scheme) + QLatin1Char(';');
    // Hidden from menus: it exists to receive the application's links, the tray item is the way in.
    return QStringLiteral("[Desktop Entry]\n"
                          "Type=Application\n"
                          "Name=Pondrel\n"
                          "Comment=Opens Pondrel's links and sign-in callbacks\n"
                          "Exec=%1 %u\n"
                          "Terminal=false\n"
                          "NoDisplay=true\n"
                          "StartupNotify=false\n"
                          "MimeType=%2\n")
        .arg(execArgument(program), mimeTypes);
}

QString mergedMimeapps(const QString& existing, const QStringList& schemes, QStringList* takenByOthers) {
    QStringList lines = existing.split(QLatin1Char('\n'));
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast(); // the final newline
    // Where the defaults group starts and its last non-blank line.
    qsizetype groupStart = -1, groupEnd = -1;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QString line = lines[i].trimmed();
        if (line.startsWith(QLatin1Char('['))) {
            if (groupStart >= 0)
                break;
            if (line == defaultsGroup)
                groupStart = groupEnd = i;
        } else if (groupStart >= 0 && !line.isEmpty()) {
            groupEnd = i;
        }
    }
    QStringList additions;
    for (const QString& scheme : schemes) {
        const QString key = mimeType(scheme);
        bool found = false;
        for (qsizetype i = groupStart + 1; groupStart >= 0 && i <= groupEnd; ++i) {
            const QString line = lines[i];
            const qsizetype equals = line.indexOf(QLatin1Char('='));
            if (equals < 0 || line.left(equals).trimmed().compare(key, Qt::CaseInsensitive) != 0)
                continue;
            found = true;
            const QString current = firstEntry(line.mid(equals + 1));
            if (current.isEmpty())
                lines[i] = key + QLatin1Char('=') + desktopFileName + QLatin1Char(';');
            else if (current != desktopFileName && takenByOthers)
                takenByOthers->append(scheme);
            break; // the first line for a key is the one the desktop reads
        }
        if (!found)
            additions.append(key + QLatin1Char('=') + desktopFileName + QLatin1Char(';'));
    }
    if (!additions.isEmpty()) {
        if (groupStart >= 0) {
            for (qsizetype i = 0; i < additions.size(); ++i)
                lines.insert(groupEnd + 1 + i, additions[i]);
        } else {
            if (!lines.isEmpty() && !lines.last().trimmed().isEmpty())
                lines.append(QString());
            lines.append(defaultsGroup);
            lines.append(additions);
        }
    }
    return lines.isEmpty() ? QString() : lines.join(QLatin1Char('\n')) + QLatin1Char('\n');
}

Outcome registerSchemes(const QString& program, const QStringList& schemes, const Locations& locations) {
    std::lock_guard lock(registrationMutex);
    Outcome outcome;

    const QString desktopPath = locations.applicationsDirectory + QLatin1Char('/') + desktopFileName;
    const QString entry = desktopEntry(program, schemes);
    bool desktopUnreadable = false;
    if (readFile(desktopPath, &desktopUnreadable) != entry) {
        outcome.desktopFileWritten = writeFile(desktopPath, entry);
        outcome.failed = !outcome.desktopFileWritten;
    }

    bool unreadable = false;
    const std::optional<QString> existing = readFile(locations.mimeappsList, &unreadable);
    if (unreadable) {
        // Rewriting a file we cannot read would lose the user's other defaults.
        outcome.failed = true;
    } else {
        const QString merged = mergedMimeapps(existing.value_or(QString()), schemes, &outcome.takenByOthers);
        if (merged != existing.value_or(QString())) {
            outcome.mimeappsWritten = writeFile(locations.mimeappsList, merged);
            outcome.failed = outcome.failed || !outcome.mimeappsWritten;
        }
    }

    if (outcome.desktopFileWritten || outcome.mimeappsWritten)
        Logger::log(QStringLiteral("url-scheme: registered %1 (%2)")
                        .arg(schemes.join(QStringLiteral(", ")), desktopPath));
    if (!outcome.takenByOthers.isEmpty())
        Logger::log(QStringLiteral("url-scheme: another application handles ") +
                    outcome.takenByOthers.join(QStringLiteral(", ")));
    if (outcome.failed)
        Logger::log(QStringLiteral("url-scheme: registration failed (%1, %2)")
                        .arg(desktopPath, locations.mimeappsList));
    return outcome;
}

QFuture<Outcome> registerInBackground(const QString& given) {
    const QString program = handlerProgram(given.isEmpty() ? QCoreApplication::applicationFilePath() : given);
    const QStringList schemes = UrlSchemes::ours();
    return QtConcurrent::run(
        [program, schemes] { return registerSchemes(program, schemes, defaultLocations()); });
}

bool ensureHandles(const QString& scheme, const QString& program) {
    if (!UrlSchemes::isOurs(scheme))
        return false;
    const Outcome outcome =
        registerSchemes(handlerProgram(program.isEmpty() ? QCoreApplication::applicationFilePath() : program),
                        UrlSchemes::ours(), defaultLocations());
    if (outcome.failed)
        return false;
    for (const QString& taken : outcome.takenByOthers)
        if (taken.compare(scheme, Qt::CaseInsensitive) == 0)
            return false;
    return true;
}

} // namespace UrlSchemeRegistrar
