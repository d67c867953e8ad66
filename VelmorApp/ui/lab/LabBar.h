#pragma once

#include <QWidget>

#include <cstdint>

// The readiness bar: a track 8 high and at most 420 wide on the bottom edge, filled in `primary` by
// `have` out of `need` (capped at full; empty when `need` is below 1).
class LabBar final : public QWidget {
    Q_OBJECT
public:
    static constexpr double trackHeight = 8;
    static constexpr double maxTrackWidth = 420;

    LabBar(std::int64_t have, std::int64_t need, QWidget* parent = nullptr);

    std::int64_t have() const { return have_; }
    std::int64_t need() const { return need_; }
    double fraction() const;
    // The track's and the fill's rectangles at the current size.
    QRectF trackRect() const;
    QRectF fillRect() const;

    QSize sizeHint() const override { return {0, int(trackHeight)}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::int64_t have_;
    std::int64_t need_;
};
