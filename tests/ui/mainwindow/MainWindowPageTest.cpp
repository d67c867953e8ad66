#include "ui/mainwindow/MainWindowPage.h"

#include <QStringList>
#include <gtest/gtest.h>

#include <memory>

namespace {

TEST(FunctionPage, ServesItsViewForwardsEachVisitAndStartsWithoutCallbacks) {
    QWidget view;
    QStringList visits;
    std::unique_ptr<MainWindowPage> page = std::make_unique<FunctionPage>(
        &view, [&](const QString& today, const QString& week) { visits << today + QLatin1Char('/') + week; });
    EXPECT_EQ(page->view(), &view);
    EXPECT_EQ(page->view(), &view);
    page->visit(QStringLiteral("2026-05-28"), QStringLiteral("2026-05-24"));
    page->visit(QStringLiteral("2026-05-29"), QStringLiteral("2026-05-24"));
    EXPECT_EQ(visits, (QStringList{"2026-05-28/2026-05-24", "2026-05-29/2026-05-24"}));
    EXPECT_FALSE(page->onBack);
    EXPECT_FALSE(page->onAccessibilityTapped);
    EXPECT_FALSE(page->onShare);
    EXPECT_FALSE(page->onCarry);

    // What the callbacks carry, as the window wires them.
    QString shared;
    QStringList carried;
    page->onShare = [&](const QString& isoDate) { shared = isoDate; };
    page->onCarry = [&](const QStringList& isoDates) { carried = isoDates; };
    page->onShare(QStringLiteral("2026-05-28"));
    page->onCarry({QStringLiteral("2026-05-18"), QStringLiteral("2026-05-24")});
    EXPECT_EQ(shared, QStringLiteral("2026-05-28"));
    EXPECT_EQ(carried.size(), 2);

    // Without a visit function a visit does nothing; a view released elsewhere is no longer served.
    auto released = std::make_unique<QWidget>();
    FunctionPage still(released.get());
    still.visit(QStringLiteral("2026-05-28"), QStringLiteral("2026-05-24"));
    released.reset();
    EXPECT_EQ(still.view(), nullptr);
}

} // namespace
