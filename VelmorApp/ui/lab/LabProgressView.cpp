#include "LabProgressView.h"

#include "ui/design/AppAppearance.h"
#include "ui/design/QuorrinBrand.h"
#include "ui/lab/LabPainting.h"

#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>

LabProgressView::LabProgressView(QWidget* parent) : QWidget(parent) {
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // The pointing hand follows the segment under the pointer.
    setMouseTracking(true);
}

double LabProgressView::segmentWidth() const {
    if (total < 1)
        return 0;
    return (width() - 2 * outlineRoom - (total - 1) * gap) / total;
}

QRectF LabProgressView::column(int index) const {
    const double w = segmentWidth();
    return {outlineRoom + (w + gap) * index, 0, w, double(height())};
}

QRectF LabProgressView::bar(int index) const {
    const QRectF c = column(index);
    return {c.x(), (height() - barHeight) * 0.5, c.width(), barHeight};
}

int LabProgressView::segmentAt(const QPointF& point) const {
    for (int i = 0; i < total; ++i) {
        const QRectF c = column(i);
        if (point.x() >= c.x() && point.x() < c.x() + c.width() && point.y() >= 0 && point.y() < height())
            return i;
    }
    return -1;
}

void LabProgressView::installToolTips() {
    tipTags_.clear();
    if (total < 1 || width() <= 0)
        return;
    for (int i = 0; i < total; ++i)
        tipTags_.append(i);
}

QString LabProgressView::toolTipText(int tag) const {
    const qsizetype position = tipTags_.indexOf(tag);
    if (position < 0 || position >= labels.size())
        return {};
    return labels[position];
}

bool LabProgressView::event(QEvent* e) {
    if (e->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(e);
        const int segment = segmentAt(help->pos());
        const QString text = segment >= 0 && tipTags_.contains(segment) ? toolTipText(segment) : QString();
        if (text.isEmpty()) {
            QToolTip::hideText();
            e->ignore();
        } else {
            QToolTip::showText(help->globalPos(), text, this, column(segment).toAlignedRect());
        }
        return true;
    }
    return QWidget::event(e);
}

void LabProgressView::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    installToolTips();
}

void LabProgressView::paintEvent(QPaintEvent*) {
    if (total < 1)
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const EffectiveAppearance a = AppAppearance::effectiveAppearance(this);
    const QColor passed = QuorrinBrand::teal().resolve(a);
    const QColor ahead = QuorrinBrand::gray200().resolve(a);
    for (int i = 0; i < total; ++i) {
        const QRectF b = bar(i);
        LabPainting::fillRoundedRect(p, b, 2.5, i < stepCursor ? passed : ahead);
        if (i == viewIndex)
            LabPainting::strokeRoundedRect(p, b.adjusted(-1.5, -1.5, 1.5, 1.5), 4,
                                           QuorrinBrand::primary().resolve(a), 2);
    }
}

void LabProgressView::updateCursor(const QPointF& point) {
    const int segment = segmentAt(point);
    if (segment >= 0 && canSelect && canSelect(segment))
        setCursor(Qt::PointingHandCursor);
    else
        unsetCursor();
}

void LabProgressView::mouseMoveEvent(QMouseEvent* e) {
    updateCursor(e->position());
    QWidget::mouseMoveEvent(e);
}

void LabProgressView::mousePressEvent(QMouseEvent* e) {
    const int segment = segmentAt(e->position());
    if (segment < 0)
        return;
    // Copies: the page the strip stands on may be rebuilt by the selection.
    const auto select = onSelect;
    const auto selectable = canSelect;
    if (selectable && selectable(segment) && select)
        select(segment);
}
