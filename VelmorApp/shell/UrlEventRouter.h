#pragma once

#include "ShellRoutes.h"

#include <QObject>
#include <QString>
#include <QUrl>

#include <functional>

// The application's URLs, from the desktop's URL handler, a second start or the first start's own
// arguments: each one of our schemes passes its query to the attribution store, starts the account
// client's consent sync, and goes to the popover ("open"), a recap ("daily", "weekly") or the account
// client (anything else: sign-in callbacks). URLs of other schemes are dropped: any program on the
// session bus can send us URLs.
class UrlEventRouter : public QObject {
public:
    struct Dependencies {
        ShellRoutes routes;
        std::function<bool(const QString& scheme)> isOurScheme; // UrlSchemes::isOurs
        std::function<void(const QUrl&)> captureAttribution;    // the attribution store, at the current time
        std::function<void()> syncGoogleConsent;                // the account client's, in the background
        std::function<void(const QUrl&)> handleCallback;        // the account client's, on a worker
        std::function<bool(bool prompt)> accessibilityTrusted;  // the accessibility trust check
        std::function<bool()> developmentBuild;                 // the bundle identifier ends in ".dev"
    };

    explicit UrlEventRouter(Dependencies dependencies, QObject* parent = nullptr);

    // Returns at once; the URL is handled from the event loop. Text that is not a URL is ignored.
    void handleGetURLEvent(const QString& text);

    // The host as the URL's text spells it (the parsed URL lower-cases it); empty when it has none.
    static QString literalHost(const QString& text);

private:
    void route(const QString& text, const QUrl& url);
    void handleOpenDeepLink();

    Dependencies dependencies_;
};
