#pragma once

#include "ui/design/CloseOnCommandWWindow.h"

#include <memory>

class ChromiumLaunchers;
class LauncherRows;

// The browser launchers' override offered outside the onboarding (the popover's accessibility
// banner, once accessibility is on): the capture screen's browser rows under a title, in a window
// of their own that is kept between offers. It comes forward only when a scan finds a row; a scan
// that finds none leaves it hidden (or hides it). Main thread.
class LauncherOfferWindow final : public CloseOnCommandWWindow {
    Q_OBJECT
public:
    static inline const QString title = QStringLiteral("Let browsers show their pages to Pondrel");

    explicit LauncherOfferWindow(std::shared_ptr<ChromiumLaunchers> launchers, QWidget* parent = nullptr);
    ~LauncherOfferWindow() override;

    // Scans again on a worker; true when a scan was started or one is still running.
    bool offer();
    // The rows of the current offer; none before the first offer or once the window was closed.
    LauncherRows* rows() const { return rows_; }

signals:
    // After each scan of the rows, the window shown or hidden by its outcome.
    void settled();

protected:
    void hideEvent(QHideEvent* event) override;

private:
    void scanned(LauncherRows* rows);

    std::shared_ptr<ChromiumLaunchers> launchers_;
    LauncherRows* rows_ = nullptr;
    bool offered_ = false; // a scan asked for by offer() has not come back yet
};
