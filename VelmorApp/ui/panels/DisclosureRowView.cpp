#include "DisclosureRowView.h"

#include <QMouseEvent>

DisclosureRowView::DisclosureRowView(QWidget* parent) : FocusableWidget(parent) {
    setCursor(Qt::PointingHandCursor);
}

bool DisclosureRowView::accessibilityPerformPress() {
    if (onTap)
        onTap();
    return true;
}

void DisclosureRowView::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        FocusableWidget::mousePressEvent(event);
        return;
    }
    event->accept();
    // The callback may rebuild the page around this row: nothing of the row is touched afterwards.
    if (std::function<void()> tap = onTap)
        tap();
}
