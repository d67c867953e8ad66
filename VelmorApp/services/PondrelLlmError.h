#pragma once

#include "Platform/http/HttpTransport.h"

#include <QString>
#include <stdexcept>

// A failure of the scoring service client; what() is the readable description.
class PondrelLlmError : public std::runtime_error {
public:
    enum class Kind { http, decode, signedOut, empty };

    static PondrelLlmError http(int status);            // "http 500"; -1 when the answer was not HTTP
    static PondrelLlmError decode(const QString& what); // "decode error: missing data"
    static PondrelLlmError signedOut();                 // "not signed in"
    static PondrelLlmError empty();                     // "empty response"

    Kind kind() const { return kind_; }
    int status() const { return status_; }            // http only; 0 otherwise
    const QString& detail() const { return detail_; } // decode only
    QString description() const { return QString::fromUtf8(what()); }

private:
    PondrelLlmError(Kind kind, int status, QString detail, const QString& description);

    Kind kind_;
    int status_;
    QString detail_;
};

// No HTTP answer arrived: the transport's own failure, passed on unchanged.
class PondrelLlmTransportError : public std::runtime_error {
public:
    PondrelLlmTransportError(HttpResponse::TransportError error, const QString& message);
    HttpResponse::TransportError error() const { return error_; }

private:
    HttpResponse::TransportError error_;
};

// A 2xx answer whose body is not JSON at all.
class PondrelLlmJsonError : public std::runtime_error {
public:
    explicit PondrelLlmJsonError(const QString& message);
};
