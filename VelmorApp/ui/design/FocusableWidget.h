#pragma once

#include <QWidget>

// A view the keyboard can reach: Return, keypad Enter and Space (whatever the modifiers) press it;
// its focus ring is its rectangle. Subclasses supply the press.
class FocusableWidget : public QWidget {
    Q_OBJECT
public:
    explicit FocusableWidget(QWidget* parent = nullptr);

    // True when the press was handled (the key is then consumed).
    virtual bool accessibilityPerformPress() { return false; }

protected:
    void keyPressEvent(QKeyEvent* event) override;
};
