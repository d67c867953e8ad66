#pragma once

#include <QString>
#include <QUrl>

#include <chrono>
#include <condition_variable>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <thread>

// The error a web sign-in session ends with when it does not bring a callback back.
class WebAuthSessionError : public std::runtime_error {
public:
    enum class Code { cancelledLogin = 1, presentationContextNotProvided = 2, presentationContextInvalid = 3 };

    explicit WebAuthSessionError(Code code);
    Code code() const { return code_; }
    int rawCode() const { return static_cast<int>(code_); }

private:
    Code code_;
};

// A sign-in page shown to the user, which ends when a callback URL of the awaited scheme arrives.
class WebAuthSession {
public:
    // Exactly one of the two is set: the callback URL, or the error that ended the wait.
    using Completion = std::function<void(const std::optional<QUrl>& callbackURL, std::exception_ptr error)>;

    virtual ~WebAuthSession() = default;

    // Shows `url`. False when the session cannot start: nothing was opened and `completion` is
    // never called. Otherwise `completion` is called once, on any thread.
    virtual bool start(const QUrl& url, const QString& callbackScheme, Completion completion) = 0;
    // A URL that reached the application from outside. True when it was of the awaited scheme and
    // ended the wait; anything else changes nothing.
    virtual bool deliverCallback(const QUrl& url) = 0;
    // Ends the wait, if any, as a cancelled login.
    virtual void cancel() = 0;

    static std::shared_ptr<WebAuthSession> shared();
    // Installs the session shared() answers with; nullptr puts the platform's back end back.
    static void install(std::shared_ptr<WebAuthSession> session);
};

// The Linux session: the page opens in the user's own browser (which keeps its sign-in state) and
// the callback comes back through the application's URL scheme, handed over by the shell. The wait
// ends as a cancelled login after `timeout` or on cancel().
class SystemBrowserAuthSession : public WebAuthSession {
public:
    struct Dependencies {
        // Opens a URL in the default browser without waiting for it; false when nothing could open it.
        // The workspace's open() by default.
        std::function<bool(const QUrl&)> open;
        // Whether a callback of this scheme can reach this process (the scheme is registered as ours
        // and this process holds the application's bus name).
        std::function<bool(const QString& scheme)> canReceiveCallbacks;
        std::chrono::milliseconds timeout = std::chrono::minutes(10);
    };

    SystemBrowserAuthSession();
    explicit SystemBrowserAuthSession(Dependencies dependencies);

    // What a session without its own canReceiveCallbacks asks, at each start: the application
    // installs it once it knows (it holds the bus name, the scheme is registered). Unset: no.
    static void setDefaultCallbackCheck(std::function<bool(const QString& scheme)> check);
    ~SystemBrowserAuthSession() override;

    bool start(const QUrl& url, const QString& callbackScheme, Completion completion) override;
    bool deliverCallback(const QUrl& url) override;
    void cancel() override;

private:
    void finish(std::unique_lock<std::mutex>& lock, const std::optional<QUrl>& url, std::exception_ptr error);
    void joinTimer();

    Dependencies dependencies_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::optional<QString> awaitedScheme_;
    Completion completion_;
    quint64 generation_ = 0;
    std::thread timer_;
    std::thread retired_; // a timer whose completion started the next sign-in
};
