#pragma once

#include "Platform/workspace/Workspace.h"

#include <QUrl>

#include <map>
#include <mutex>
#include <vector>

// A workspace a test drives: it sets the application in front, window numbers, lock state and the
// answer to `open`, injects wake and lock notices, and reads back what was opened and activated.
class ScriptedWorkspace : public Workspace {
public:
    std::optional<RunningApplication> frontmostApplication() override;
    std::uint32_t frontmostWindowNumber(pid_t pid) override;
    bool activate(std::uint32_t windowNumber) override;
    bool open(const QUrl& url) override;
    bool openFile(const QString& path) override; // recorded; answers what setOpenResult set
    bool isScreenLocked() override;

    // Puts `application` in front (none: nothing) and posts the activation notice.
    void setFrontmost(std::optional<RunningApplication> application);
    void setWindowNumber(pid_t pid, std::uint32_t windowNumber);
    void setOpenResult(bool result);
    void setLocked(bool locked); // posts screenDidLock / screenDidUnlock on a change
    void postWake();

    std::vector<QUrl> openedURLs() const;
    std::vector<QString> openedFiles() const;
    std::vector<std::uint32_t> activatedWindows() const;

private:
    mutable std::mutex mutex_;
    std::optional<RunningApplication> frontmost_;
    std::map<pid_t, std::uint32_t> windows_;
    bool openResult_ = true;
    bool locked_ = false;
    std::vector<QUrl> opened_;
    std::vector<QString> openedFiles_;
    std::vector<std::uint32_t> activated_;
};
