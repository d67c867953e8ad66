#pragma once

#include <QWidget>

#include <chrono>
#include <functional>
#include <memory>

class Accessibility;
class Analytics;
class BrandButton;
class BrandLabel;
class ChromiumLaunchers;
class LauncherRows;
class QTimer;
class UserDefaults;
class Workspace;

// The fourth screen: accessibility, which capture needs. The first press of its button asks the
// desktop to turn accessibility on; later presses open the desktop's accessibility settings. The
// trust is re-read on a timer, so the screen (and the window's "Continue →", through the two
// primary-button callbacks) follows a grant or a withdrawal by itself. "Set up later" always works.
class CaptureScreen final : public QWidget {
    Q_OBJECT
public:
    struct Dependencies {
        std::shared_ptr<Accessibility> accessibility;
        std::shared_ptr<Workspace> workspace;
        UserDefaults* defaults = nullptr;
        Analytics* analytics = nullptr;
        // Whether this window already asked the desktop (kept across rebuilds of the screen).
        bool* hasPromptedOS = nullptr;
        std::function<bool()> primaryEnabled;
        std::function<void(bool)> setPrimaryEnabled;
        std::function<void()> onDefer; // shows the close screen
        std::chrono::milliseconds pollInterval{1000};
        std::shared_ptr<ChromiumLaunchers> launchers; // none: no browser rows
    };

    explicit CaptureScreen(Dependencies dependencies, QWidget* parent = nullptr);

    void refresh();
    void enableTapped();
    void deferTapped();
    // One tick of the trust poll.
    void pollTick();
    void stopPolling();
    bool isPolling() const;

    BrandButton* enableButton() const { return enable_; }
    BrandLabel* badge() const { return badge_; }
    BrandLabel* statusLine() const { return status_; }
    BrandButton* deferButton() const { return defer_; }
    BrandLabel* privacyLine() const { return privacy_; }
    LauncherRows* launcherRows() const { return launcherRows_; }

private:
    bool trusted() const;

    Dependencies d_;
    QTimer* poll_ = nullptr;
    BrandButton* enable_ = nullptr;
    BrandLabel* badge_ = nullptr;
    BrandLabel* status_ = nullptr;
    BrandButton* defer_ = nullptr;
    BrandLabel* privacy_ = nullptr;
    LauncherRows* launcherRows_ = nullptr;
};
