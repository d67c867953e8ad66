#pragma once

#include <QList>
#include <QStringList>
#include <QWidget>

#include <functional>

// The strip of step segments at the top of a lab page: `total` segments 6 apart, those before
// `stepCursor` in `teal`, the rest in `gray200`, the shown one (`viewIndex`) outlined in `primary`. Each
// segment's column answers a tool tip with its label; a click on a selectable one calls `onSelect`.
// The segments fill the width less `outlineRoom` at each end.
class LabProgressView final : public QWidget {
    Q_OBJECT
public:
    static constexpr double gap = 6;
    // Room at both ends for the shown segment's outline, which reaches 2.5 past its bar.
    static constexpr double outlineRoom = 3;
    static constexpr double barHeight = 5;

    explicit LabProgressView(QWidget* parent = nullptr);

    int total = 8;
    int stepCursor = 0; // segments before it are passed (QWidget has its own cursor)
    int viewIndex = 0;
    QStringList labels;
    std::function<bool(int)> canSelect = [](int) { return false; };
    std::function<void(int)> onSelect;

    // Segment i's column (its full height) and its bar, at the current size.
    QRectF column(int index) const;
    QRectF bar(int index) const;
    // The segment whose column holds `point`, or -1 (in a gap, or outside).
    int segmentAt(const QPointF& point) const;

    // Rebuilds the tool-tip regions from the current size and fields; also runs after every resize.
    void installToolTips();
    // The tool-tip tags installed (one per segment) and the text a tag answers.
    const QList<int>& tipTags() const { return tipTags_; }
    QString toolTipText(int tag) const;

    QSize sizeHint() const override { return {0, 14}; }

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    double segmentWidth() const;
    void updateCursor(const QPointF& point);

    QList<int> tipTags_;
};
