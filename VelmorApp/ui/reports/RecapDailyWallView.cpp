#include "ui/reports/RecapDailyWallView.h"

#include "ui/design/Layer.h"
#include "ui/mainwindow/TileCanvasView.h"

#include <QResizeEvent>
#include <QVBoxLayout>

RecapDailyWallView::RecapDailyWallView(QWidget* parent) : QWidget(parent), canvas_(new TileCanvasView(this)) {
    Layer::ensure(this);
    canvas_->setMaxTileSize(maxTileSize);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(canvas_);
    setMinimumHeight(minimumWallHeight);
}

void RecapDailyWallView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    canvas_->updateIntrinsicHeight(width(), maxCanvasHeight);
}
