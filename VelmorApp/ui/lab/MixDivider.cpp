#include "MixDivider.h"

#include "ui/design/AppAppearance.h"
#include "ui/design/Layer.h"
#include "ui/design/QuorrinBrand.h"
#include "ui/lab/LabPainting.h"
#include "ui/lab/MixDividerAccessible.h"

#include <QAccessible>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

MixDivider::MixDivider(QWidget* parent) : QAbstractSlider(parent) {
    installLabAccessibility();
    setOrientation(Qt::Horizontal);
    setRange(0, 100);
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::SizeHorCursor);
    Layer::ensure(this)->setFocusRingRadius(5);
}

void MixDivider::setValueDescription(const QString& text) {
    if (text == valueDescription_)
        return;
    valueDescription_ = text;
    if (QAccessible::isActive()) {
        QAccessibleEvent event(this, QAccessible::DescriptionChanged);
        QAccessible::updateAccessibility(&event);
    }
}

void MixDivider::ask(int position) {
    // A copy: the control may be rebuilt by the move.
    const auto move = onMove;
    if (move)
        move(position);
}

bool MixDivider::accessibilityPerformIncrement() {
    ask(value() + 1);
    return true;
}

bool MixDivider::accessibilityPerformDecrement() {
    ask(value() - 1);
    return true;
}

void MixDivider::setAccessibilityValue(const QVariant& requested) {
    switch (requested.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Long:
    case QMetaType::ULong:
        break;
    default:
        return; // not a number
    }
    const double v = requested.toDouble();
    // Converting NaN, an infinity or a huge value to an integer is undefined: clamp first.
    if (!std::isfinite(v))
        return;
    ask(int(std::clamp(v, 0.0, 100.0)));
}

void MixDivider::mousePressEvent(QMouseEvent* e) {
    if (e->button() != Qt::LeftButton) {
        e->ignore();
        return;
    }
    setFocus(Qt::MouseFocusReason);
    startX_ = e->scenePosition().x();
    startValue_ = value();
    dragging_ = true;
    e->accept();
}

void MixDivider::mouseMoveEvent(QMouseEvent* e) {
    if (!dragging_ || !(e->buttons() & Qt::LeftButton)) {
        e->ignore();
        return;
    }
    e->accept();
    if (!(pointsPerPercent > 0) || !onMove)
        return;
    // From the press point every time, so clamping of earlier moves does not accumulate.
    const double steps = std::round((e->scenePosition().x() - startX_) / pointsPerPercent);
    ask(startValue_ + int(std::clamp(steps, -1000.0, 1000.0)));
}

void MixDivider::mouseReleaseEvent(QMouseEvent* e) {
    dragging_ = false;
    e->accept();
}

void MixDivider::keyPressEvent(QKeyEvent* e) {
    int requested = 0;
    switch (e->key()) {
    case Qt::Key_Left:
    case Qt::Key_Down:
        requested = value() - 1;
        break;
    case Qt::Key_Right:
    case Qt::Key_Up:
        requested = value() + 1;
        break;
    case Qt::Key_Home:
        requested = minimum();
        break;
    case Qt::Key_End:
        requested = maximum();
        break;
    default:
        // Not the slider's own handling, which would change the value by itself.
        QWidget::keyPressEvent(e);
        return;
    }
    e->accept();
    ask(requested);
}

void MixDivider::wheelEvent(QWheelEvent* e) {
    // The page scrolls; the value is the control's alone.
    e->ignore();
}

void MixDivider::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const EffectiveAppearance a = AppAppearance::effectiveAppearance(this);
    const QColor ink = QuorrinBrand::textMuted().resolve(a);
    const QRectF body = QRectF(rect()).adjusted(2, 2, -2, -2);
    LabPainting::fillRoundedRect(p, body, 5, QuorrinBrand::surface().resolve(a));
    LabPainting::strokeRoundedRect(p, body.adjusted(0.5, 0.5, -0.5, -0.5), 5, ink, 1);
    p.setPen(QPen(ink, 1));
    const QPointF c = body.center();
    for (double dx : {-2.0, 2.0})
        p.drawLine(QPointF(c.x() + dx, c.y() - 5), QPointF(c.x() + dx, c.y() + 5));
}
