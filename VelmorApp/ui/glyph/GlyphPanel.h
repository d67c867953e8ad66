#pragma once

#include <QPainterPath>
#include <QPointer>
#include <QRect>
#include <QRectF>
#include <QWidget>

#include <memory>
#include <optional>

class QVariantAnimation;
class ScreenGeometry;
class Windowing;

// The prompt widget's one window: a borderless top-level that floats over other applications' windows
// (full-screen ones too) and never takes the keyboard, so the AI app keeps its focus even when the
// glyph is clicked. Its frame is the content rectangle in screen coordinates (points, y up).
//
// With a compositing manager the window is translucent and 14 points larger on every side, where the
// content's shadow is painted; its input shape is the content's own shape, so the margin and the
// corners pass clicks to what lies below, and its alpha is the window's opacity (0: no input shape).
// Without one the window is the content rectangle masked to the content's shape, with no shadow and
// no fades, painted on an opaque `surface` backing; alpha 0 unmaps it. Either way it stays "ordered
// in" for the logic whatever its alpha. A compositor coming or going rebuilds the window, its state
// kept. Nothing is sent to the window system while the frame stays the same. Raising a floating panel
// raises the shown overlays above it. Main thread.
class GlyphPanel : public QWidget {
    Q_OBJECT
public:
    // Stacking: overlays stand above the floating panels and are raised again after one of them.
    // An overlay passes every click to what lies below it.
    enum class Level { floating = 3, overlay = 4 };

    static constexpr double shadowMargin = 14;

    // Empty collaborators take ScreenGeometry::current() and Windowing::current().
    explicit GlyphPanel(std::shared_ptr<ScreenGeometry> screens = nullptr,
                        std::shared_ptr<Windowing> windowing = nullptr, Level level = Level::floating);
    ~GlyphPanel() override;

    Level level() const { return level_; }

    // The view filling the content rectangle; a replaced one is deleted on a later turn (it may be
    // the one whose click is being handled).
    void setContentView(QWidget* view);
    QWidget* contentView() const { return content_; }

    QRectF frame() const { return frame_; }
    void setFrame(const QRectF& frame);
    void setFrameOrigin(const QPointF& origin);
    // Keeps the bottom-left corner.
    void setContentSize(const QSizeF& size);

    bool hasShadow() const { return hasShadow_; }
    void setHasShadow(bool shadow);

    double alphaValue() const { return alpha_; }
    // Where a running fade ends (the alpha itself when none runs).
    double targetAlpha() const { return target_; }
    void setAlphaValue(double alpha);
    // A fade with a compositor; without one the alpha is set at once.
    void animateAlpha(double to, double seconds);

    // Shows and raises the window (at its current alpha); ordering out hides it.
    void orderFront();
    void orderOut();
    bool isOrderedIn() const { return orderedIn_; }

    // Whether the window is built for a compositing manager.
    bool compositing() const { return compositing_; }
    // The content rectangle in Qt's global coordinates, and the window's (with the margin).
    QRect contentGeometry() const;
    // The content's shape in window coordinates (logical pixels).
    QRegion contentShape() const;

    // What has been sent to the window system: moves and resizes, raises, rebuilds.
    int geometrySends() const { return geometrySends_; }
    int raises() const { return raises_; }
    int rebuilds() const { return rebuilds_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    // Overlays cast no shadow and need no margin for one.
    double margin() const { return compositing_ && level_ == Level::floating ? shadowMargin : 0; }
    void build();
    void rebuild(bool compositing);
    void applyGeometry(bool force = false);
    void applyShape();
    void applyShadow();
    void applyVisibility();
    void applyAlpha();
    void raisePanel();
    double cornerRadius() const;
    QPainterPath contentPath() const;

    std::shared_ptr<ScreenGeometry> screens_;
    std::shared_ptr<Windowing> windowing_;
    Level level_;
    std::optional<quint64> compositorObserver_;
    QPointer<QWidget> content_;
    QRectF frame_{0, 0, 30, 30};
    std::optional<QRect> sentGeometry_;
    bool hasShadow_ = true;
    bool compositing_ = false;
    bool orderedIn_ = false;
    bool inputOpen_ = false; // the input shape in place is the content's (not empty)
    double alpha_ = 1;
    double target_ = 1;
    QVariantAnimation* fade_ = nullptr;
    int geometrySends_ = 0;
    int raises_ = 0;
    int rebuilds_ = 0;
};
