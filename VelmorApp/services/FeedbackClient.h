#pragma once

#include "AccessTokenSource.h"
#include "Platform/http/HttpTransport.h"

#include <QJsonObject>
#include <QString>
#include <QUrl>
#include <memory>
#include <optional>
#include <stdexcept>

class Analytics;
class Config;
struct Bundle;

// Sends the user's in-app feedback to the account service under the signed-in user's token,
// renewing the token once when the service answers 401. Blocking: call it on a worker thread.
class FeedbackClient {
public:
    enum class Kind { review, idea, bug };
    static QString toString(Kind kind); // "review", "idea", "bug"
    static std::optional<Kind> kindFromString(const QString& raw);

    class SubmitError : public std::runtime_error {
    public:
        enum class Kind { requestFailed, notSignedIn };
        static SubmitError requestFailed(int status);
        static SubmitError notSignedIn();

        Kind kind() const { return kind_; }
        // The refused request's HTTP status, or -1 when there was none.
        int status() const { return status_; }

    private:
        SubmitError(Kind kind, int status, const std::string& text);
        Kind kind_;
        int status_;
    };

    struct Dependencies {
        AccessTokenSource* tokens = nullptr;      // AuthManager::shared()
        const Config* config = nullptr;           // Config::shared()
        std::shared_ptr<HttpTransport> transport; // HttpTransport::shared()
        Analytics* analytics = nullptr;           // Analytics::shared()
        const Bundle* bundle = nullptr;           // Bundle::main()
    };

    FeedbackClient();
    explicit FeedbackClient(Dependencies dependencies);

    // Returns once the service accepted the note; throws SubmitError otherwise. A rating of 0 or
    // below is left out of the body; the note is trimmed and left out when nothing remains.
    void submit(Kind kind, std::optional<int> rating, const std::optional<QString>& comment);

    static constexpr std::chrono::seconds requestTimeout{60};

private:
    int post(const QUrl& url, const QJsonObject& body, const QString& token);

    AccessTokenSource* tokens_;
    const Config& config_;
    std::shared_ptr<HttpTransport> transport_;
    Analytics* analytics_;
    const Bundle& bundle_;
};
