#include "ArrangedStack.h"

#include <QEvent>
#include <QSpacerItem>
#include <QWidget>

ArrangedStack::ArrangedStack(QBoxLayout* layout, int spacing)
    : QObject(layout), layout_(layout), spacing_(spacing) {
    layout_->setSpacing(0);
}

void ArrangedStack::addArrangedView(QWidget* view, int stretch, Qt::Alignment alignment) {
    layout_->addWidget(view, stretch, alignment);
    auto* spacer = new QSpacerItem(0, 0, QSizePolicy::Fixed, QSizePolicy::Fixed);
    layout_->addSpacerItem(spacer);
    items_.push_back({view, spacer, std::nullopt});
    view->installEventFilter(this);
    respace();
}

void ArrangedStack::setCustomSpacing(int spacing, QWidget* after) {
    for (Item& item : items_)
        if (item.view == after)
            item.custom = spacing;
    respace();
}

int ArrangedStack::spacingAfter(const QWidget* view) const {
    for (const Item& item : items_)
        if (item.view == view) {
            const QSize size = item.spacer->sizeHint();
            return layout_->direction() == QBoxLayout::LeftToRight ||
                           layout_->direction() == QBoxLayout::RightToLeft
                       ? size.width()
                       : size.height();
        }
    return -1;
}

bool ArrangedStack::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::ShowToParent || event->type() == QEvent::HideToParent)
        respace();
    return QObject::eventFilter(watched, event);
}

void ArrangedStack::respace() {
    const bool horizontal =
        layout_->direction() == QBoxLayout::LeftToRight || layout_->direction() == QBoxLayout::RightToLeft;
    qsizetype lastShown = -1;
    for (qsizetype i = 0; i < qsizetype(items_.size()); ++i)
        if (items_[size_t(i)].view && !items_[size_t(i)].view->isHidden())
            lastShown = i;
    for (qsizetype i = 0; i < qsizetype(items_.size()); ++i) {
        const Item& item = items_[size_t(i)];
        const int gap =
            item.view && !item.view->isHidden() && i < lastShown ? item.custom.value_or(spacing_) : 0;
        item.spacer->changeSize(horizontal ? gap : 0, horizontal ? 0 : gap, QSizePolicy::Fixed,
                                QSizePolicy::Fixed);
    }
    layout_->invalidate();
}
