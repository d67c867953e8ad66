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
        if (!item->isEmpty() && !isSeparator(item))
            size = size.expandedTo(item->minimumSize());
    const QMargins m = contentsMargins();
    return size + QSize(m.left() + m.right(), m.top() + m.bottom());
}

QSize WrappingRowLayout::sizeHint() const {
    // All on one line, the separator with them.
    int width = 0, height = 0, shown = 0;
    bool separated = false;
    for (const QLayoutItem* item : items_) {
        if (isSeparator(item)) {
            separated = true;
            continue;
        }
        if (item->isEmpty())
            continue;
        const QSize hint = item->sizeHint();
        if (separated && shown > 0)
            width += separator_->sizeHint().width() + horizontalSpacing_;
        separated = false;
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
    QLayoutItem* separator = nullptr; // the separator waiting for the item after it
    bool separatorShown = false;
    for (QLayoutItem* item : items_) {
        if (isSeparator(item)) {
            separator = item;
            continue;
        }
        if (item->isEmpty())
            continue;
        const QSize hint = item->sizeHint().boundedTo(QSize(std::max(area.width(), 1), QWIDGETSIZE_MAX));
        // Measured even while hidden: whether it shows follows from where the next item goes.
        const QSize separatorHint = separator ? separator_->sizeHint() : QSize();
        const int before = separator ? separatorHint.width() + horizontalSpacing_ : 0;
        const int needed = lines.isEmpty() || lines.last().isEmpty()
                               ? hint.width()
                               : lineWidth + horizontalSpacing_ + before + hint.width();
        if (lines.isEmpty() || (needed > area.width() && !lines.last().isEmpty())) {
            lines.append(QList<Placed>());
            lineWidth = hint.width();
        } else {
            if (separator && !lines.last().isEmpty()) {
                lines.last().append({separator, separatorHint});
                separatorShown = true;
            }
            lineWidth = needed;
        }
        separator = nullptr;
        lines.last().append({item, hint});
    }
    if (apply && separator_ && separator_->isHidden() == separatorShown)
        separator_->setVisible(separatorShown);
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
