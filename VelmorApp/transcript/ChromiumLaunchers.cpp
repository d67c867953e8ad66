#include "transcript/ChromiumLaunchers.h"

#include "Platform/accessibility/Accessibility.h"
#include "Platform/foundation/Paths.h"
#include "Platform/workspace/AppIdentity.h"
#include "core/Config.h"
#include "core/Logger.h"
#include "transcript/ChromeAXAdapter.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace {

const QByteArray entryGroup = QByteArrayLiteral("[Desktop Entry]");

QByteArray readFile(const QString& path, bool* ok = nullptr) {
    QFile file(path);
    const bool opened = file.open(QIODevice::ReadOnly);
    if (ok)
        *ok = opened;
    return opened ? file.readAll() : QByteArray();
}

bool writeFile(const QString& path, const QByteArray& bytes) {
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    if (file.write(bytes) != bytes.size())
        return false;
    if (!file.commit())
        return false;
    return QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                           QFileDevice::ReadGroup | QFileDevice::ReadOther);
}

bool isExecLine(const QByteArray& line) {
    return line.startsWith("Exec=") || line.startsWith("Exec =");
}

// Where the flag goes in an Exec= value: before the first field code (outside quotes) or
// flatpak's "@@u"/"@@" marker, else at the end.
qsizetype insertionPoint(const QByteArray& value) {
    bool quoted = false;
    for (qsizetype i = 0; i < value.size(); ++i) {
        const char c = value[i];
        if (c == '\\' && quoted) {
            ++i;
            continue;
        }
        if (c == '"') {
            quoted = !quoted;
            continue;
        }
        if (quoted)
            continue;
        const bool atWordStart = i == 0 || value[i - 1] == ' ';
        if (!atWordStart)
            continue;
        if (c == '%' && i + 1 < value.size() && value[i + 1] != '%')
            return i;
        if (value.mid(i, 2) == "@@")
            return i;
    }
    return -1;
}

bool hasFlag(const QByteArray& value) {
    for (const QByteArray& word : value.split(' '))
        if (word == ChromiumLaunchers::flag)
            return true;
    return false;
}

QString nameOf(const QByteArray& entry) {
    bool inEntry = false;
    for (const QByteArray& raw : entry.split('\n')) {
        const QByteArray line = raw.trimmed();
        if (line.startsWith('['))
            inEntry = line == entryGroup;
        else if (inEntry && line.startsWith("Name="))
            return QString::fromUtf8(line.mid(5));
    }
    return {};
}

QString programOf(const QByteArray& entry) {
    for (const QByteArray& raw : entry.split('\n')) {
        const QByteArray line = raw.trimmed();
        if (isExecLine(line)) {
            QByteArray value = line.mid(line.indexOf('=') + 1).trimmed();
            QByteArray program = value.startsWith('"') ? value.mid(1, value.indexOf('"', 1) - 1)
                                                       : value.left(value.indexOf(' '));
            return QFileInfo(QString::fromUtf8(program)).fileName();
        }
    }
    return {};
}

std::optional<QString> browserBundle(const QString& desktopId, const QString& program) {
    LinuxAppIdentity identity;
    QString id = desktopId;
    id.chop(8); // ".desktop"
    identity.desktopId = id;
    identity.executable = program;
    std::optional<QString> bundle = AppIdentity::bundleIdentifier(identity);
    if (!bundle || !Config::defaultChromiumBrowserBundles().contains(*bundle)) {
        identity.desktopId.reset();
        bundle = AppIdentity::bundleIdentifier(identity);
    }
    if (bundle && Config::defaultChromiumBrowserBundles().contains(*bundle))
        return bundle;
    return std::nullopt;
}

} // namespace

ChromiumLaunchers::Paths ChromiumLaunchers::environmentPaths() {
    Paths p;
    const QString home = qEnvironmentVariable("XDG_DATA_HOME");
    p.dataHome = home.isEmpty() ? ::Paths::homeDirectory() + QStringLiteral("/.local/share") : home;
    const QString dirs = qEnvironmentVariable("XDG_DATA_DIRS");
    p.dataDirs = (dirs.isEmpty() ? QStringLiteral("/usr/local/share:/usr/share") : dirs)
                     .split(u':', Qt::SkipEmptyParts);
    p.backupFolder = ::Paths::dataDirectory() + QStringLiteral("/launcher-backups");
    return p;
}

ChromiumLaunchers::ChromiumLaunchers(Paths paths, std::shared_ptr<Accessibility> accessibility)
    : paths_(std::move(paths)), accessibility_(std::move(accessibility)) {}

QString ChromiumLaunchers::ownPath(const QString& desktopId) const {
    return paths_.dataHome + QStringLiteral("/applications/") + desktopId;
}

QString ChromiumLaunchers::backupPath(const QString& desktopId) const {
    return paths_.backupFolder + u'/' + desktopId;
}

std::optional<QString> ChromiumLaunchers::resolve(const QString& desktopId) const {
    if (desktopId.contains(u'/') || desktopId.startsWith(u'.') ||
        !desktopId.endsWith(QLatin1String(".desktop")))
        return std::nullopt;
    QStringList roots{paths_.dataHome};
    roots += paths_.dataDirs;
    for (const QString& root : roots) {
        const QString base = root + QStringLiteral("/applications/");
        if (QFileInfo(base + desktopId).isFile())
            return base + desktopId;
        // "vendor-browser.desktop" may also live at applications/vendor/browser.desktop.
        const qsizetype dash = desktopId.indexOf(u'-');
        if (dash > 0) {
            QString nested = desktopId;
            nested[dash] = u'/';
            if (QFileInfo(base + nested).isFile())
                return base + nested;
        }
    }
    return std::nullopt;
}

std::vector<ChromiumLaunchers::Launcher> ChromiumLaunchers::browserLaunchers() const {
    std::vector<Launcher> out;
    QStringList seen;
    QStringList roots{paths_.dataHome};
    roots += paths_.dataDirs;
    for (const QString& root : roots) {
        const QString base = root + QStringLiteral("/applications");
        QDirIterator it(base, {QStringLiteral("*.desktop")}, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            QString id = QDir(base).relativeFilePath(path);
            id.replace(u'/', u'-');
            if (seen.contains(id))
                continue; // an earlier folder's entry wins
            seen << id;
            const QByteArray bytes = readFile(path);
            if (!bytes.contains(entryGroup) || !browserBundle(id, programOf(bytes)))
                continue;
            Launcher launcher;
            launcher.desktopId = id;
            launcher.name = nameOf(bytes);
            launcher.path = path;
            launcher.overridden = path == ownPath(id) && isMarked(bytes);
            out.push_back(launcher);
        }
    }
    return out;
}

ChromiumLaunchers::Scan ChromiumLaunchers::scan() const {
    Scan result;
    const std::vector<Launcher> launchers = browserLaunchers();
    for (const Launcher& launcher : launchers)
        if (!allExecLinesFlagged(readFile(launcher.path)))
            result.launchers.push_back(launcher);

    const bool trusted = accessibility_ && accessibility_->isProcessTrusted(false);
    const QDir proc(paths_.procRoot);
    for (const QString& entry : proc.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        bool numeric = false;
        const pid_t pid = entry.toInt(&numeric);
        if (!numeric)
            continue;
        const QByteArray cmdline = readFile(proc.filePath(entry + QStringLiteral("/cmdline")));
        if (cmdline.isEmpty())
            continue;
        const QList<QByteArray> argv = cmdline.split('\0');
        bool helper = false, flagged = false;
        for (const QByteArray& arg : argv) {
            helper = helper || arg.startsWith("--type=");
            flagged = flagged || arg == flag;
        }
        if (helper || flagged)
            continue;
        const std::optional<QString> bundle =
            AppIdentity::bundleIdentifier(AppIdentity::read(pid, paths_.procRoot));
        if (!bundle || !Config::defaultChromiumBrowserBundles().contains(*bundle))
            continue;
        if (!trusted)
            continue; // without accessibility no page shows anyway; the permission comes first
        const AXElement app = accessibility_->application(pid);
        const auto windows = accessibility_->copyAttributeValues(app, QStringLiteral("AXWindows"), 0, 64);
        bool showsPage = false;
        if (windows.ok())
            for (const AXElement& window : windows.value)
                showsPage = showsPage || ChromeAXAdapter::windowShowsWebContent(window);
        if (showsPage)
            continue;
        RunningBrowser running{pid, *bundle, *bundle};
        for (const Launcher& launcher : launchers)
            if (browserBundle(launcher.desktopId, programOf(readFile(launcher.path))) == bundle &&
                !launcher.name.isEmpty())
                running.name = launcher.name;
        result.running.push_back(running);
    }
    return result;
}

bool ChromiumLaunchers::isMarked(const QByteArray& entry) {
    for (const QByteArray& raw : entry.split('\n'))
        if (raw.trimmed() == markKey + "=true")
            return true;
    return false;
}

bool ChromiumLaunchers::allExecLinesFlagged(const QByteArray& entry) {
    bool any = false;
    for (const QByteArray& raw : entry.split('\n')) {
        const QByteArray line = raw.trimmed();
        if (!isExecLine(line))
            continue;
        any = true;
        if (!hasFlag(line.mid(line.indexOf('=') + 1)))
            return false;
    }
    return any;
}

std::optional<QByteArray> ChromiumLaunchers::withFlag(const QByteArray& entry) {
    if (!entry.contains(entryGroup))
        return std::nullopt;
    QList<QByteArray> lines = entry.split('\n');
    bool anyExec = false, marked = false, inEntry = false;
    qsizetype markAt = -1;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        QByteArray& line = lines[i];
        const QByteArray trimmed = line.trimmed();
        if (trimmed.startsWith('[')) {
            if (inEntry && markAt < 0)
                markAt = i; // end of [Desktop Entry]
            inEntry = trimmed == entryGroup;
            continue;
        }
        if (trimmed == markKey + "=true")
            marked = true;
        if (!isExecLine(trimmed))
            continue;
        anyExec = true;
        const qsizetype eq = line.indexOf('=');
        QByteArray value = line.mid(eq + 1);
        if (hasFlag(value))
            continue;
        const qsizetype at = insertionPoint(value);
        if (at < 0) {
            while (value.endsWith(' ') || value.endsWith('\r'))
                value.chop(1);
            value += ' ' + flag;
        } else {
            value.insert(at, flag + ' ');
        }
        line = line.left(eq + 1) + value;
    }
    if (!anyExec)
        return std::nullopt;
    if (!marked) {
        if (markAt < 0) {
            markAt = lines.size();
            while (markAt > 0 && lines[markAt - 1].trimmed().isEmpty())
                --markAt;
        } else {
            while (markAt > 0 && lines[markAt - 1].trimmed().isEmpty())
                --markAt;
        }
        lines.insert(markAt, markKey + "=true");
    }
    return lines.join('\n');
}

std::optional<QString> ChromiumLaunchers::applyOverride(const QString& desktopId) const {
    const std::optional<QString> source = resolve(desktopId);
    if (!source)
        return QStringLiteral("no launcher ") + desktopId;
    bool readable = false;
    const QByteArray original = readFile(*source, &readable);
    if (!readable)
        return QStringLiteral("cannot read ") + *source;
    if (!browserBundle(desktopId, programOf(original)))
        return QStringLiteral("not a browser launcher: ") + desktopId;
    const std::optional<QByteArray> flagged = withFlag(original);
    if (!flagged)
        return QStringLiteral("not a launcher with a command: ") + *source;
    if (*flagged == original)
        return std::nullopt; // already ours and complete
    const QString target = ownPath(desktopId);
    const bool usersOwn = QFileInfo(*source).absoluteFilePath() == QFileInfo(target).absoluteFilePath();
    if (usersOwn && !isMarked(original)) {
        // Keep the user's bytes so undo gives exactly them back.
        if (!QDir().mkpath(paths_.backupFolder) || !writeFile(backupPath(desktopId), original))
            return QStringLiteral("cannot keep a copy of ") + target;
    }
    if (!QDir().mkpath(QFileInfo(target).absolutePath()) || !writeFile(target, *flagged)) {
        if (usersOwn && !isMarked(original))
            QFile::remove(backupPath(desktopId));
        return QStringLiteral("cannot write ") + target;
    }
    Logger::log(QStringLiteral("launchers: accessibility flag added to ") + desktopId);
    return std::nullopt;
}

bool ChromiumLaunchers::removeOverride(const QString& desktopId) const {
    if (desktopId.contains(u'/') || desktopId.startsWith(u'.'))
        return false;
    const QString target = ownPath(desktopId);
    if (!isMarked(readFile(target)))
        return false; // never touch an entry we did not write
    const QString backup = backupPath(desktopId);
    if (QFileInfo(backup).isFile()) {
        if (!writeFile(target, readFile(backup)))
            return false;
        QFile::remove(backup);
    } else if (!QFile::remove(target)) {
        return false;
    }
    Logger::log(QStringLiteral("launchers: accessibility flag removed from ") + desktopId);
    return true;
}
