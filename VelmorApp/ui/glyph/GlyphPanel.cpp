#include "GlyphPanel.h"

#include "ui/design/AppAppearance.h"
#include "ui/design/Layer.h"
#include "ui/design/QuorrinBrand.h"

#include "Platform/accessibility/ScreenGeometry.h"
#include "Platform/windowing/WindowShape.h"
#include "Platform/windowing/Windowing.h"

#include <QPainter>
#include <QPainterPath>
#include <QTimer>
#include <QVariantAnimation>

#include <algorithm>
#include <vector>

namespace {

// Every live panel, in creation order: raising a floating one raises the shown overlays after it.
std::vector<QPointer<GlyphPanel>>& livePanels() {
    static std::vector<QPointer<GlyphPanel>> panels;
    return panels;
}

const Layer::Shadow panelShadow{Qt::black, 0.22, 10, QPointF(0, -2)};

} // namespace

GlyphPanel::GlyphPanel(std::shared_ptr<ScreenGeometry> screens, std::shared_ptr<Windowing> windowing,
                       Level level)
    : QWidget(nullptr), screens_(screens ? std::move(screens) : ScreenGeometry::current()),
      windowing_(windowing ? std::move(windowing) : Windowing::current()), level_(level) {
    compositing_ = windowing_->compositorActive();
    build();
    fade_ = new QVariantAnimation(this);
    fade_->setEasingCurve(QEasingCurve::InOutCubic);
    connect(fade_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        alpha_ = value.toDouble();
        applyAlpha();
    });
    QPointer<GlyphPanel> self(this);
    compositorObserver_ = windowing_->addCompositorObserver([self](bool active) {
        if (self && active != self->compositing_)
            self->rebuild(active);
    });
    auto& panels = livePanels();
    panels.erase(std::remove(panels.begin(), panels.end(), nullptr), panels.end());
    panels.push_back(this);
}

GlyphPanel::~GlyphPanel() {
    if (compositorObserver_)
        windowing_->removeCompositorObserver(*compositorObserver_);
}

void GlyphPanel::build() {
    Qt::WindowFlags flags = Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                            Qt::WindowDoesNotAcceptFocus | Qt::X11BypassWindowManagerHint;
    if (level_ == Level::overlay)
        flags |= Qt::WindowTransparentForInput; // an overlay never takes a click
    setWindowFlags(flags);
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_AlwaysShowToolTips);
    setAttribute(Qt::WA_TranslucentBackground, compositing_);
    setAttribute(Qt::WA_NoSystemBackground, compositing_);
    setFocusPolicy(Qt::NoFocus);
    winId(); // the native window exists from the start, so shapes can be given at once
}

void GlyphPanel::rebuild(bool compositing) {
    const bool wasShown = isVisible();
    if (wasShown)
        hide();
    destroy(true, true);
    compositing_ = compositing;
    setAttribute(Qt::WA_TranslucentBackground, compositing_);
    setAttribute(Qt::WA_NoSystemBackground, compositing_);
    create();
    ++rebuilds_;
    if (!compositing_) {
        fade_->stop();
        alpha_ = target_;
    }
    applyShadow();
    applyGeometry(true);
    applyAlpha();
    applyVisibility();
}

void GlyphPanel::setContentView(QWidget* view) {
    if (view == content_)
        return;
    if (content_) {
        content_->hide();
        content_->deleteLater();
    }
    content_ = view;
    if (view) {
        view->setParent(this);
        const int m = int(margin());
        view->setGeometry(m, m, contentGeometry().width(), contentGeometry().height());
        view->show();
    }
    applyShadow();
    applyShape();
}

void GlyphPanel::setFrame(const QRectF& frame) {
    frame_ = frame;
    applyGeometry();
}

void GlyphPanel::setFrameOrigin(const QPointF& origin) {
    setFrame(QRectF(origin, frame_.size()));
}

void GlyphPanel::setContentSize(const QSizeF& size) {
    setFrame(QRectF(frame_.topLeft(), size));
}

void GlyphPanel::setHasShadow(bool shadow) {
    if (shadow == hasShadow_)
        return;
    hasShadow_ = shadow;
    applyShadow();
}

void GlyphPanel::setAlphaValue(double alpha) {
    fade_->stop();
    alpha_ = target_ = std::clamp(alpha, 0.0, 1.0);
    applyAlpha();
}

void GlyphPanel::animateAlpha(double to, double seconds) {
    to = std::clamp(to, 0.0, 1.0);
    if (!compositing_ || seconds <= 0 || to == alpha_) {
        setAlphaValue(to);
        return;
    }
    fade_->stop();
    target_ = to;
    fade_->setStartValue(alpha_);
    fade_->setEndValue(to);
    fade_->setDuration(int(seconds * 1000));
    fade_->start();
}

void GlyphPanel::orderFront() {
    const bool wasIn = orderedIn_;
    orderedIn_ = true;
    applyGeometry();
    if (wasIn && isVisible())
        raisePanel();
    applyVisibility();
}

void GlyphPanel::orderOut() {
    orderedIn_ = false;
    fade_->stop();
    alpha_ = target_;
    applyVisibility();
}

QRect GlyphPanel::contentGeometry() const {
    const std::optional<QRectF> qt = screens_->qtRectFromScreen(frame_);
    // Without a screen nothing converts: the frame flipped about y = 0.
    const QRectF r =
        qt.value_or(QRectF(frame_.x(), -frame_.y() - frame_.height(), frame_.width(), frame_.height()));
    return QRect(qRound(r.x()), qRound(r.y()), std::max(1, qRound(r.width())),
                 std::max(1, qRound(r.height())));
}

double GlyphPanel::cornerRadius() const {
    if (!content_)
        return 0;
    // The content is a plain container; the view it holds gives the shape.
    for (const QObject* child : content_->children())
        if (child->isWidgetType())
            if (const Layer* layer = Layer::of(static_cast<const QWidget*>(child)))
                return layer->cornerRadius();
    const Layer* own = Layer::of(content_);
    return own ? own->cornerRadius() : 0;
}

QPainterPath GlyphPanel::contentPath() const {
    const int m = int(margin());
    const QRectF content(QPoint(m, m), contentGeometry().size());
    const double r = std::min(cornerRadius(), std::min(content.width(), content.height()) / 2.0);
    QPainterPath path;
    if (r <= 0)
        path.addRect(content);
    else
        path.addRoundedRect(content, r, r);
    return path;
}

QRegion GlyphPanel::contentShape() const {
    return xPixelRegion(contentPath(), 1);
}

void GlyphPanel::applyGeometry(bool force) {
    const int m = int(margin());
    const QRect content = contentGeometry();
    const QRect target = content.adjusted(-m, -m, m, m);
    if (!force && sentGeometry_ == target)
        return;
    const bool resized = !sentGeometry_ || sentGeometry_->size() != target.size() || force;
    if (resized)
        setGeometry(target);
    else
        move(target.topLeft());
    sentGeometry_ = target;
    ++geometrySends_;
    if (content_)
        content_->setGeometry(m, m, content.width(), content.height());
    if (resized)
        applyShape();
    if (isVisible())
        raisePanel();
}

void GlyphPanel::applyShape() {
    if (!testAttribute(Qt::WA_WState_Created))
        return;
    if (level_ == Level::overlay) {
        clearMask();
        inputOpen_ = false;
        windowing_->setInputShape(winId(), QRegion()); // clicks pass everywhere
        return;
    }
    if (compositing_) {
        // The margin and the corners pass clicks through; a transparent panel passes them all.
        clearMask();
        inputOpen_ = alpha_ > 0;
        if (inputOpen_)
            setLogicalInputShape(*windowing_, winId(), contentPath(), devicePixelRatioF());
        else
            windowing_->setInputShape(winId(), QRegion());
    } else {
        setMask(contentShape());
    }
}

void GlyphPanel::applyShadow() {
    if (!content_)
        return;
    Layer* layer = Layer::ensure(content_);
    layer->setCornerRadius(cornerRadius());
    if (hasShadow_ && compositing_) {
        Layer::ensure(this);
        layer->setShadow(panelShadow);
    } else {
        layer->setShadow(std::nullopt);
    }
    update();
}

void GlyphPanel::applyAlpha() {
    if (compositing_) {
        setWindowOpacity(alpha_);
        if ((alpha_ > 0) != inputOpen_ && level_ == Level::floating)
            applyShape();
    }
    applyVisibility();
}

void GlyphPanel::applyVisibility() {
    const bool mapped = orderedIn_ && (compositing_ || alpha_ > 0);
    if (mapped && !isVisible()) {
        show();
        raisePanel();
    } else if (!mapped && isVisible()) {
        hide();
    }
}

void GlyphPanel::raisePanel() {
    raise();
    ++raises_;
    if (level_ != Level::floating)
        return;
    for (const QPointer<GlyphPanel>& panel : livePanels())
        if (panel && panel->level_ == Level::overlay && panel->isVisible()) {
            panel->raise();
            ++panel->raises_;
        }
}

void GlyphPanel::paintEvent(QPaintEvent*) {
    if (compositing_)
        return;
    // No compositor: an opaque backing the content's shape cuts out.
    QPainter p(this);
    p.fillRect(rect(), QuorrinBrand::surface().resolve(AppAppearance::effectiveAppearance(this)));
}
