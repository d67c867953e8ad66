#include "ui/reports/MeasureDetailPanelView.h"

#include "recaps/RecapInsights.h"

#include <gtest/gtest.h>

namespace {

TEST(MeasureDisplayName, TheFourMeasuresHaveNamesAndAnyOtherTextComesBackUnchanged) {
    struct Case {
        const char* key;
        const char* name;
    } cases[] = {
        {"information_management", "Information management"},
        {"task_management", "Task management"},
        {"breadth_of_approach", "Breadth of approach"},
        {"quantitative", "Strategic quantitative reasoning"},
        {"quantitative_reasoning", "quantitative_reasoning"},
        {"Quantitative", "Quantitative"},
        {" quantitative", " quantitative"},
        {"", ""},
        {"déjà vu", "déjà vu"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        const QString key = QString::fromUtf8(c.key);
        EXPECT_EQ(MeasureDetailPanelView::displayName(key), QString::fromUtf8(c.name));
        EXPECT_EQ(MeasureDetailPanelView::displayName(key), RecapInsights::displayName(key)); // one table
    }
}

} // namespace
