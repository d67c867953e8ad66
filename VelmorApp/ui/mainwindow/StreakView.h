#pragma once

#include <QWidget>

class BrandLabel;
class QHBoxLayout;

// A streak line: a one-line label over a row of ribbons, and a two-line break note below, hidden.
// It holds only its parts; whoever shows a streak fills them. Nothing creates it yet.
class StreakView : public QWidget {
    Q_OBJECT
public:
    static constexpr int breakNoteWidth = 320;

    explicit StreakView(QWidget* parent = nullptr);

    BrandLabel* label() const { return label_; }
    QHBoxLayout* ribbonStack() const { return ribbonStack_; }
    BrandLabel* breakLabel() const { return breakLabel_; }

private:
    BrandLabel* label_;
    QHBoxLayout* ribbonStack_;
    BrandLabel* breakLabel_;
};
