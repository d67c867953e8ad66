#include "ui/mainwindow/LogPanelView.h"

#include "ui/design/AppAppearance.h"
#include "ui/design/BrandLabel.h"
#include "ui/design/QuorrinBrand.h"

#include <algorithm>

using namespace QuorrinBrand;

LogPanelView::LogPanelView(QWidget* parent) : LogPanelView(TodayLogView::Dependencies{}, parent) {}

LogPanelView::LogPanelView(TodayLogView::Dependencies logDependencies, QWidget* parent) : QWidget(parent) {
    logView_ = new TodayLogView(std::move(logDependencies), this);
    titleLabel_ = new BrandLabel(this);
    separator_ = new QWidget(this);
    setAdaptiveColors(separator_, gray200(), std::nullopt);
    setTitle(QString());
}

void LogPanelView::setTitle(const QString& title) {
    titleLabel_->setText(title, systemFont(scaled(15), 600), textOnLight());
    layOut();
}

void LogPanelView::backTapped() {
    if (onBack)
        onBack();
}

void LogPanelView::visit(const QString&, const QString&) {
    setTitle(QStringLiteral("Your history"));
    logView_->refresh();
}

QRect LogPanelView::columnRect() const {
    const int width = std::clamp(this->width() - 64, 0, maximumColumnWidth);
    const int top = 24;
    return QRect(32, top, width, std::max(0, height() - top - 16));
}

void LogPanelView::layOut() {
    const QRect column = columnRect();
    const int titleHeight = titleLabel_->sizeHint().height();
    titleLabel_->setGeometry(column.left(), column.top(), column.width(), titleHeight);
    int y = column.top() + titleHeight + 12;
    separator_->setGeometry(column.left(), y, column.width(), 1);
    y += 1 + 12;
    logView_->setGeometry(column.left(), y, column.width(), std::max(0, column.bottom() + 1 - y));
}

void LogPanelView::resizeEvent(QResizeEvent*) {
    layOut();
}
