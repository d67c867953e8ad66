#pragma once

#include <QWidget>

#include <functional>

// A view that takes every press inside it (its labels and images included) as one click, and shows
// a gray100 fill and the pointing hand while the pointer is over it.
class ClickableChip : public QWidget {
    Q_OBJECT
public:
    explicit ClickableChip(QWidget* parent = nullptr);

    std::function<void()> onClick;
    bool isHovered() const { return hovered_; }

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void setHovered(bool hovered);
    bool hovered_ = false;
};
