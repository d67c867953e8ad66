#pragma once

#include "RunningApplication.h"

#include <QUrl>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>

// The desktop around the program: which application is in front, activation, wake and screen-lock
// notices, and opening URLs. Queries may be made on any thread; observers run on the main thread.
class Workspace {
public:
    enum class Notice {
        didActivateApplication, // the application now in front (none after a lone deactivation)
        didWake,                // the computer woke from sleep
        screenDidLock,
        screenDidUnlock,
    };
    using Token = std::uint64_t;
    using Observer = std::function<void(const std::optional<RunningApplication>& application)>;

    virtual ~Workspace() = default;

    // A snapshot of the application in front, taken under a lock.
    virtual std::optional<RunningApplication> frontmostApplication() = 0;
    // The window-system number of the process's topmost on-screen window; 0 when none is known.
    virtual std::uint32_t frontmostWindowNumber(pid_t pid) = 0;
    // Asks the window manager to activate a window; false when it cannot be asked.
    virtual bool activate(std::uint32_t windowNumber) = 0;
    // Opens a web or mail address with the desktop's handler (one argument, no shell); other schemes
    // are refused. The system's accessibility settings address opens the desktop's accessibility
    // settings where there are any.
    virtual bool open(const QUrl& url) = 0;
    // Opens one of our own files (a regular file in the data folder, not a link) with the desktop's
    // handler for it; anything else is refused.
    virtual bool openFile(const QString& path) = 0;
    virtual bool isScreenLocked() = 0;

    Token addObserver(Notice notice, Observer observer);
    void removeObserver(Token token);

    static std::shared_ptr<Workspace> current();
    static void install(std::shared_ptr<Workspace> workspace);

    // The macOS address of the accessibility privacy settings, which callers open by name.
    static const QString accessibilitySettingsURL;

protected:
    // Delivers a notice to its observers on the main thread (queued from any thread).
    void post(Notice notice, const std::optional<RunningApplication>& application = std::nullopt);

private:
    struct Entry {
        Notice notice;
        Observer observer;
    };
    std::shared_ptr<std::mutex> observersMutex_ = std::make_shared<std::mutex>();
    std::shared_ptr<std::map<Token, Entry>> observers_ = std::make_shared<std::map<Token, Entry>>();
    Token nextToken_ = 1;
};
