#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class Analytics;
class CohortClient;
class Database;
class MilestoneStore;
class RewriteTracker;
class UserDefaults;

// The danger zone's sequences without their dialogs: clear the history, forget everything local,
// and wipe this computer's copy of Pondrel for an uninstall. Every step runs whatever went before
// it; a step that fails is logged and named in what the sequence answers, the rest still runs and
// what was removed stays removed. Blocking (keyring calls and the store's compaction): run on a
// worker thread, one sequence at a time.
class DataWipe {
public:
    // The file layer of an uninstall (tests make a step fail where root could remove anything).
    struct Files {
        std::function<bool(const QString& path)> removeFile;     // unlink (a link itself, never its target)
        std::function<bool(const QString& path)> removeEmptyDir; // rmdir
    };
    // Collaborators; an empty member takes the shared one named beside it.
    struct Dependencies {
        Database* store = nullptr;                            // Database::shared()
        Analytics* analytics = nullptr;                       // Analytics::shared()
        CohortClient* cohort = nullptr;                       // CohortClient::shared()
        RewriteTracker* rewrites = nullptr;                   // RewriteTracker::shared()
        MilestoneStore* milestones = nullptr;                 // MilestoneStore::shared()
        UserDefaults* defaults = nullptr;                     // UserDefaults::standard()
        UserDefaults* legacyDefaults = nullptr;               // the legacy domain
        std::function<QString()> installId;                   // InstallShareId::current
        std::function<bool()> deleteDatabaseKey;              // Keychain::deleteAll
        std::function<bool()> deleteSession;                  // KeychainStore::deleteAll
        std::function<void()> clearFunnel;                    // Funnel::clearActivationState
        std::function<QStringList()> removeLauncherOverrides; // every override we wrote; what stayed
        Files files;                                          // the real file system
    };
    // The shell's part of an uninstall.
    struct UninstallSteps {
        std::function<QStringList()> removeDesktopFiles; // what could not be removed
        QString programPath;                             // the running program
    };
    struct UninstallOutcome {
        QStringList failures;                 // paths or items that are still there
        std::optional<QString> programFolder; // outside a user installation: where the program is
    };

    DataWipe();
    explicit DataWipe(Dependencies dependencies);

    // This installation's identifier now (a new one once the preferences are gone).
    QString installId() const { return d_.installId(); }

    struct ClearOutcome {
        QString installId;    // taken first
        QStringList failures; // what is still there, in the user's words
    };
    ClearOutcome clearData();
    struct ForgetOutcome {
        QStringList failures;                // what is still there, in the user's words
        std::optional<QString> reopenFailed; // why the store did not open again: nothing can be stored
    };
    // Everything local but the program: history, preferences, keys, session, analytics identity. The
    // store is closed, its files removed and it is opened again under a new key.
    ForgetOutcome forgetLocal(const QString& priorInstallId);
    // After the runtime stopped: everything of ours on this computer, in the decided order.
    UninstallOutcome uninstall(const UninstallSteps& steps);

    // Removes a folder and all it holds without following links; the paths that stayed.
    QStringList removeTree(const QString& path) const;

private:
    Database& store() const;
    QStringList removeStoreFiles() const;

    Dependencies d_;
};
