#include "MeasureRowTappableView.h"

#include <QMouseEvent>

MeasureRowTappableView::MeasureRowTappableView(QString dimensionKey,
                                               std::function<void(const QString&)> onTap, QWidget* parent)
    : QWidget(parent), dimensionKey_(std::move(dimensionKey)), onTap_(std::move(onTap)) {
    setCursor(Qt::PointingHandCursor);
}

void MeasureRowTappableView::takeEveryPress() {
    for (QWidget* child : findChildren<QWidget*>())
        child->setAttribute(Qt::WA_TransparentForMouseEvents);
}

void MeasureRowTappableView::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    event->accept();
    if (onTap_)
        onTap_(dimensionKey_);
}
