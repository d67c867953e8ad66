#include "Layer.h"

#include "ui/design/BoxBlur.h"

#include "Platform/foundation/MainThread.h"

#include <QCache>
#include <QHash>
#include <QChildEvent>
#include <QImage>
#include <QPaintEvent>
#include <QPainter>
#include <QWidget>

#include <cmath>
#include <typeinfo>

// The border and focus ring sit above the widget's children, so they are painted by a transparent
// child kept on top.
class LayerBorderOverlay final : public QWidget {
public:
    LayerBorderOverlay(QWidget* parent, Layer* layer) : QWidget(parent), layer_(layer) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
        setFocusPolicy(Qt::NoFocus);
        setGeometry(parent->rect());
    }

protected:
    void paintEvent(QPaintEvent*) override {
        if (!layer_)
            return;
        QPainter p(this);
        layer_->paintBorder(p);
    }

private:
    QPointer<Layer> layer_;
};

namespace {

// Each widget's layer, found without a property lookup (QObject::property searches the static
// properties first, which a reapply of thousands of widgets would pay for every time).
QHash<const QWidget*, Layer*>& layers() {
    // Never destroyed: widgets may outlive static destruction's order.
    static auto* map = new QHash<const QWidget*, Layer*>;
    return *map;
}
int cacheMisses = 0;

int shadowMargin(double radius) {
    return int(std::ceil(radius * 1.5)) + 1;
}

const QImage& shadowImage(QSize size, double cornerRadius, const Layer::Shadow& shadow) {
    static QCache<QString, QImage> cache(512);
    const QString key = QStringLiteral("%1x%2/%3/%4/%5/%6")
                            .arg(size.width())
                            .arg(size.height())
                            .arg(cornerRadius)
                            .arg(shadow.radius)
                            .arg(shadow.opacity)
                            .arg(shadow.color.rgba());
    if (QImage* hit = cache.object(key))
        return *hit;
    ++cacheMisses;
    const int m = shadowMargin(shadow.radius);
    auto* image =
        new QImage(size.width() + 2 * m, size.height() + 2 * m, QImage::Format_ARGB32_Premultiplied);
    image->fill(Qt::transparent);
    {
        QPainter p(image);
        p.setRenderHint(QPainter::Antialiasing);
        QColor c = shadow.color;
        c.setAlphaF(std::clamp(shadow.opacity, 0.0, 1.0) * c.alphaF());
        p.setPen(Qt::NoPen);
        p.setBrush(c);
        p.drawRoundedRect(QRectF(m, m, size.width(), size.height()), cornerRadius, cornerRadius);
    }
    BoxBlur::apply(*image, BoxBlur::radiusForBlur(shadow.radius));
    cache.insert(key, image);
    return *cache.object(key);
}

// Rounded fills and borders of one size, radius and colour look alike wherever they are: each is
// rasterised once and then blitted (a window of many equal cards or controls pays for one).
struct ShapeKey {
    int width, height;
    int dprPercent;
    int radiusCenti;
    int borderCenti; // 0: a fill
    QRgb color;
    bool operator==(const ShapeKey&) const = default;
};

size_t qHash(const ShapeKey& k, size_t seed = 0) {
    return qHashMulti(seed, k.width, k.height, k.dprPercent, k.radiusCenti, k.borderCenti, k.color);
}

const QImage& shapeImage(QSize size, qreal dpr, double radius, double borderWidth, const QColor& color) {
    static QCache<ShapeKey, QImage> cache(2048);
    const ShapeKey key{size.width(),
                       size.height(),
                       int(std::lround(dpr * 100)),
                       int(std::lround(radius * 100)),
                       int(std::lround(borderWidth * 100)),
                       color.rgba()};
    if (QImage* hit = cache.object(key))
        return *hit;
    auto* image = new QImage((QSizeF(size) * dpr).toSize(), QImage::Format_ARGB32_Premultiplied);
    image->setDevicePixelRatio(dpr);
    image->fill(Qt::transparent);
    {
        QPainter p(image);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF bounds(QPointF(0, 0), QSizeF(size));
        if (borderWidth <= 0) {
            QPainterPath path;
            path.addRoundedRect(bounds, radius, radius);
            p.fillPath(path, color);
        } else {
            const double w = borderWidth;
            QPen pen(color, w);
            pen.setJoinStyle(Qt::MiterJoin);
            p.setPen(pen);
            p.setBrush(Qt::NoBrush);
            const double r = std::max(0.0, radius - w / 2);
            const QRectF inner = bounds.adjusted(w / 2, w / 2, -w / 2, -w / 2);
            if (r > 0)
                p.drawRoundedRect(inner, r, r);
            else
                p.drawRect(inner);
        }
    }
    cache.insert(key, image);
    return *cache.object(key);
}

} // namespace

Layer::Layer(QWidget* widget) : QObject(widget), owner_(widget) {
    layers().insert(widget, this);
    widget->installEventFilter(this);
    watchedParent_ = widget->parentWidget();
}

Layer* Layer::ensure(QWidget* widget) {
    Q_ASSERT(isMainThread());
    if (!widget)
        return nullptr;
    if (Layer* existing = of(widget))
        return existing;
    return new Layer(widget);
}

Layer::~Layer() {
    layers().remove(owner_);
}

Layer* Layer::of(const QWidget* widget) {
    if (!widget)
        return nullptr;
    return layers().value(widget);
}

QWidget* Layer::widget() const {
    return static_cast<QWidget*>(parent());
}

void Layer::setBackgroundColor(std::optional<QColor> color) {
    if (background_ == color)
        return;
    background_ = color;
    repaint();
}

void Layer::setBorderColor(std::optional<QColor> color) {
    if (border_ == color)
        return;
    border_ = color;
    updateOverlay();
}

void Layer::setBorderWidth(double width) {
    if (borderWidth_ == width)
        return;
    borderWidth_ = width;
    updateOverlay();
}

void Layer::setCornerRadius(double radius) {
    radius_ = radius;
    repaint();
    updateOverlay();
}

void Layer::setMasksToBounds(bool masks) {
    masks_ = masks;
    repaint();
}

void Layer::setShadow(std::optional<Shadow> shadow) {
    shadow_ = shadow;
    if (QWidget* parent = widget()->parentWidget())
        Layer::ensure(parent);
    updateShadowArea();
}

void Layer::setFocusRingRadius(std::optional<double> radius) {
    focusRing_ = radius;
    updateOverlay();
}

QPainterPath Layer::shape() const {
    QPainterPath path;
    path.addRoundedRect(QRectF(widget()->rect()), radius_, radius_);
    return path;
}

QPainterPath Layer::ancestorClip(const QWidget* widget) {
    QPainterPath clip;
    bool any = false;
    for (const QWidget* a = widget ? widget->parentWidget() : nullptr; a; a = a->parentWidget()) {
        if (const Layer* layer = of(a); layer && layer->masks_) {
            const QPainterPath shape = layer->shape().translated(QPointF(widget->mapFrom(a, QPoint(0, 0))));
            clip = any ? clip.intersected(shape) : shape;
            any = true;
        }
        if (a->isWindow())
            break;
    }
    return clip;
}

void Layer::paintFill(QPainter& painter) const {
    if (!background_ || background_->alpha() == 0)
        return;
    painter.save();
    const QPainterPath clip = ancestorClip(widget());
    if (!clip.isEmpty()) {
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setClipPath(clip, Qt::IntersectClip);
    }
    if (radius_ > 0)
        painter.drawImage(QPointF(0, 0), shapeImage(widget()->size(), painter.device()->devicePixelRatioF(),
                                                    radius_, 0, *background_));
    else
        painter.fillRect(widget()->rect(), *background_);
    painter.restore();
}

void Layer::paintBorder(QPainter& painter) const {
    QWidget* owner = widget();
    const bool border = border_ && borderWidth_ > 0 && border_->alpha() > 0;
    const bool ring = focusRing_ && owner->hasFocus();
    if (!border && !ring)
        return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const QPainterPath clip = ancestorClip(owner);
    if (!clip.isEmpty())
        painter.setClipPath(clip, Qt::IntersectClip);
    const QRectF bounds = QRectF(owner->rect());
    painter.setBrush(Qt::NoBrush);
    if (border)
        painter.drawImage(QPointF(0, 0), shapeImage(owner->size(), painter.device()->devicePixelRatioF(),
                                                    radius_, borderWidth_, *border_));
    if (ring) {
        QColor color = owner->palette().color(QPalette::Highlight);
        color.setAlphaF(0.75);
        painter.setPen(QPen(color, 2));
        const double r = std::max(0.0, *focusRing_ - 1);
        painter.drawRoundedRect(bounds.adjusted(1, 1, -1, -1), r, r);
    }
    painter.restore();
}

int Layer::shadowCacheMisses() {
    return cacheMisses;
}

void Layer::paintChildShadows(QWidget* parent, const QRect& dirty) {
    QPainter* painter = nullptr;
    for (QObject* child : parent->children()) {
        if (!child->isWidgetType())
            continue;
        auto* w = static_cast<QWidget*>(child);
        if (w->isWindow() || !w->isVisibleTo(parent))
            continue;
        const Layer* layer = of(w);
        if (!layer || !layer->shadow_ || layer->shadow_->opacity <= 0 || layer->masks_ || w->size().isEmpty())
            continue;
        const Shadow& s = *layer->shadow_;
        const int m = shadowMargin(s.radius);
        const QPointF origin = QPointF(w->pos()) + QPointF(s.offset.x(), -s.offset.y()) - QPointF(m, m);
        const QRectF area(origin, QSizeF(w->width() + 2 * m, w->height() + 2 * m));
        if (!area.intersects(QRectF(dirty)))
            continue;
        if (!painter) {
            painter = new QPainter(parent);
            painter->setClipRect(dirty);
        }
        painter->drawImage(origin, shadowImage(w->size(), layer->radius_, s));
    }
    delete painter;
}

bool Layer::eventFilter(QObject* watched, QEvent* event) {
    QWidget* w = widget();
    if (watched != w)
        return QObject::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::Paint: {
        if (paintingSelf_)
            break;
        auto* paint = static_cast<QPaintEvent*>(event);
        // A plain view paints nothing of its own, so one painter does the fill and the border.
        const bool plain = typeid(*w) == typeid(QWidget);
        const bool borderHere = !overlay_ && ((border_ && borderWidth_ > 0) || focusRing_);
        if (background_ || (plain && borderHere)) {
            QPainter p(w);
            p.setClipRegion(paint->region());
            paintFill(p);
            if (plain && borderHere)
                paintBorder(p);
        }
        if (!plain) {
            // The widget's own painting, then the border above it (no child reaches it).
            paintingSelf_ = true;
            static_cast<QObject*>(w)->event(event);
            paintingSelf_ = false;
            if (borderHere) {
                QPainter p(w);
                p.setClipRegion(paint->region());
                paintBorder(p);
            }
        }
        // The shadows of its children, beneath them.
        paintChildShadows(w, paint->rect());
        return true;
    }
    case QEvent::Resize:
        if (overlay_)
            overlay_->setGeometry(w->rect());
        updateShadowArea();
        break;
    case QEvent::Move:
    case QEvent::Show:
    case QEvent::Hide:
        updateShadowArea();
        break;
    case QEvent::ParentChange:
        if (shadow_ && w->parentWidget())
            Layer::ensure(w->parentWidget());
        if (watchedParent_)
            watchedParent_->update();
        watchedParent_ = w->parentWidget();
        break;
    case QEvent::ChildAdded: {
        QObject* child = static_cast<QChildEvent*>(event)->child();
        if (child->isWidgetType() && child != overlay_) {
            updateOverlay();
            if (overlay_)
                overlay_->raise();
        }
        break;
    }
    case QEvent::FocusIn:
    case QEvent::FocusOut:
        if (overlay_)
            overlay_->update();
        else if (focusRing_)
            w->update();
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

bool Layer::hasChildWidgets() const {
    for (QObject* child : widget()->children()) {
        if (child->isWidgetType() && child != overlay_)
            return true;
    }
    return false;
}

void Layer::updateOverlay() {
    // Only children could cover the border; without any, the widget's own paint draws it last.
    const bool needed = ((border_ && borderWidth_ > 0) || focusRing_) && (overlay_ || hasChildWidgets());
    if (!overlay_ && !needed) {
        widget()->update();
        return;
    }
    if (needed && !overlay_ && !creatingOverlay_) {
        creatingOverlay_ = true;
        overlay_ = new LayerBorderOverlay(widget(), this);
        creatingOverlay_ = false;
        overlay_->raise();
        overlay_->show();
    }
    if (overlay_)
        overlay_->update();
}

void Layer::updateShadowArea() {
    if (!shadow_)
        return;
    QWidget* w = widget();
    if (QWidget* parent = w->parentWidget()) {
        const int m = shadowMargin(shadow_->radius) +
                      int(std::ceil(std::abs(shadow_->offset.y()) + std::abs(shadow_->offset.x())));
        // Where the shadow was and where it is now.
        if (!shadowDrawnAt_.isNull())
            parent->update(shadowDrawnAt_);
        shadowDrawnAt_ = w->geometry().adjusted(-m, -m, m, m);
        parent->update(shadowDrawnAt_);
    }
}

void Layer::repaint() {
    widget()->update();
}
