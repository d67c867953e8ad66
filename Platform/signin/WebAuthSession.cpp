#include "WebAuthSession.h"

#include "Platform/foundation/BackendSlot.h"
#include "Platform/workspace/Workspace.h"

namespace {

BackendSlot<WebAuthSession, SystemBrowserAuthSession>& slot() {
    static BackendSlot<WebAuthSession, SystemBrowserAuthSession> instance;
    return instance;
}

const char* describe(WebAuthSessionError::Code code) {
    switch (code) {
    case WebAuthSessionError::Code::cancelledLogin: return "web sign-in cancelled (1)";
    case WebAuthSessionError::Code::presentationContextNotProvided: return "web sign-in has no window (2)";
    case WebAuthSessionError::Code::presentationContextInvalid: return "web sign-in window is invalid (3)";
    }
    return "web sign-in failed";
}

std::mutex defaultCheckMutex;
std::function<bool(const QString&)>& defaultCheck() {
    static std::function<bool(const QString&)> check;
    return check;
}

} // namespace

WebAuthSessionError::WebAuthSessionError(Code code) : std::runtime_error(describe(code)), code_(code) {}

std::shared_ptr<WebAuthSession> WebAuthSession::shared() {
    return slot().get();
}

void WebAuthSession::install(std::shared_ptr<WebAuthSession> session) {
    slot().install(std::move(session));
}

SystemBrowserAuthSession::SystemBrowserAuthSession() : SystemBrowserAuthSession(Dependencies{}) {}

SystemBrowserAuthSession::SystemBrowserAuthSession(Dependencies dependencies)
    : dependencies_(std::move(dependencies)) {
    if (!dependencies_.open)
        dependencies_.open = [](const QUrl& url) { return Workspace::current()->open(url); };
    if (!dependencies_.canReceiveCallbacks)
        dependencies_.canReceiveCallbacks = [](const QString& scheme) {
            std::function<bool(const QString&)> check;
            {
                std::lock_guard lock(defaultCheckMutex);
                check = defaultCheck();
            }
            return check && check(scheme);
        };
}

void SystemBrowserAuthSession::setDefaultCallbackCheck(std::function<bool(const QString& scheme)> check) {
    std::lock_guard lock(defaultCheckMutex);
    defaultCheck() = std::move(check);
}

SystemBrowserAuthSession::~SystemBrowserAuthSession() {
    cancel();
    joinTimer();
    // Destroyed from a completion on the timer's own thread: that thread cannot join itself.
    for (std::thread* thread : {&timer_, &retired_})
        if (thread->joinable())
            thread->detach();
}

void SystemBrowserAuthSession::joinTimer() {
    for (std::thread* thread : {&timer_, &retired_})
        if (thread->joinable() && thread->get_id() != std::this_thread::get_id())
            thread->join();
}

bool SystemBrowserAuthSession::start(const QUrl& url, const QString& callbackScheme, Completion completion) {
    {
        std::lock_guard lock(mutex_);
        if (awaitedScheme_)
            return false;
    }
    // Without a way back (the scheme is not ours, or another process would receive it) the page
    // would leave the user stranded in the browser: do not open it.
    if (callbackScheme.isEmpty() || !completion || !dependencies_.canReceiveCallbacks ||
        !dependencies_.canReceiveCallbacks(callbackScheme))
        return false;
    // Earlier timers are joined only once this start has won (below): joining here could wait out the
    // whole time limit of a login another thread has just begun.
    quint64 generation = 0;
    {
        // Waiting before the page opens: a callback may come back before open() returns.
        std::lock_guard lock(mutex_);
        if (awaitedScheme_)
            return false; // another start came first
        awaitedScheme_ = callbackScheme;
        completion_ = std::move(completion);
        generation = ++generation_;
    }
    if (!dependencies_.open(url)) {
        std::lock_guard lock(mutex_);
        if (generation_ == generation) {
            awaitedScheme_.reset();
            completion_ = nullptr;
            ++generation_;
        }
        return false;
    }

    // A thread object still holding a thread ends the process when assigned over: earlier timers
    // are joined (outside the lock, which they take to finish); this very thread, a completion
    // signing in again, is kept to be joined later.
    std::unique_lock lock(mutex_);
    auto joinUnlocked = [&](std::thread& thread) {
        while (thread.joinable() && thread.get_id() != std::this_thread::get_id()) {
            std::thread earlier = std::move(thread);
            lock.unlock();
            earlier.join();
            lock.lock();
        }
    };
    joinUnlocked(timer_);
    joinUnlocked(retired_);
    if (generation_ != generation)
        return true; // already answered or cancelled: nothing to time out
    if (timer_.joinable())
        retired_ = std::move(timer_);
    timer_ = std::thread([this, generation] {
        std::unique_lock wait(mutex_);
        if (changed_.wait_for(wait, dependencies_.timeout, [&] { return generation_ != generation; }))
            return;
        finish(wait, std::nullopt,
               std::make_exception_ptr(WebAuthSessionError(WebAuthSessionError::Code::cancelledLogin)));
    });
    return true;
}

bool SystemBrowserAuthSession::deliverCallback(const QUrl& url) {
    std::unique_lock lock(mutex_);
    if (!awaitedScheme_ || url.scheme().compare(*awaitedScheme_, Qt::CaseInsensitive) != 0)
        return false;
    finish(lock, url, nullptr);
    return true;
}

void SystemBrowserAuthSession::cancel() {
    std::unique_lock lock(mutex_);
    if (!awaitedScheme_)
        return;
    finish(lock, std::nullopt,
           std::make_exception_ptr(WebAuthSessionError(WebAuthSessionError::Code::cancelledLogin)));
}

void SystemBrowserAuthSession::finish(std::unique_lock<std::mutex>& lock, const std::optional<QUrl>& url,
                                      std::exception_ptr error) {
    Completion completion = std::move(completion_);
    completion_ = nullptr;
    awaitedScheme_.reset();
    ++generation_;
    changed_.notify_all();
    lock.unlock();
    if (completion)
        completion(url, error);
    lock.lock();
}
