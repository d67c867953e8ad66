#pragma once

#include "support/LoopbackServer.h"

#include <QMap>
#include <QString>
#include <QUrl>

#include <mutex>

// Google's two OAuth endpoints as a fake on 127.0.0.1, for the built-in desktop client: the
// authorisation endpoint checks its query and redirects to the redirect URI with a one-use code;
// the token endpoint checks the code, the redirect URI and the S256 verifier before it answers with
// an ID token ("google-id-token-1", "-2", ...).
class FakeGoogle {
public:
    static inline const QString identifyingPart =
        QStringLiteral("918406372159-m3tq8zx1wd5ry7pn2ka9ue4sg6jh0cbv");
    static inline const QString clientID = identifyingPart + QStringLiteral(".apps.googleusercontent.com");
    static inline const QString callbackScheme =
        QStringLiteral("com.googleusercontent.apps.") + identifyingPart;
    static inline const QString redirectURI = callbackScheme + QStringLiteral(":/oauth2redirect");

    FakeGoogle();

    QUrl authorizationEndpoint() const { return QUrl(server.baseURL() + "/o/oauth2/v2/auth"); }
    QUrl tokenEndpoint() const { return QUrl(server.baseURL() + "/token"); }
    std::size_t exchanges() const { return server.requests("POST", "/token").size(); }

    // What a browser does with the authorisation URL: the fake's redirect target.
    QUrl follow(const QUrl& authorizationURL);

    LoopbackServer server;
    std::mutex mutex;
    QMap<QString, QString> challenges;
    int issued = 0;
    int tokens = 0;
};
