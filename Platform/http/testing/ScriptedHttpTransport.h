#pragma once

#include "Platform/http/HttpTransport.h"

#include <functional>
#include <mutex>
#include <vector>

// A transport that answers from a script and records every request, for tests of clients that do
// not need a real socket. Without a handler every request fails with a connection error.
class ScriptedHttpTransport final : public HttpTransport {
public:
    using Handler = std::function<HttpResponse(const HttpRequest&)>;

    explicit ScriptedHttpTransport(Handler handler = {});

    void setHandler(Handler handler);
    HttpResponse send(const HttpRequest& request) override;

    std::vector<HttpRequest> requests() const;
    void clearRequests();

    static HttpResponse reply(int status, QByteArray body = {}, HttpHeaders headers = {});
    static HttpResponse failure(HttpResponse::TransportError error);

private:
    mutable std::mutex mutex_;
    Handler handler_;
    std::vector<HttpRequest> requests_;
};
