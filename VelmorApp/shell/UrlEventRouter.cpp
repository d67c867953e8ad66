#include "UrlEventRouter.h"

#include "core/Logger.h"

#include <QRegularExpression>
#include <QTimer>

UrlEventRouter::UrlEventRouter(Dependencies dependencies, QObject* parent)
    : QObject(parent), dependencies_(std::move(dependencies)) {}

QString UrlEventRouter::literalHost(const QString& text) {
    const qsizetype colon = text.indexOf(QLatin1Char(':'));
    if (colon < 0 || text.mid(colon + 1, 2) != QLatin1String("//"))
        return {};
    QString authority = text.mid(colon + 3);
    const qsizetype end = authority.indexOf(QRegularExpression(QStringLiteral("[/?#]")));
    if (end >= 0)
        authority.truncate(end);
    const qsizetype at = authority.lastIndexOf(QLatin1Char('@'));
    if (at >= 0)
        authority = authority.mid(at + 1);
    if (!authority.startsWith(QLatin1Char('['))) {
        const qsizetype port = authority.lastIndexOf(QLatin1Char(':'));
        if (port >= 0)
            authority.truncate(port);
    }
    return authority;
}

void UrlEventRouter::handleGetURLEvent(const QString& text) {
    const QUrl url(text, QUrl::StrictMode);
    if (text.isEmpty() || !url.isValid() || url.scheme().isEmpty())
        return;
    QTimer::singleShot(0, this, [this, text, url] { route(text, url); });
}

void UrlEventRouter::route(const QString& text, const QUrl& url) {
    if (!dependencies_.isOurScheme || !dependencies_.isOurScheme(url.scheme())) {
        Logger::log(QStringLiteral("url event: ignored a URL of another scheme"));
        return;
    }
    // The host only: the query may hold a sign-in code.
    const QString host = literalHost(text);
    Logger::log(QStringLiteral("url event: host=") + host);

    if (dependencies_.captureAttribution)
        dependencies_.captureAttribution(url);
    if (dependencies_.syncGoogleConsent)
        dependencies_.syncGoogleConsent();

    const ShellRoutes& routes = dependencies_.routes;
    if (host == QLatin1String("open"))
        handleOpenDeepLink();
    else if (host == QLatin1String("daily"))
        routes.showRecap(ShellRoutes::Section::dailyRecap);
    else if (host == QLatin1String("weekly"))
        routes.showRecap(ShellRoutes::Section::weekly);
    else if (dependencies_.handleCallback)
        dependencies_.handleCallback(url);
}

void UrlEventRouter::handleOpenDeepLink() {
    const ShellRoutes& routes = dependencies_.routes;
    routes.activate();
    const bool development = dependencies_.developmentBuild && dependencies_.developmentBuild();
    if (dependencies_.accessibilityTrusted && !development && !dependencies_.accessibilityTrusted(false))
        dependencies_.accessibilityTrusted(true);
    // A link that starts Pondrel comes before the capture runtime and its popover: it waits for them.
    if (routes.openPopover)
        routes.openPopover(QStringLiteral("deep_link"));
}
