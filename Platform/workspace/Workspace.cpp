#include "Workspace.h"

#include "X11Workspace.h"

#include "Platform/foundation/BackendSlot.h"
#include "Platform/foundation/MainThread.h"

namespace {

BackendSlot<Workspace, X11Workspace>& slot() {
    static BackendSlot<Workspace, X11Workspace> backend;
    return backend;
}

} // namespace

const QString Workspace::accessibilitySettingsURL =
    QStringLiteral("x-apple.systempreferences:com.apple.preference.security?Privacy_Accessibility");

std::shared_ptr<Workspace> Workspace::current() {
    return slot().get();
}

void Workspace::install(std::shared_ptr<Workspace> workspace) {
    slot().install(std::move(workspace));
}

Workspace::Token Workspace::addObserver(Notice notice, Observer observer) {
    std::lock_guard lock(*observersMutex_);
    const Token token = nextToken_++;
    (*observers_)[token] = Entry{notice, std::move(observer)};
    return token;
}

void Workspace::removeObserver(Token token) {
    std::lock_guard lock(*observersMutex_);
    observers_->erase(token);
}

void Workspace::post(Notice notice, const std::optional<RunningApplication>& application) {
    // The shared state outlives the workspace, so a notice queued just before it goes is harmless.
    std::weak_ptr<std::mutex> weakMutex = observersMutex_;
    std::weak_ptr<std::map<Token, Entry>> weakObservers = observers_;
    runOnMain([weakMutex, weakObservers, notice, application] {
        auto mutex = weakMutex.lock();
        auto observers = weakObservers.lock();
        if (!mutex || !observers)
            return;
        std::vector<Token> tokens;
        {
            std::lock_guard lock(*mutex);
            for (const auto& [token, entry] : *observers)
                if (entry.notice == notice)
                    tokens.push_back(token);
        }
        for (Token token : tokens) {
            Observer observer;
            {
                std::lock_guard lock(*mutex);
                auto it = observers->find(token);
                if (it == observers->end())
                    continue; // removed by an earlier observer of this notice
                observer = it->second.observer;
            }
            observer(application);
        }
    });
}
