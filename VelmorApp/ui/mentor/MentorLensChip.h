#pragma once

#include <QString>
#include <QWidget>

#include <functional>

class QLabel;

// One lens of the rewrite view: a dot in the lens colour and its short name. The chip of the shown
// rewrite is current and does nothing; a press on another asks for that lens. Its accessible role is
// a button; the current chip offers no press action.
class MentorLensChip final : public QWidget {
    Q_OBJECT
public:
    MentorLensChip(const QString& dimension, bool isCurrent, QWidget* parent = nullptr);

    // Set after creation; called with the chip's key.
    std::function<void(const QString& dimension)> onTap;

    const QString& dimension() const { return dimension_; }
    bool isCurrent() const { return isCurrent_; }
    QLabel* label() const { return label_; }
    QWidget* dot() const { return dot_; }
    // The short name as it fits now ("…" at the tail when it does not).
    QString shownName() const;

    // The accessible press: false, and nothing happens, on the current chip.
    bool accessibilityPerformPress();

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void elide();

    QString dimension_;
    bool isCurrent_ = false;
    QString name_;
    QWidget* dot_ = nullptr;
    QLabel* label_ = nullptr;
};
