#pragma once

#include "HttpTransport.h"

// libcurl back end: one easy handle per call, so concurrent calls share nothing. Only http and
// https are spoken; certificates are verified.
class CurlHttpTransport final : public HttpTransport {
public:
    CurlHttpTransport();
    HttpResponse send(const HttpRequest& request) override;
};
