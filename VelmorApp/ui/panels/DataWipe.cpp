#include "DataWipe.h"

#include "Platform/foundation/Paths.h"
#include "Platform/foundation/UserDefaults.h"
#include "Platform/updater/UpdateInstallation.h"
#include "core/Analytics.h"
#include "core/InstallShareId.h"
#include "core/Logger.h"
#include "core/NextDraftNudge.h"
#include "mentor/FirstFiveRewrites.h"
#include "capture/RewriteTracker.h"
#include "recaps/MilestoneStore.h"
#include "services/CohortClient.h"
#include "store/Database.h"
#include "store/Keychain.h"
#include "store/KeychainStore.h"
#include "telemetry/Funnel.h"
#include "transcript/CaptureWatchdog.h"
#include "transcript/ChromiumLaunchers.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>

#include <cerrno>
#include <cstdio>
#include <unistd.h>

namespace {

// lstat: whether anything (a dangling link included) is at the path.
bool present(const QString& path) {
    return QFileInfo(path).isSymLink() || QFileInfo::exists(path);
}

QStringList removeOurLauncherOverrides() {
    const ChromiumLaunchers launchers;
    QStringList stayed;
    for (const ChromiumLaunchers::Launcher& launcher : launchers.browserLaunchers())
        if (launcher.overridden && !launchers.removeOverride(launcher.desktopId))
            stayed << launcher.path;
    return stayed;
}

// A table's rows as the user knows them.
QString historyPart(const QString& table) {
    static const QMap<QString, QString> parts{
        {QStringLiteral("prompts"), QStringLiteral("the captured prompts")},
        {QStringLiteral("prompt_top_dimensions"), QStringLiteral("the prompts' scores")},
        {QStringLiteral("prompt_growth_rewrites"), QStringLiteral("the prompts' suggested rewrites")},
        {QStringLiteral("daily_analyses"), QStringLiteral("the daily analyses")},
        {QStringLiteral("day_wins"), QStringLiteral("the days you marked as wins")},
        {QStringLiteral("practice_days"), QStringLiteral("the practice streaks")},
        {QStringLiteral("history_sync_state"), QStringLiteral("the history's sync state")},
    };
    return parts.value(table, table);
}

// What of the history forgetting left in the store's file at `path`, in the user's words.
QStringList historyLeft(const Database::ForgetOutcome& forgotten, const QString& path) {
    if (!forgotten.storeOpen)
        return present(path) ? QStringList{QStringLiteral("the stored history (the store is not open)")}
                             : QStringList();
    QStringList left;
    for (const QString& table : forgotten.tablesLeft)
        left << historyPart(table);
    if (!forgotten.compacted)
        left << QStringLiteral(
            "traces of the deleted entries in the database file (it could not be compacted)");
    return left;
}

} // namespace

DataWipe::DataWipe() : DataWipe(Dependencies{}) {}

DataWipe::DataWipe(Dependencies dependencies) : d_(std::move(dependencies)) {
    if (!d_.analytics)
        d_.analytics = &Analytics::shared();
    if (!d_.cohort)
        d_.cohort = &CohortClient::shared();
    if (!d_.rewrites)
        d_.rewrites = &RewriteTracker::shared();
    if (!d_.milestones)
        d_.milestones = &MilestoneStore::shared();
    if (!d_.defaults)
        d_.defaults = &UserDefaults::standard();
    if (!d_.legacyDefaults)
        d_.legacyDefaults = &UserDefaults::domain(QString::fromLatin1(UserDefaults::legacyDomain));
    if (!d_.installId)
        d_.installId = [] { return InstallShareId::current(); };
    if (!d_.deleteDatabaseKey)
        d_.deleteDatabaseKey = [] { return Keychain::deleteAll(); };
    if (!d_.deleteSession)
        d_.deleteSession = [] { return KeychainStore::deleteAll(); };
    if (!d_.clearFunnel)
        d_.clearFunnel = [] { Funnel::clearActivationState(); };
    if (!d_.removeLauncherOverrides)
        d_.removeLauncherOverrides = removeOurLauncherOverrides;
    if (!d_.files.removeFile)
        d_.files.removeFile = [](const QString& path) {
            return ::unlink(QFile::encodeName(path).constData()) == 0 || errno == ENOENT;
        };
    if (!d_.files.removeEmptyDir)
        d_.files.removeEmptyDir = [](const QString& path) {
            return ::rmdir(QFile::encodeName(path).constData()) == 0 || errno == ENOENT;
        };
}

Database& DataWipe::store() const {
    return d_.store ? *d_.store : Database::shared();
}

DataWipe::ClearOutcome DataWipe::clearData() {
    ClearOutcome outcome;
    outcome.installId = d_.installId();
    d_.cohort->deleteAll(outcome.installId);
    outcome.failures = historyLeft(store().forgetEverything(), store().fileURL());
    d_.rewrites->clearAll();
    d_.milestones->clearAll();
    for (const QString& failure : std::as_const(outcome.failures))
        Logger::log(QStringLiteral("settings: clear data could not remove ") + failure);
    Logger::log(QStringLiteral("user cleared data (DB + RewriteTracker + MilestoneStore + cohort ") +
                outcome.installId + QStringLiteral("; UserDefaults preserved)"));
    return outcome;
}

QStringList DataWipe::removeStoreFiles() const {
    QStringList stayed;
    const QString path = store().fileURL();
    for (const QString& file : {path, path + QStringLiteral("-wal"), path + QStringLiteral("-shm")})
        if (!d_.files.removeFile(file) || present(file))
            stayed << file;
    return stayed;
}

DataWipe::ForgetOutcome DataWipe::forgetLocal(const QString& priorInstallId) {
    ForgetOutcome outcome;
    QStringList& failures = outcome.failures;
    d_.cohort->deleteAll(priorInstallId);
    d_.analytics->resetIdentity();
    if (!d_.deleteDatabaseKey())
        failures << QStringLiteral("the database key in the keyring");
    if (!d_.deleteSession())
        failures << QStringLiteral("this computer's sign-in in the keyring");
    const Database::ForgetOutcome forgotten = store().forgetEverything();
    for (UserDefaults* domain : {d_.defaults, d_.legacyDefaults}) {
        const QString file = domain->filePath();
        domain->removePersistentDomain();
        if (!file.isEmpty() && present(file))
            failures << file;
    }
    d_.rewrites->clearAll();
    d_.milestones->clearAll();
    d_.clearFunnel();
    CaptureWatchdog::clearState(*d_.defaults);
    NextDraftNudge::clearAll(*d_.defaults);
    FirstFiveRewrites::clear(*d_.defaults);

    // The open store still holds the key just deleted: left as it is, the next start could not
    // read the file and would set it aside. A fresh file under a new key takes its place now.
    store().close();
    const QStringList storeLeft = removeStoreFiles();
    if (!storeLeft.isEmpty()) {
        // A file that stayed still holds whatever its statements could not delete.
        failures << storeLeft;
        failures << historyLeft(forgotten, store().fileURL());
    }
    try {
        store().open();
    } catch (const std::exception& e) {
        // Capture has nowhere to store a prompt now: the wipe did not finish.
        outcome.reopenFailed = QString::fromUtf8(e.what());
        Logger::log(QStringLiteral("settings: store did not reopen after forget: ") + *outcome.reopenFailed);
    }
    failures.removeDuplicates();
    for (const QString& failure : std::as_const(failures))
        Logger::log(QStringLiteral("settings: forget could not remove ") + failure);
    Logger::log(QStringLiteral(
                    "user forgot everything (DB + UserDefaults + RewriteTracker + MilestoneStore + cohort ") +
                priorInstallId + QLatin1Char(')'));
    return outcome;
}

QStringList DataWipe::removeTree(const QString& path) const {
    const QFileInfo info(path);
    if (!info.isSymLink() && !info.exists())
        return {};
    if (info.isSymLink() || !info.isDir())
        return d_.files.removeFile(path) && !present(path) ? QStringList() : QStringList{path};
    QStringList stayed;
    const QDir dir(path);
    const QFileInfoList entries =
        dir.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QFileInfo& entry : entries)
        stayed << removeTree(entry.absoluteFilePath());
    if (!d_.files.removeEmptyDir(path) || present(path))
        if (stayed.isEmpty())
            stayed << path;
    return stayed;
}

DataWipe::UninstallOutcome DataWipe::uninstall(const UninstallSteps& steps) {
    UninstallOutcome outcome;
    QStringList& failures = outcome.failures;

    // 1. Nothing may write while the files go.
    const QString id = d_.installId();
    d_.cohort->deleteAll(id);
    d_.analytics->resetIdentity();
    store().close();

    // 2. The store's files, then its key: a file still there keeps its key, so it still opens.
    const QStringList storeLeft = removeStoreFiles();
    failures << storeLeft;
    if (storeLeft.isEmpty()) {
        if (!d_.deleteDatabaseKey())
            failures << QStringLiteral("the database key in the keyring");
    } else {
        Logger::log(QStringLiteral("settings: database key kept: the store's files are still there"));
    }
    if (!d_.deleteSession())
        failures << QStringLiteral("this computer's sign-in in the keyring");

    // 3. Launcher overrides (their saved bytes live in the data folder), the data folder, the
    // preferences and their folder.
    failures << d_.removeLauncherOverrides();
    failures << removeTree(Paths::dataDirectory());
    for (UserDefaults* domain : {d_.defaults, d_.legacyDefaults}) {
        const QString file = domain->filePath();
        domain->removePersistentDomain();
        if (present(file))
            failures << file;
        // What runs until the quit (a window's frame, a last snapshot) must not write it again.
        domain->stopPersisting();
    }
    const QString preferences = Paths::preferencesDirectory();
    const QString ours = QFileInfo(preferences).absolutePath();
    for (const QString& folder : {preferences, ours})
        if (QDir(folder).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot))
            d_.files.removeEmptyDir(folder);
    if (present(ours))
        failures << ours;

    // 4. The shell's desktop files.
    if (steps.removeDesktopFiles)
        failures << steps.removeDesktopFiles();

    // 5. The program itself where it is a user installation; elsewhere the user removes it.
    if (const std::optional<UpdateInstallation> installation =
            steps.programPath.isEmpty() ? std::nullopt : UpdateInstallation::forProgram(steps.programPath)) {
        failures << removeTree(installation->versionsDirectory());
        for (const QString& link :
             {installation->currentLink(), installation->root() + QStringLiteral("/.current-new")})
            if (present(link) && (!d_.files.removeFile(link) || present(link)))
                failures << link;
        if (QDir(installation->root())
                .isEmpty(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot))
            d_.files.removeEmptyDir(installation->root());
    } else if (!steps.programPath.isEmpty()) {
        outcome.programFolder = QFileInfo(steps.programPath).absolutePath();
    }

    failures.removeDuplicates();
    for (const QString& failure : failures)
        Logger::log(QStringLiteral("settings: uninstall could not remove ") + failure);
    Logger::log(QStringLiteral("user uninstalled (cohort ") + id +
                QStringLiteral(", %1 left)").arg(failures.size()));
    return outcome;
}
