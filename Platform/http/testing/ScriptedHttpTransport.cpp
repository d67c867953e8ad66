#include "ScriptedHttpTransport.h"

ScriptedHttpTransport::ScriptedHttpTransport(Handler handler) : handler_(std::move(handler)) {}

void ScriptedHttpTransport::setHandler(Handler handler) {
    std::lock_guard lock(mutex_);
    handler_ = std::move(handler);
}

HttpResponse ScriptedHttpTransport::send(const HttpRequest& request) {
    Handler handler;
    {
        std::lock_guard lock(mutex_);
        requests_.push_back(request);
        handler = handler_;
    }
    return handler ? handler(request) : failure(HttpResponse::TransportError::connection);
}

std::vector<HttpRequest> ScriptedHttpTransport::requests() const {
    std::lock_guard lock(mutex_);
    return requests_;
}

void ScriptedHttpTransport::clearRequests() {
    std::lock_guard lock(mutex_);
    requests_.clear();
}

HttpResponse ScriptedHttpTransport::reply(int status, QByteArray body, HttpHeaders headers) {
    HttpResponse response;
    response.status = status;
    response.body = std::move(body);
    response.headers = std::move(headers);
    return response;
}

HttpResponse ScriptedHttpTransport::failure(HttpResponse::TransportError error) {
    HttpResponse response;
    response.error = error;
    response.errorMessage = toString(error);
    return response;
}
