#pragma once

#include <QAbstractSlider>
#include <QVariant>

#include <functional>

// One divider of the mix bar. Its range (the neighbouring boundaries) and value (its own boundary)
// are set only by the mix control; a drag, a key or an assistive technology only asks, through
// `onMove`, for a boundary position, which the control clamps and applies.
class MixDivider final : public QAbstractSlider {
    Q_OBJECT
public:
    explicit MixDivider(QWidget* parent = nullptr);

    std::function<void(int)> onMove;
    // Points of bar per percentage point; 0 until the control has laid the bar out.
    double pointsPerPercent = 0;

    // The text read with the value ("Information 25%, Task 25%").
    QString valueDescription() const { return valueDescription_; }
    void setValueDescription(const QString& text);

    // What an assistive technology asks for. A value that is no finite number is ignored; others
    // are clamped to 0-100 and truncated to whole points.
    bool accessibilityPerformIncrement();
    bool accessibilityPerformDecrement();
    void setAccessibilityValue(const QVariant& value);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void ask(int position);

    double startX_ = 0;
    int startValue_ = 0;
    bool dragging_ = false;
    QString valueDescription_;
};
