#pragma once

#include <QColor>
#include <QObject>
#include <QPainterPath>
#include <QPointF>
#include <QPointer>
#include <QRect>

#include <optional>

class QWidget;
class QPainter;
class LayerBorderOverlay;

// What a view's layer paints for it: fill, border, rounded corners, clipping and a shadow. It is a
// child of the widget and paints through a paint-event filter, composed in this order: the shadow
// beneath (painted by the parent, since no widget paints outside itself), the fill, the widget's
// own painting and its children, then the border above children that reach the edge. Children
// of a clipping layer clip themselves to it.
class Layer final : public QObject {
    Q_OBJECT
public:
    struct Shadow {
        QColor color = Qt::black;
        double opacity = 0;
        double radius = 0;
        QPointF offset; // y up: (0, -1) is one pixel down
        bool operator==(const Shadow&) const = default;
    };

    ~Layer() override;

    // The widget's layer, made on first use ("layer-backed").
    static Layer* ensure(QWidget* widget);
    // The widget's layer if it has one.
    static Layer* of(const QWidget* widget);

    QWidget* widget() const;

    std::optional<QColor> backgroundColor() const { return background_; }
    void setBackgroundColor(std::optional<QColor> color);
    std::optional<QColor> borderColor() const { return border_; }
    void setBorderColor(std::optional<QColor> color);
    double borderWidth() const { return borderWidth_; }
    void setBorderWidth(double width);
    double cornerRadius() const { return radius_; }
    void setCornerRadius(double radius);
    bool masksToBounds() const { return masks_; }
    void setMasksToBounds(bool masks);
    std::optional<Shadow> shadow() const { return shadow_; }
    void setShadow(std::optional<Shadow> shadow);
    // A keyboard focus ring (a rounded rectangle of the bounds) drawn while the widget has focus.
    std::optional<double> focusRingRadius() const { return focusRing_; }
    void setFocusRingRadius(std::optional<double> radius);

    // The clip of every clipping ancestor layer, in `widget`'s coordinates; empty when none clips.
    static QPainterPath ancestorClip(const QWidget* widget);
    // The widget's own rounded shape.
    QPainterPath shape() const;

    // Paint the fill and the border (with the focus ring) now.
    void paintFill(QPainter& painter) const;
    void paintBorder(QPainter& painter) const;

    // Shadows are cached by size; tests and the benchmark read the cache's use.
    static int shadowCacheMisses();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit Layer(QWidget* widget);
    void paintChildShadows(QWidget* parent, const QRect& dirty);
    void updateOverlay();
    bool hasChildWidgets() const;
    void updateShadowArea();
    void repaint();

    const QWidget* owner_;
    std::optional<QColor> background_;
    std::optional<QColor> border_;
    double borderWidth_ = 0;
    double radius_ = 0;
    bool masks_ = false;
    std::optional<Shadow> shadow_;
    std::optional<double> focusRing_;
    QPointer<LayerBorderOverlay> overlay_;
    QPointer<QWidget> watchedParent_;
    QRect shadowDrawnAt_;
    bool paintingSelf_ = false;
    bool creatingOverlay_ = false;
};
