#include "WrappingRowLayout.h"

#include <QWidget>

#include <algorithm>

WrappingRowLayout::WrappingRowLayout(QWidget* parent, int horizontalSpacing, int verticalSpacing)
    : QLayout(parent), horizontalSpacing_(horizontalSpacing), verticalSpacing_(verticalSpacing) {
    setContentsMargins(0, 0, 0, 0);
}

WrappingRowLayout::~WrappingRowLayout() {
    while (QLayoutItem* item = takeAt(0))
        delete item;
}

void WrappingRowLayout::addItem(QLayoutItem* item) {
    items_.append(item);
}

int WrappingRowLayout::count() const {
    return int(items_.size());
}

QLayoutItem* WrappingRowLayout::itemAt(int index) const {
    return index >= 0 && index < items_.size() ? items_[index] : nullptr;
}

QLayoutItem* WrappingRowLayout::takeAt(int index) {
    return index >= 0 && index < items_.size() ? items_.takeAt(index) : nullptr;
}

Qt::Orientations WrappingRowLayout::expandingDirections() const {
    return {};
}

int WrappingRowLayout::heightForWidth(int width) const {
    return arrange(QRect(0, 0, width, 0), false).first;
}

int WrappingRowLayout::lineCountForWidth(int width) const {
    return arrange(QRect(0, 0, width, 0), false).second;
}

QSize WrappingRowLayout::minimumSize() const {
    QSize size;
    for (const QLayoutItem* item : items_)
        if (!item->isEmpty())
            size = size.expandedTo(item->minimumSize());
    const QMargins m = contentsMargins();
    return size + QSize(m.left() + m.right(), m.top() + m.bottom());
}

QSize WrappingRowLayout::sizeHint() const {
    int width = 0, height = 0, shown = 0;
    for (const QLayoutItem* item : items_) {
        if (item->isEmpty())
            continue;
        const QSize hint = item->sizeHint();
        width += hint.width() + (shown++ > 0 ? horizontalSpacing_ : 0);
        height = std::max(height, hint.height());
    }
    const QMargins m = contentsMargins();
    return {width + m.left() + m.right(), height + m.top() + m.bottom()};
}

void WrappingRowLayout::setGeometry(const QRect& rect) {
    QLayout::setGeometry(rect);
    arrange(rect, true);
}

std::pair<int, int> WrappingRowLayout::arrange(const QRect& rect, bool apply) const {
    const QRect area = rect.marginsRemoved(contentsMargins());
    struct Placed {
        QLayoutItem* item;
        QSize size;
    };
    QList<QList<Placed>> lines;
    int lineWidth = 0;
    for (QLayoutItem* item : items_) {
        if (item->isEmpty())
            continue;
        const QSize hint = item->sizeHint().boundedTo(QSize(std::max(area.width(), 1), QWIDGETSIZE_MAX));
        const int needed = lines.isEmpty() || lines.last().isEmpty()
                               ? hint.width()
                               : lineWidth + horizontalSpacing_ + hint.width();
        if (lines.isEmpty() || (needed > area.width() && !lines.last().isEmpty())) {
            lines.append(QList<Placed>());
            lineWidth = hint.width();
        } else {
            lineWidth = needed;
        }
        lines.last().append({item, hint});
    }
    int y = area.top();
    for (qsizetype i = 0; i < lines.size(); ++i) {
        int lineHeight = 0;
        for (const Placed& placed : lines[i])
            lineHeight = std::max(lineHeight, placed.size.height());
        if (apply) {
            int x = area.left();
            for (const Placed& placed : lines[i]) {
                placed.item->setGeometry(
                    QRect(QPoint(x, y + (lineHeight - placed.size.height()) / 2), placed.size));
                x += placed.size.width() + horizontalSpacing_;
            }
        }
        y += lineHeight + (i + 1 < lines.size() ? verticalSpacing_ : 0);
    }
    const QMargins m = contentsMargins();
    return {y - area.top() + m.top() + m.bottom(), int(lines.size())};
}
