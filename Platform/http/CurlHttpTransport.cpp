#include "CurlHttpTransport.h"

#include <curl/curl.h>

#include <memory>
#include <mutex>

namespace {

struct BodySink {
    QByteArray* body;
    std::optional<qint64> limit;
    bool exceeded = false;
};

size_t appendBody(char* data, size_t size, size_t count, void* userdata) {
    auto* sink = static_cast<BodySink*>(userdata);
    const auto bytes = static_cast<qsizetype>(size * count);
    if (sink->limit && sink->body->size() + bytes > *sink->limit) {
        sink->exceeded = true;
        return 0; // libcurl stops the transfer
    }
    sink->body->append(data, bytes);
    return size * count;
}

size_t appendHeader(char* data, size_t size, size_t count, void* userdata) {
    auto* headers = static_cast<HttpHeaders*>(userdata);
    const QByteArray line = QByteArray(data, static_cast<qsizetype>(size * count)).trimmed();
    if (line.startsWith("HTTP/"))
        headers->clear(); // a new response (after "100 Continue"): only the last one counts
    else if (const qsizetype colon = line.indexOf(':'); colon > 0)
        headers->append({line.left(colon).trimmed(), line.mid(colon + 1).trimmed()});
    return size * count;
}

HttpResponse::TransportError classify(CURLcode code) {
    switch (code) {
    case CURLE_OPERATION_TIMEDOUT:
        return HttpResponse::TransportError::timeout;
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
    case CURLE_COULDNT_CONNECT:
    case CURLE_SEND_ERROR:
    case CURLE_RECV_ERROR:
    case CURLE_GOT_NOTHING:
    case CURLE_PARTIAL_FILE:
        return HttpResponse::TransportError::connection;
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_CACERT_BADFILE:
        return HttpResponse::TransportError::tls;
    case CURLE_URL_MALFORMAT:
    case CURLE_UNSUPPORTED_PROTOCOL:
        return HttpResponse::TransportError::invalidRequest;
    default:
        return HttpResponse::TransportError::other;
    }
}

struct EasyDeleter {
    void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
};
struct ListDeleter {
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};

} // namespace

CurlHttpTransport::CurlHttpTransport() {
    // Global set-up is not thread-safe; do it once, before any handle exists.
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

HttpResponse CurlHttpTransport::send(const HttpRequest& request) {
    HttpResponse response;
    const QString scheme = request.url.scheme().toLower();
    if (!request.url.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https"))) {
        response.error = HttpResponse::TransportError::invalidRequest;
        response.errorMessage = QStringLiteral("not an http(s) URL");
        return response;
    }

    std::unique_ptr<CURL, EasyDeleter> handle(curl_easy_init());
    if (!handle) {
        response.error = HttpResponse::TransportError::other;
        response.errorMessage = QStringLiteral("curl_easy_init failed");
        return response;
    }
    CURL* curl = handle.get();
    const QByteArray url = request.url.toEncoded();
    char errorBuffer[CURL_ERROR_SIZE] = {};

    curl_easy_setopt(curl, CURLOPT_URL, url.constData());
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L); // worker threads: no SIGALRM for time-outs
    curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, static_cast<long>(request.timeout.count()));
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errorBuffer);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, appendBody);
    BodySink sink{&response.body, request.maxBodyBytes};
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &sink);
    curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, appendHeader);
    curl_easy_setopt(curl, CURLOPT_HEADERDATA, &response.headers);
    curl_easy_setopt(curl, CURLOPT_ACCEPT_ENCODING, ""); // whatever libcurl can decode

    const QByteArray method = request.method.toUpper();
    if (method == "GET") {
        curl_easy_setopt(curl, CURLOPT_HTTPGET, 1L);
    } else if (method == "HEAD") {
        curl_easy_setopt(curl, CURLOPT_NOBODY, 1L);
    } else {
        curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, method.constData());
    }
    if (!request.body.isEmpty() || method == "POST" || method == "PUT" || method == "PATCH") {
        curl_easy_setopt(curl, CURLOPT_POSTFIELDS, request.body.constData());
        curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body.size()));
    }

    std::unique_ptr<curl_slist, ListDeleter> headerList;
    bool hasExpect = false;
    for (const auto& [name, value] : request.headers) {
        hasExpect = hasExpect || name.compare("Expect", Qt::CaseInsensitive) == 0;
        const QByteArray line = name + ": " + value;
        headerList.reset(curl_slist_append(headerList.release(), line.constData()));
    }
    if (!hasExpect) // no "100-continue" round trip for larger bodies
        headerList.reset(curl_slist_append(headerList.release(), "Expect:"));
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headerList.get());

    const CURLcode code = curl_easy_perform(curl);
    if (code != CURLE_OK) {
        response.error = classify(code);
        response.errorMessage = sink.exceeded ? QStringLiteral("reply longer than the allowed length")
                                              : QString::fromUtf8(errorBuffer[0] ? errorBuffer : curl_easy_strerror(code));
        response.status = 0;
        response.headers.clear();
        response.body.clear();
        return response;
    }
    long status = 0;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    response.status = static_cast<int>(status);
    return response;
}

std::shared_ptr<HttpTransport> HttpTransport::shared() {
    static const std::shared_ptr<HttpTransport> transport = std::make_shared<CurlHttpTransport>();
    return transport;
}
