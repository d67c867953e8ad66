#include "TileDetailPopup.h"

#include <QLayout>

TileDetailPopup::TileDetailPopup(QObject* parent)
    : QObject(parent), content_(new TileDetailContentView), popover_(new Popover(content_)) {}

// The popover is a window of its own (no parent widget): it goes with this object.
TileDetailPopup::~TileDetailPopup() {
    delete popover_;
}

void TileDetailPopup::showRelativeTo(const QRectF& rectInView, QWidget* view, Popover::Edge edge) {
    if (!view)
        return;
    content_->updateGeometry();
    if (QLayout* layout = popover_->layout())
        layout->invalidate();
    popover_->showRelativeTo(rectInView, view, edge);
}

void TileDetailPopup::show(const TileDetailPopover::Detail& detail, const QRectF& rectInView, QWidget* view,
                           Popover::Edge edge) {
    content_->apply(detail);
    showRelativeTo(rectInView, view, edge);
}

void TileDetailPopup::close() {
    popover_->close();
}

bool TileDetailPopup::isShown() const {
    return popover_->isVisible();
}
