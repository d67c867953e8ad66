#include "MeasureDetailPanelView.h"

#include "recaps/RecapInsights.h"

QString MeasureDetailPanelView::displayName(const QString& key) {
    return RecapInsights::displayName(key);
}
