#pragma once

#include <QByteArray>
#include <QJsonDocument>
#include <QList>
#include <QPair>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>
#include <vector>

// A real HTTP server on 127.0.0.1 (an ephemeral port) inside the test process, for testing
// clients over real sockets. Answers are scripted per method and path; every request is logged.
// A path without a script answers 404.
class LoopbackServer {
public:
    using Headers = QList<QPair<QByteArray, QByteArray>>;

    struct Request {
        QByteArray method;
        QString path;  // without the query
        QString query; // decoded "a=1&b=2", empty when none
        Headers headers;
        QByteArray body;

        QByteArray header(const QByteArray& name) const; // case-insensitive; empty when absent
        QJsonDocument json() const;                      // the body as JSON (null when it is not)
    };

    struct Reply {
        int status = 200;
        QByteArray body;
        QByteArray contentType = "application/json";
        Headers headers;
        std::chrono::milliseconds delay{0}; // wait this long before answering

        static Reply json(int status, const QJsonDocument& document);
        static Reply text(int status, const QByteArray& body);
    };

    using Handler = std::function<Reply(const Request&)>;

    LoopbackServer();  // listening when it returns
    ~LoopbackServer(); // wakes delayed replies, stops and joins
    LoopbackServer(const LoopbackServer&) = delete;
    LoopbackServer& operator=(const LoopbackServer&) = delete;

    int port() const;
    QString baseURL() const; // "http://127.0.0.1:<port>"

    // The same reply for every call.
    void route(const QByteArray& method, const QString& path, Reply reply);
    // One reply per call, in order; the last one repeats.
    void routeSequence(const QByteArray& method, const QString& path, std::vector<Reply> replies);
    void route(const QByteArray& method, const QString& path, Handler handler);
    void clearRoutes();

    std::vector<Request> requests() const;
    std::vector<Request> requests(const QByteArray& method, const QString& path) const;
    std::size_t requestCount() const;
    void clearRequests();
    // True once at least `count` requests have arrived (and been answered or are being answered).
    bool waitForRequests(std::size_t count, std::chrono::milliseconds timeout) const;

private:
    struct State;
    std::unique_ptr<State> state_;
};
