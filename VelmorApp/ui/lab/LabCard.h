#pragma once

#include <QWidget>

class QVBoxLayout;

// A rounded card holding a vertical stack: insets 22 at the sides and 20 above and below, 12 between
// views. A tinted card is filled with `gray100` instead of `surface`.
class LabCard final : public QWidget {
    Q_OBJECT
public:
    // How wide a view stands in the stack: the stack's full width, its own width at most the
    // stack's (left-aligned), or its own size (buttons, rows, grids).
    enum class Width { equal, atMost, natural };

    explicit LabCard(bool tinted, QWidget* parent = nullptr);

    QVBoxLayout* stack() const { return stack_; }

    // Appends `view` with the width rule of its kind: texts, charts, the mix control, bars and
    // dividers (and a view holding a chart) as wide as the stack; buttons at their own size; any
    // other view at most as wide. Rows and grids pass `natural`.
    void add(QWidget* view);
    void add(QWidget* view, Width width);
    // The width rule `add` picks for a view.
    static Width widthRule(const QWidget* view);

    // Removes (and deletes) every button of the stack titled exactly `title`; other views stay.
    void removeButton(const QString& title);

private:
    QVBoxLayout* stack_;
};
