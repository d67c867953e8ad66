#include "SessionRestorer.h"

#include "BackgroundWork.h"
#include "Platform/foundation/UserDefaults.h"
#include "services/AuthManager.h"
#include "services/HistoryClient.h"
#include "store/Database.h"

#include <QObject>
#include <QPointer>

#include <memory>

namespace {

// Hands the future's value (or `fallback` when it failed) to `then` on the main thread, unless the
// context is gone by then.
template <typename T, typename Then>
void whenReady(QFuture<T> future, QObject* context, T fallback, Then then) {
    BackgroundWork::whenFinished<T>(future, context, [then, fallback](QFuture<T> finished) {
        T value = fallback;
        try {
            if (!finished.isCanceled() && finished.resultCount() > 0)
                value = finished.result();
        } catch (...) {
        }
        then(std::move(value));
    });
}

} // namespace

QString SessionRestorer::toString(Decision decision) {
    switch (decision) {
    case Decision::restored:
        return QStringLiteral("restored");
    case Decision::signInRequired:
        return QStringLiteral("sign_in_required");
    case Decision::freshInstall:
        break;
    }
    return QStringLiteral("fresh_install");
}

bool SessionRestorer::liveHasLocalTraces(Database& database, UserDefaults& defaults) {
    if (database.hasAnyLocalHistory())
        return true;
    if (defaults.stringForKey(QStringLiteral("legal.accepted_at")).has_value())
        return true;
    const QVariantMap all = defaults.dictionaryRepresentation();
    for (auto it = all.cbegin(); it != all.cend(); ++it)
        if (it.key().startsWith(QLatin1String("pondrel.history.lastSyncAt")))
            return true;
    return false;
}

SessionRestorer SessionRestorer::live() {
    SessionRestorer restorer;
    restorer.recoverCredentials = [] {
        return BackgroundWork::run<bool>([] { return AuthManager::shared().recoverStoredCredentialsIfNeeded(); });
    };
    restorer.hasSession = [] {
        const AuthManager& account = AuthManager::shared();
        return account.isSignedIn() && account.user().has_value();
    };
    // A refresh that leaves a usable session is the proof that the stored one is still good.
    restorer.validateSession = [] {
        return BackgroundWork::run<bool>([] { return AuthManager::shared().refreshIfNeeded(); });
    };
    restorer.serverHistoryDays = [] { return HistoryClient::shared().restoreDown(std::nullopt); };
    restorer.hasLocalTraces = [] { return liveHasLocalTraces(Database::shared(), UserDefaults::standard()); };
    restorer.markSetupComplete = [] { UserDefaults::standard().set(QStringLiteral("onboarding.completed"), true); };
    restorer.diagnostic = [](const QString& outcome, const QVariantMap& properties) {
        HistoryClient::shared().diagnostic(outcome, QStringLiteral("session_restore"), properties);
    };
    return restorer;
}

void SessionRestorer::evaluate(QObject* context, std::function<void(Decision)> done) const {
    // The steps run one after another; each continuation holds a copy of the operations.
    auto self = std::make_shared<SessionRestorer>(*this);
    QPointer<QObject> guard(context);
    whenReady<bool>(self->recoverCredentials(), context, false, [self, guard, context, done](bool recovered) {
        const auto finish = [self, recovered, done](bool valid, std::optional<int> days) {
            const bool local = self->hasLocalTraces();
            Decision decision = Decision::freshInstall;
            if (valid) {
                if (local || (days && *days > 0))
                    decision = Decision::restored;
            } else if (local) {
                decision = Decision::signInRequired;
            }
            if (decision != Decision::freshInstall)
                self->markSetupComplete();
            self->diagnostic(toString(decision), {{QStringLiteral("credentials_recovered"), recovered},
                                                  {QStringLiteral("token_valid"), valid},
                                                  {QStringLiteral("server_days"), days.value_or(-1)},
                                                  {QStringLiteral("local_traces"), local}});
            done(decision);
        };
        if (!guard)
            return;
        if (!self->hasSession())
            return finish(false, std::nullopt);
        whenReady<bool>(self->validateSession(), context, false, [self, context, finish](bool valid) {
            if (!valid)
                return finish(false, std::nullopt);
            whenReady<std::optional<int>>(self->serverHistoryDays(), context, std::nullopt,
                                          [finish](std::optional<int> days) { finish(true, days); });
        });
    });
}
