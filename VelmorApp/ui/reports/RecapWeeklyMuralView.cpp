#include "ui/reports/RecapWeeklyMuralView.h"

#include "ui/design/AppAppearance.h"
#include "ui/design/Layer.h"
#include "ui/design/QuorrinBrand.h"
#include "ui/reports/DayBlockView.h"

#include <QResizeEvent>
#include <algorithm>
#include <cmath>

namespace {
constexpr int chrome = 2 * RecapWeeklyMuralView::outerPadding + 6 * RecapWeeklyMuralView::blockGap; // 68
constexpr double rows = DayBlockView::labelHeight + DayBlockView::labelGap + DayBlockView::countGap +
                        DayBlockView::countHeight; // 52
} // namespace

RecapWeeklyMuralView::RecapWeeklyMuralView(QWidget* parent) : QWidget(parent) {
    setAdaptiveColors(this, QuorrinBrand::gray50(), QuorrinBrand::gray200());
    Layer* layer = Layer::ensure(this);
    layer->setCornerRadius(12);
    layer->setBorderWidth(1);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

double RecapWeeklyMuralView::columnWidth(double width) {
    const double available = width > 0 ? width - chrome : 800 - chrome;
    return std::max(available / 7, 40.0);
}

void RecapWeeklyMuralView::setBlocks(const QList<Block>& blocks) {
    qDeleteAll(dayViews_);
    dayViews_.clear();
    for (const Block& block : blocks) {
        auto* view = new DayBlockView(block, this);
        view->show();
        dayViews_.append(view);
    }
    updateGeometry();
    placeColumns();
}

int RecapWeeklyMuralView::heightForWidth(int width) const {
    if (dayViews_.isEmpty())
        return 200;
    return int(std::ceil(columnWidth(width) + rows + 2 * outerPadding));
}

QSize RecapWeeklyMuralView::sizeHint() const {
    return {800, heightForWidth(width() > 0 && testAttribute(Qt::WA_Resized) ? width() : 0)};
}

void RecapWeeklyMuralView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    updateGeometry(); // the height follows the width
    placeColumns();
}

void RecapWeeklyMuralView::placeColumns() {
    if (width() <= 0 || dayViews_.isEmpty())
        return;
    const double k = columnWidth(width());
    double x = outerPadding;
    for (DayBlockView* view : dayViews_) {
        view->setGeometry(QRectF(x, outerPadding, k, k + rows).toRect());
        x += k + blockGap;
    }
}
