#include "ScriptedWorkspace.h"

std::optional<RunningApplication> ScriptedWorkspace::frontmostApplication() {
    std::lock_guard lock(mutex_);
    return frontmost_;
}

std::uint32_t ScriptedWorkspace::frontmostWindowNumber(pid_t pid) {
    std::lock_guard lock(mutex_);
    auto it = windows_.find(pid);
    return it == windows_.end() ? 0 : it->second;
}

bool ScriptedWorkspace::activate(std::uint32_t windowNumber) {
    std::lock_guard lock(mutex_);
    activated_.push_back(windowNumber);
    return windowNumber != 0;
}

bool ScriptedWorkspace::open(const QUrl& url) {
    std::lock_guard lock(mutex_);
    opened_.push_back(url);
    return openResult_;
}

bool ScriptedWorkspace::isScreenLocked() {
    std::lock_guard lock(mutex_);
    return locked_;
}

void ScriptedWorkspace::setFrontmost(std::optional<RunningApplication> application) {
    {
        std::lock_guard lock(mutex_);
        frontmost_ = application;
    }
    post(Notice::didActivateApplication, application);
}

void ScriptedWorkspace::setWindowNumber(pid_t pid, std::uint32_t windowNumber) {
    std::lock_guard lock(mutex_);
    windows_[pid] = windowNumber;
}

void ScriptedWorkspace::setOpenResult(bool result) {
    std::lock_guard lock(mutex_);
    openResult_ = result;
}

void ScriptedWorkspace::setLocked(bool locked) {
    {
        std::lock_guard lock(mutex_);
        if (locked_ == locked)
            return;
        locked_ = locked;
    }
    post(locked ? Notice::screenDidLock : Notice::screenDidUnlock);
}

void ScriptedWorkspace::postWake() {
    post(Notice::didWake);
}

std::vector<QUrl> ScriptedWorkspace::openedURLs() const {
    std::lock_guard lock(mutex_);
    return opened_;
}

std::vector<std::uint32_t> ScriptedWorkspace::activatedWindows() const {
    std::lock_guard lock(mutex_);
    return activated_;
}

bool ScriptedWorkspace::openFile(const QString& path) {
    std::lock_guard lock(mutex_);
    openedFiles_.push_back(path);
    return openResult_;
}

std::vector<QString> ScriptedWorkspace::openedFiles() const {
    std::lock_guard lock(mutex_);
    return openedFiles_;
}
