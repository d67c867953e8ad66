#include "support/LoopbackServer.h"

#include <httplib.h>

#include <QUrlQuery>

#include <condition_variable>
#include <map>
#include <mutex>
#include <stdexcept>
#include <thread>

struct LoopbackServer::State {
    httplib::Server server;
    std::thread thread;
    int port = 0;

    mutable std::mutex mutex;
    mutable std::condition_variable changed; // a request arrived, or the server stops
    bool stopping = false;
    std::map<std::pair<QByteArray, QString>, Handler> routes;
    std::vector<Request> log;

    Reply dispatch(const Request& request) {
        Handler handler;
        {
            std::lock_guard lock(mutex);
            log.push_back(request);
            if (auto it = routes.find({request.method, request.path}); it != routes.end())
                handler = it->second;
        }
        changed.notify_all();
        if (!handler)
            return Reply::text(404, "no route");
        Reply reply = handler(request);
        if (reply.delay.count() > 0) {
            std::unique_lock lock(mutex);
            changed.wait_for(lock, reply.delay, [this] { return stopping; });
        }
        return reply;
    }
};

QByteArray LoopbackServer::Request::header(const QByteArray& name) const {
    for (const auto& [key, value] : headers)
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    return {};
}

QJsonDocument LoopbackServer::Request::json() const { return QJsonDocument::fromJson(body); }

LoopbackServer::Reply LoopbackServer::Reply::json(int status, const QJsonDocument& document) {
    Reply reply;
    reply.status = status;
    reply.body = document.toJson(QJsonDocument::Compact);
    return reply;
}

LoopbackServer::Reply LoopbackServer::Reply::text(int status, const QByteArray& body) {
    Reply reply;
    reply.status = status;
    reply.body = body;
    reply.contentType = "text/plain";
    return reply;
}

LoopbackServer::LoopbackServer() : state_(std::make_unique<State>()) {
    State* state = state_.get();
    // Ordinary handlers (not the pre-routing hook) so the body has been read when they run.
    const auto handle = [state](const httplib::Request& in, httplib::Response& out) {
        Request request;
        request.method = QByteArray::fromStdString(in.method);
        request.path = QString::fromStdString(in.path);
        QUrlQuery query;
        for (const auto& [key, value] : in.params)
            query.addQueryItem(QString::fromStdString(key), QString::fromStdString(value));
        request.query = query.toString(QUrl::FullyDecoded);
        for (const auto& [key, value] : in.headers)
            request.headers.append({QByteArray::fromStdString(key), QByteArray::fromStdString(value)});
        request.body = QByteArray::fromStdString(in.body);

        const Reply reply = state->dispatch(request);
        out.status = reply.status;
        for (const auto& [key, value] : reply.headers)
            out.set_header(key.toStdString(), value.toStdString());
        out.set_content(reply.body.toStdString(), reply.contentType.toStdString());
    };
    const std::string any = ".*";
    state->server.Get(any, handle);
    state->server.Post(any, handle);
    state->server.Put(any, handle);
    state->server.Patch(any, handle);
    state->server.Delete(any, handle);
    state->server.Options(any, handle);
    state->port = state->server.bind_to_any_port("127.0.0.1");
    if (state->port <= 0)
        throw std::runtime_error("LoopbackServer: cannot bind 127.0.0.1");
    state->thread = std::thread([state] { state->server.listen_after_bind(); });
    while (!state->server.is_running())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

LoopbackServer::~LoopbackServer() {
    {
        std::lock_guard lock(state_->mutex);
        state_->stopping = true;
    }
    state_->changed.notify_all();
    state_->server.stop();
    state_->thread.join();
}

int LoopbackServer::port() const { return state_->port; }

QString LoopbackServer::baseURL() const { return QStringLiteral("http://127.0.0.1:%1").arg(state_->port); }

void LoopbackServer::route(const QByteArray& method, const QString& path, Reply reply) {
    route(method, path, [reply](const Request&) { return reply; });
}

void LoopbackServer::routeSequence(const QByteArray& method, const QString& path, std::vector<Reply> replies) {
    if (replies.empty())
        replies.push_back(Reply::text(404, "no reply scripted"));
    auto script = std::make_shared<std::vector<Reply>>(std::move(replies));
    auto next = std::make_shared<std::size_t>(0);
    auto mutex = std::make_shared<std::mutex>();
    route(method, path, [script, next, mutex](const Request&) {
        std::lock_guard lock(*mutex);
        const std::size_t index = std::min(*next, script->size() - 1);
        ++*next;
        return (*script)[index];
    });
}

void LoopbackServer::route(const QByteArray& method, const QString& path, Handler handler) {
    std::lock_guard lock(state_->mutex);
    state_->routes[{method.toUpper(), path}] = std::move(handler);
}

void LoopbackServer::clearRoutes() {
    std::lock_guard lock(state_->mutex);
    state_->routes.clear();
}

std::vector<LoopbackServer::Request> LoopbackServer::requests() const {
    std::lock_guard lock(state_->mutex);
    return state_->log;
}

std::vector<LoopbackServer::Request> LoopbackServer::requests(const QByteArray& method, const QString& path) const {
    std::vector<Request> matching;
    for (const Request& request : requests())
        if (request.method == method.toUpper() && request.path == path)
            matching.push_back(request);
    return matching;
}

std::size_t LoopbackServer::requestCount() const {
    std::lock_guard lock(state_->mutex);
    return state_->log.size();
}

void LoopbackServer::clearRequests() {
    std::lock_guard lock(state_->mutex);
    state_->log.clear();
}

bool LoopbackServer::waitForRequests(std::size_t count, std::chrono::milliseconds timeout) const {
    std::unique_lock lock(state_->mutex);
    return state_->changed.wait_for(lock, timeout, [&] { return state_->log.size() >= count; });
}
