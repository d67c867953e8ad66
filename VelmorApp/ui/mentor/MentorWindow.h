#pragma once

#include <QPainterPath>
#include <QWidget>

// The mentor panel's window: 320 points wide, a rounded card (radius 14, 1-point `gray200` border on
// `surface`) that floats over the AI app. On X11 it bypasses the window manager and never takes the
// focus by itself, so it stays over a full-screen app and a click on it leaves the app focused; on
// Wayland it is an ordinary frameless window the compositor places.
//
// With a compositing manager the corners are smooth (a translucent window); without one the window
// is cut to the rounded shape (a mask), since transparent pixels would show black. No shadow is
// painted: a margin around the card would take clicks meant for what lies below.
class MentorWindow final : public QWidget {
    Q_OBJECT
public:
    static constexpr double cornerRadius = 14;

    explicit MentorWindow(bool bypassWindowManager, QWidget* parent = nullptr);

    // Holds the state view, pinned to the card's edges.
    QWidget* contentHost() const { return contentHost_; }
    // The rounded card.
    QWidget* card() const { return card_; }
    bool bypassesWindowManager() const { return bypass_; }

    // Decided at each show.
    void setCompositing(bool compositorActive);
    bool isCompositing() const { return compositing_; }

    // The rounded shape in the window's coordinates.
    QPainterPath roundedShape() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void updateMask();

    bool bypass_ = false;
    bool compositing_ = true;
    QWidget* card_ = nullptr;
    QWidget* contentHost_ = nullptr;
};
