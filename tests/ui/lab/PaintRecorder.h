#pragma once

#include <QColor>
#include <QFont>
#include <QPaintDevice>
#include <QPainterPath>
#include <QRectF>
#include <QSize>
#include <QString>

#include <memory>
#include <optional>
#include <vector>

class RecordingPaintEngine;

// A paint device that keeps what is drawn on it instead of pixels: each text with its baseline
// origin, font, pen colour and opacity, and each shape with its bounds and colours, all in device
// coordinates. For asserting on where a view puts its texts.
class PaintRecorder final : public QPaintDevice {
public:
    struct Text {
        QString text;
        QPointF origin; // the baseline's left end
        QFont font;
        QColor color;
        double opacity = 1;
        double width() const;
        double top() const;
        double height() const;
        QRectF rect() const { return {origin.x(), top(), width(), height()}; }
    };
    struct Shape {
        QRectF bounds;
        QColor fill;   // invalid without a brush
        QColor stroke; // invalid without a pen
        double strokeWidth = 0;
        double opacity = 1;
    };

    explicit PaintRecorder(QSize size);
    ~PaintRecorder() override;

    QPaintEngine* paintEngine() const override;

    const std::vector<Text>& texts() const;
    const std::vector<Shape>& shapes() const;
    // The first text drawn exactly so.
    std::optional<Text> text(const QString& text) const;
    std::vector<QString> allTexts() const;

protected:
    int metric(PaintDeviceMetric metric) const override;

private:
    QSize size_;
    std::unique_ptr<RecordingPaintEngine> engine_;
};
