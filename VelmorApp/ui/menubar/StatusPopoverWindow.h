#pragma once

#include <QElapsedTimer>
#include <QTimer>
#include <QWidget>

// The status item's popover: a frameless popup (Qt::Popup) of 360 x 600 holding the content, with a
// 1-px `gray200` border drawn over its edge, no arrow and no animation. Esc or a press outside closes
// it, and that press goes no further (as X11 popups do).
//
// A popup takes the keyboard and the pointer when it shows; when the keyboard is still held by
// someone else (the hot-key grab lasts until the chord's key is released) Qt gets neither, so both
// are asked for again every 16 ms for up to a second.
class StatusPopoverWindow final : public QWidget {
    Q_OBJECT
public:
    static constexpr int defaultWidth = 360;
    static constexpr int defaultHeight = 600;
    static constexpr int grabRetryMs = 16;
    static constexpr int grabRetryBudgetMs = 1000;

    // Shows `content` (not owned: its owner deletes it before the window goes).
    explicit StatusPopoverWindow(QWidget* content);
    ~StatusPopoverWindow() override;

    QWidget* content() const { return content_; }

    // Shows it with its top-left corner at `topLeft`; without one (Wayland) where the compositor
    // puts it. Shown again, it moves.
    void showAt(const std::optional<QPoint>& topLeft);
    // Whether the keyboard and pointer grabs are held (after a show, once a retry got them).
    bool grabsHeld() const { return grabsHeld_; }

signals:
    // Each time the shown popover hides, however it closed.
    void closed();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void retryGrabs();
    void releaseGrabs();

    QWidget* content_;
    QTimer grabRetry_;
    QElapsedTimer grabClock_;
    bool grabsHeld_ = false;
};
