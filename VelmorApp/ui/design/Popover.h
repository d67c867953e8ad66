#pragma once

#include <QRect>
#include <QRectF>
#include <QWidget>

// A frameless popup (Qt::Popup) with a 1-px `gray200` border on a `surface` fill, holding one
// content widget (owned, sized by its size hint), shown beside a rectangle of another view.
//
// Esc or a press outside closes it, and that press goes no further: it never reaches the widget
// under the pointer. Opened from another popup (a tray popover, say), a press inside that outer
// popup closes this one only; a press outside both is handed on to the outer popup, which then
// closes by its own rule. `closed` is emitted each time a shown popover hides, however it closed.
//
// On X11 it is placed in global coordinates; on Wayland the compositor places it by its transient
// parent, the anchoring view's window.
class Popover : public QWidget {
    Q_OBJECT
public:
    // Where it stands, named as on the other platform (y up): `maxY` is the rectangle's top edge on
    // screen (the popover shows above), `minY` its bottom edge (it shows below).
    enum class Edge { minY, maxY };
    static constexpr int gap = 4;

    explicit Popover(QWidget* content, QWidget* parent = nullptr);

    QWidget* content() const { return content_; }

    // Shows it `gap` px beyond the rectangle's `edge`, centred on it horizontally; on the other
    // side when the screen has no room there; kept inside the available geometry of the screen
    // holding the rectangle. `rectInView` is in `view`'s coordinates. Shown again, it moves.
    void showRelativeTo(const QRectF& rectInView, QWidget* view, Edge edge);

    // The placement: a popover of `size` beside `anchor` (global coordinates, y down) inside
    // `available`. Pure; what showRelativeTo applies.
    static QRect placement(const QRectF& anchor, const QSize& size, Edge edge, const QRect& available);

signals:
    void closed();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    QWidget* content_;
};
