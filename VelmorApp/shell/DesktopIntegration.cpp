#include "DesktopIntegration.h"

#include "UrlSchemeRegistrar.h"
#include "Updater.h"

#include "Platform/accessibility/Accessibility.h"
#include "Platform/foundation/Bundle.h"
#include "Platform/foundation/UserDefaults.h"
#include "Platform/notifications/UserNotifications.h"
#include "Platform/signin/WebAuthSession.h"
#include "Platform/workspace/Workspace.h"
#include "core/Logger.h"
#include "services/AuthManager.h"
#include "telemetry/AttributionStore.h"
#include "telemetry/Funnel.h"

#include <QDateTime>
#include <QThreadPool>
#include <QUrl>

namespace {

// The account client is made on a worker (its first use reads the keychain), so the URL handler
// hands it its work there too.
void onAccountWorker(std::function<void(AuthManager&)> work) {
    QThreadPool::globalInstance()->start([work = std::move(work)] { work(AuthManager::shared()); });
}

UrlEventRouter::Dependencies completed(UrlEventRouter::Dependencies urls, const ShellRoutes& routes) {
    if (!urls.routes.showMainWindow && !urls.routes.showPopoverSummoned)
        urls.routes = routes;
    if (!urls.isOurScheme)
        urls.isOurScheme = [](const QString& scheme) { return UrlSchemes::isOurs(scheme); };
    if (!urls.captureAttribution)
        urls.captureAttribution = [](const QUrl& url) {
            AttributionStore(UserDefaults::standard()).capture(url, QDateTime::currentDateTimeUtc());
        };
    if (!urls.syncGoogleConsent)
        urls.syncGoogleConsent = [] {
            onAccountWorker([](AuthManager& account) { account.syncGoogleConsent(); });
        };
    if (!urls.handleCallback)
        urls.handleCallback = [](const QUrl& url) {
            onAccountWorker([url](AuthManager& account) { account.handleExternalCallbackURL(url); });
        };
    if (!urls.accessibilityTrusted)
        urls.accessibilityTrusted = [](bool prompt) {
            return Accessibility::current()->isProcessTrusted(prompt);
        };
    if (!urls.developmentBuild)
        urls.developmentBuild = [] {
            return Bundle::main().bundleIdentifier.value_or(QString()).endsWith(QStringLiteral(".dev"));
        };
    return urls;
}

NotificationResponseRouter::Dependencies completed(NotificationResponseRouter::Dependencies taps,
                                                   const ShellRoutes& routes) {
    if (!taps.routes.showMainWindow)
        taps.routes = routes;
    if (!taps.notificationTapped)
        taps.notificationTapped = [](const QString& kind) { Funnel::notificationTapped(kind); };
    if (!taps.openURL)
        taps.openURL = [](const QUrl& url) { return Workspace::current()->open(url); };
    if (!taps.stagedInstall)
        taps.stagedInstall = [] { return Updater::shared().stagedInstallHandler; };
    return taps;
}

} // namespace

DesktopIntegration::DesktopIntegration(Dependencies dependencies, QObject* parent)
    : QObject(parent), dependencies_(std::move(dependencies)),
      instance_(dependencies_.instance ? *dependencies_.instance : SingleInstance::shared()) {
    urls_ = std::make_unique<UrlEventRouter>(completed(dependencies_.urls, dependencies_.routes), this);
    taps_ = std::make_unique<NotificationResponseRouter>(completed(dependencies_.taps, dependencies_.routes));
    menu_ = std::make_unique<AppMenu>(
        AppMenu::Actions{dependencies_.routes,
                         dependencies_.checkForUpdates ? dependencies_.checkForUpdates
                                                       : [] { Updater::shared().checkForUpdatesFromMenu(); },
                         dependencies_.quit, nullptr},
        nullptr, this);
}

DesktopIntegration::~DesktopIntegration() {
    if (!started_)
        return;
    SystemBrowserAuthSession::setDefaultCallbackCheck(nullptr);
    // The taps' handler points into this object.
    notifications().setTapHandler(nullptr);
}

UserNotifications& DesktopIntegration::notifications() const {
    return dependencies_.notifications ? *dependencies_.notifications : UserNotifications::shared();
}

QStringList DesktopIntegration::urlArguments(const QStringList& arguments) {
    QStringList urls;
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString& argument = arguments[i];
        if (argument.startsWith(QLatin1Char('-')))
            continue;
        const QUrl url(argument, QUrl::StrictMode);
        // A scheme of one letter is a drive, not a URL; plain paths have none.
        if (url.isValid() && url.scheme().size() > 1)
            urls.append(argument);
    }
    return urls;
}

std::optional<int> DesktopIntegration::start(const QStringList& arguments) {
    const QStringList urls = urlArguments(arguments);
    instance_.setRequests({[this](const QStringList& uris) {
                               for (const QString& uri : uris)
                                   urls_->handleGetURLEvent(uri);
                           },
                           [this] { reopen(); }});
    const SingleInstance::Claim claim = instance_.claim(dependencies_.busName);
    if (claim == SingleInstance::Claim::HeldByAnother) {
        const SingleInstance::Forward answer =
            instance_.forward(dependencies_.busName, urls, dependencies_.forwardTimeout);
        if (answer == SingleInstance::Forward::Answered) {
            Logger::log(urls.isEmpty()
                            ? QStringLiteral("single-instance: asked the running instance to come forward")
                            : QStringLiteral("single-instance: handed %1 URL(s) to the running instance")
                                  .arg(urls.size()));
            return 0;
        }
        Logger::log(QStringLiteral("single-instance: the running instance did not answer"));
        return 1;
    }
    if (claim != SingleInstance::Claim::Claimed)
        Logger::log(QStringLiteral("single-instance: %1 not claimed: %2")
                        .arg(dependencies_.busName, QLatin1String(toString(claim))));

    started_ = true;
    launchURLs_ = urls;
    menu_->installAppMainMenu();
    taps_->install(notifications());
    SystemBrowserAuthSession::setDefaultCallbackCheck(
        [this](const QString& scheme) { return canReceiveCallbacks(scheme); });
    if (dependencies_.registerSchemes)
        UrlSchemeRegistrar::registerInBackground(dependencies_.program);
    return std::nullopt;
}

void DesktopIntegration::launchFinished() {
    const QStringList urls = std::exchange(launchURLs_, {});
    for (const QString& url : urls)
        urls_->handleGetURLEvent(url);
}

void DesktopIntegration::release() {
    if (started_)
        SystemBrowserAuthSession::setDefaultCallbackCheck(nullptr);
    instance_.release();
}

bool DesktopIntegration::canReceiveCallbacks(const QString& scheme) const {
    // Without the name a second start would hand the callback to nobody; the registration is
    // brought up to date here, so a changed client identifier is registered before its sign-in.
    return UrlSchemes::isOurs(scheme) && instance_.holds(dependencies_.busName) &&
           UrlSchemeRegistrar::ensureHandles(scheme, dependencies_.program);
}

void DesktopIntegration::reopen() {
    // Whether a window is up is asked once the launch's own URLs have had their turn.
    const ShellRoutes& routes = dependencies_.routes;
    routes.afterSignInKnown(QStringLiteral("the main window"), [routes] {
        if (routes.hasVisibleWindows && routes.hasVisibleWindows())
            return;
        routes.show(ShellRoutes::Section::log);
    });
}
