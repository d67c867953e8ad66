#pragma once

#include <QWidget>

#include <functional>

// The glyph's view and the cards' containers: reports the pointer entering and leaving it, and
// presses on it. An absent callback is not called.
class HintRootView : public QWidget {
    Q_OBJECT
public:
    explicit HintRootView(QWidget* parent = nullptr);

    std::function<void()> onClick;
    std::function<void(bool inside)> onHoverChange;

protected:
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
};
