#pragma once

#include <QString>
#include <optional>

// Where a service client gets its bearer token. Both calls may block on a refresh, so they are made
// on worker threads.
class AccessTokenSource {
public:
    virtual ~AccessTokenSource() = default;
    // The access token, refreshed first when it is about to expire; none when signed out or when
    // the refresh failed.
    virtual std::optional<QString> validAccessToken() = 0;
    // A refresh now (or the one already in flight); true when it succeeded.
    virtual bool forceRefreshAccessToken() = 0;
};
