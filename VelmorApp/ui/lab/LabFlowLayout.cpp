#include "LabFlowLayout.h"

#include <QWidget>

#include <algorithm>
#include <limits>

LabFlowLayout::LabFlowLayout(QWidget* parent, int maxPerRow, int spacing)
    : QLayout(parent), maxPerRow_(std::max(maxPerRow, 1)), spacing_(spacing) {
    setContentsMargins(0, 0, 0, 0);
}

LabFlowLayout::~LabFlowLayout() {
    while (QLayoutItem* item = takeAt(0))
        delete item;
}

void LabFlowLayout::addItem(QLayoutItem* item) {
    items_.append(item);
}

QLayoutItem* LabFlowLayout::itemAt(int index) const {
    return index >= 0 && index < items_.size() ? items_[index] : nullptr;
}

QLayoutItem* LabFlowLayout::takeAt(int index) {
    return index >= 0 && index < items_.size() ? items_.takeAt(index) : nullptr;
}

int LabFlowLayout::heightForWidth(int width) const {
    return place(QRect(0, 0, width, 0), false);
}

QSize LabFlowLayout::sizeHint() const {
    int width = 0;
    int rowWidth = 0;
    int inRow = 0;
    for (const QLayoutItem* item : items_) {
        if (inRow == maxPerRow_) {
            rowWidth = 0;
            inRow = 0;
        }
        rowWidth += (inRow > 0 ? spacing_ : 0) + item->sizeHint().width();
        ++inRow;
        width = std::max(width, rowWidth);
    }
    return {width, place(QRect(0, 0, std::numeric_limits<int>::max() / 2, 0), false)};
}

QSize LabFlowLayout::minimumSize() const {
    QSize size;
    for (const QLayoutItem* item : items_)
        size = size.expandedTo(item->minimumSize());
    return size;
}

void LabFlowLayout::setGeometry(const QRect& rect) {
    QLayout::setGeometry(rect);
    place(rect, true);
}

int LabFlowLayout::place(const QRect& rect, bool apply) const {
    int x = rect.x();
    int y = rect.y();
    int rowHeight = 0;
    int inRow = 0;
    for (QLayoutItem* item : items_) {
        const QSize size = item->sizeHint();
        const bool full =
            inRow == maxPerRow_ || (inRow > 0 && x + spacing_ + size.width() > rect.right() + 1);
        if (full) {
            y += rowHeight + spacing_;
            x = rect.x();
            rowHeight = 0;
            inRow = 0;
        }
        if (inRow > 0)
            x += spacing_;
        if (apply)
            item->setGeometry(QRect(QPoint(x, y), size));
        x += size.width();
        rowHeight = std::max(rowHeight, size.height());
        ++inRow;
    }
    return y + rowHeight - rect.y();
}
