#include "PaintRecorder.h"

#include <QFontMetricsF>
#include <QPaintEngine>
#include <QPainterPath>

class RecordingPaintEngine final : public QPaintEngine {
public:
    RecordingPaintEngine() : QPaintEngine(QPaintEngine::AllFeatures) {}

    bool begin(QPaintDevice*) override { return true; }
    bool end() override { return true; }
    void updateState(const QPaintEngineState&) override {}
    Type type() const override { return QPaintEngine::User; }
    void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override {}

    void drawTextItem(const QPointF& p, const QTextItem& item) override {
        PaintRecorder::Text t;
        t.text = item.text();
        t.origin = state->transform().map(p);
        t.font = item.font();
        t.color = state->pen().color();
        t.opacity = state->opacity();
        texts.push_back(t);
    }
    void drawPath(const QPainterPath& path) override { shape(state->transform().map(path).boundingRect()); }
    void drawPolygon(const QPointF* points, int count, PolygonDrawMode mode) override {
        QPolygonF polygon;
        for (int i = 0; i < count; ++i)
            polygon << points[i];
        shape(state->transform().map(polygon).boundingRect(), mode == PolylineMode);
    }
    void drawLines(const QLineF* lines, int count) override {
        for (int i = 0; i < count; ++i) {
            const QLineF l = state->transform().map(lines[i]);
            shape(QRectF(l.p1(), l.p2()).normalized(), true);
        }
    }
    void drawRects(const QRectF* rects, int count) override {
        for (int i = 0; i < count; ++i)
            shape(state->transform().mapRect(rects[i]));
    }
    void drawEllipse(const QRectF& rect) override { shape(state->transform().mapRect(rect)); }

    std::vector<PaintRecorder::Text> texts;
    std::vector<PaintRecorder::Shape> shapes;

private:
    void shape(const QRectF& bounds, bool lineOnly = false) {
        PaintRecorder::Shape s;
        s.bounds = bounds;
        if (!lineOnly && state->brush().style() != Qt::NoBrush)
            s.fill = state->brush().color();
        if (state->pen().style() != Qt::NoPen) {
            s.stroke = state->pen().color();
            s.strokeWidth = state->pen().widthF();
        }
        s.opacity = state->opacity();
        shapes.push_back(s);
    }
};

double PaintRecorder::Text::width() const {
    return QFontMetricsF(font).horizontalAdvance(text);
}

double PaintRecorder::Text::top() const {
    return origin.y() - QFontMetricsF(font).ascent();
}

double PaintRecorder::Text::height() const {
    return QFontMetricsF(font).height();
}

PaintRecorder::PaintRecorder(QSize size) : size_(size), engine_(std::make_unique<RecordingPaintEngine>()) {}

PaintRecorder::~PaintRecorder() = default;

QPaintEngine* PaintRecorder::paintEngine() const {
    return engine_.get();
}

const std::vector<PaintRecorder::Text>& PaintRecorder::texts() const {
    return engine_->texts;
}

const std::vector<PaintRecorder::Shape>& PaintRecorder::shapes() const {
    return engine_->shapes;
}

std::optional<PaintRecorder::Text> PaintRecorder::text(const QString& text) const {
    for (const Text& t : engine_->texts)
        if (t.text == text)
            return t;
    return std::nullopt;
}

std::vector<QString> PaintRecorder::allTexts() const {
    std::vector<QString> out;
    for (const Text& t : engine_->texts)
        out.push_back(t.text);
    return out;
}

int PaintRecorder::metric(PaintDeviceMetric metric) const {
    switch (metric) {
    case PdmWidth:
        return size_.width();
    case PdmHeight:
        return size_.height();
    case PdmWidthMM:
        return size_.width() * 254 / 960;
    case PdmHeightMM:
        return size_.height() * 254 / 960;
    case PdmDpiX:
    case PdmDpiY:
    case PdmPhysicalDpiX:
    case PdmPhysicalDpiY:
        return 96;
    case PdmDepth:
        return 32;
    case PdmNumColors:
        return 0x7fffffff;
    case PdmDevicePixelRatio:
        return 1;
    case PdmDevicePixelRatioScaled:
        return int(devicePixelRatioFScale());
    default:
        return QPaintDevice::metric(metric);
    }
}
