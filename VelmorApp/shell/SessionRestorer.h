#pragma once

#include <QFuture>
#include <QString>
#include <QVariantMap>

#include <functional>
#include <optional>

class Database;
class QObject;
class UserDefaults;

// Decides at launch, before onboarding would be shown, whether this machine holds a verified prior
// session (start at once), a returning user without one (sign-in only) or a new install (onboarding),
// from seven operations asked in a fixed order. The asynchronous ones answer futures; everything
// else, and every continuation, runs on the main thread.
class SessionRestorer {
public:
    enum class Decision { restored, signInRequired, freshInstall };
    static QString toString(Decision decision); // "restored", "sign_in_required", "fresh_install"

    std::function<QFuture<bool>()> recoverCredentials;
    std::function<bool()> hasSession;
    std::function<QFuture<bool>()> validateSession;
    // The number of days the account's server holds, restored into the store; none when the restore
    // failed or was skipped.
    std::function<QFuture<std::optional<int>>()> serverHistoryDays;
    std::function<bool()> hasLocalTraces;
    std::function<void()> markSetupComplete;
    std::function<void(const QString& outcome, const QVariantMap& properties)> diagnostic;

    // The account client, the history client, the store and the standard preferences.
    static SessionRestorer live();
    // Prompts or analyses in the store, an accepted legal version, or any history-sync time key.
    static bool liveHasLocalTraces(Database& database, UserDefaults& defaults);

    // Calls `done` with the decision on the main thread (through `context`, skipped when it is gone).
    // Never fails: an operation that fails counts as its negative answer.
    void evaluate(QObject* context, std::function<void(Decision)> done) const;
};
