#pragma once

#include <QString>
#include <functional>
#include <optional>

// Where a service client gets the signed-in user's bearer token. Both functions block and are
// called on worker threads; the account client serialises refreshes behind them.
struct AccessTokenSource {
    // A token that stays valid long enough for one request, refreshed first when needed; none
    // when nobody is signed in or the refresh failed.
    std::function<std::optional<QString>()> validAccessToken;
    // Refreshes now, joining a refresh already running; true when a fresh token is stored.
    std::function<bool()> forceRefreshAccessToken;

    // Nobody is ever signed in.
    static AccessTokenSource signedOut() {
        return AccessTokenSource{[] { return std::optional<QString>(); }, [] { return false; }};
    }
};
