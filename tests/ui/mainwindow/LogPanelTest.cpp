#include "LogTestSupport.h"

#include "ui/design/BrandLabel.h"
#include "ui/design/QuorrinBrand.h"
#include "ui/mainwindow/LogPanelView.h"

#include <QAbstractButton>
#include <gtest/gtest.h>

namespace {

using namespace mainwindow_test;

class LogPanel : public LogTest {};

TEST_F(LogPanel, TheColumnKeepsItsMarginsUpTo980AndTheLogFillsIt) {
    LogPanelView panel(dependencies());
    panel.show();
    const struct {
        int width;
        int column;
    } table[] = {{1000, 936}, {1200, 980}, {1044, 980}, {700, 636}, {40, 0}};
    for (const auto& row : table) {
        SCOPED_TRACE(row.width);
        panel.resize(row.width, 600);
        const QRect column = panel.columnRect();
        EXPECT_EQ(column.width(), row.column);
        EXPECT_EQ(column.left(), 32);
        EXPECT_EQ(column.top(), 24);
        EXPECT_EQ(panel.titleLabel()->geometry().topLeft(), QPoint(32, 24));
        EXPECT_EQ(panel.logView()->width(), row.column);
        EXPECT_EQ(panel.logView()->geometry().bottom(), 600 - 16 - 1);
    }
}

TEST_F(LogPanel, EachVisitTitlesItAndReloadsTheLogAndNoBackControlShows) {
    LogPanelView panel(dependencies());
    panel.resize(900, 600);
    panel.show();
    bool backed = false;
    panel.backTapped();
    panel.onBack = [&] { backed = true; };
    panel.backTapped();
    EXPECT_TRUE(backed);

    for (int visit = 1; visit <= 2; ++visit) {
        prompt(local(2026, 3, 4, 9, visit));
        panel.visit(QStringLiteral("2026-03-04"), QStringLiteral("2026-03-01"));
        EXPECT_EQ(panel.titleLabel()->text(), QStringLiteral("Your history"));
        ASSERT_TRUE(eventually([&] { return !panel.logView()->loading(); }));
        EXPECT_EQ(panel.logView()->entries().size(), size_t(visit));
    }
    EXPECT_DOUBLE_EQ(panel.titleLabel()->runs().front().font.pointSizeF(),
                     QuorrinBrand::systemFont(15, 600).pointSizeF());
    // The only buttons are the log's pause and export.
    EXPECT_EQ(panel.findChildren<QAbstractButton*>().size(), 2);
}

} // namespace
