#include "support/AdwaitaIconTheme.h"
#include "support/UiTestSupport.h"

#include "ui/design/BrandLabel.h"
#include "ui/design/Layer.h"
#include "ui/design/QuorrinBrand.h"
#include "ui/mainwindow/ClickableChip.h"
#include "ui/mainwindow/SidebarDividerCell.h"
#include "ui/mainwindow/SidebarItemCell.h"
#include "ui/mainwindow/SidebarViewController.h"

#include <QTest>
#include <gtest/gtest.h>

namespace {

using Section = MainWindowSection;

class Sidebar : public UiTest {
protected:
    Sidebar() {
        sidebar.resize(200, 640);
        sidebar.onSelect = [this](Section section) { reported << MainWindowSections::name(section); };
    }
    AdwaitaIconTheme pin;
    SidebarViewController sidebar;
    QStringList reported;
};

TEST_F(Sidebar, TenRowsInOrderWithTodaySelectedUnreported) {
    const char* expected[] = {"dailyRecap", "weekly",   "thinkingLab", "measures", nullptr,
                              "log",        "rewrites", nullptr,       "settings", "feedback"};
    for (int i = 0; i < 10; ++i) {
        SCOPED_TRACE(i);
        if (!expected[i]) {
            EXPECT_EQ(sidebar.cell(i), nullptr);
            EXPECT_NE(qobject_cast<SidebarDividerCell*>(sidebar.rowWidget(i)), nullptr);
            EXPECT_EQ(sidebar.rowWidget(i)->height(), 17);
            continue;
        }
        ASSERT_NE(sidebar.cell(i), nullptr);
        EXPECT_EQ(MainWindowSections::name(sidebar.cell(i)->section()), QLatin1String(expected[i]));
        EXPECT_EQ(sidebar.cell(i)->height(), 32);
        EXPECT_EQ(sidebar.cell(i)->label()->text(), MainWindowSections::title(sidebar.cell(i)->section()));
        EXPECT_TRUE(sidebar.cell(i)->icon().available()) << sidebar.cell(i)->icon().name().toStdString();
    }
    EXPECT_EQ(sidebar.selectedRow(), 0);
    EXPECT_TRUE(sidebar.cell(0)->isSelectedState());
    EXPECT_TRUE(reported.isEmpty());
    sidebar.show();
    settle();
    // Rows 2 apart; the first 12 below the header.
    EXPECT_EQ(sidebar.rowWidget(1)->y() - sidebar.rowWidget(0)->geometry().bottom() - 1, 2);
    EXPECT_EQ(sidebar.width(), 200);
}

TEST_F(Sidebar, SelectIsSilentAClickReportsOnceAndDividersNeverSelect) {
    sidebar.show();
    sidebar.select(Section::log);
    EXPECT_EQ(sidebar.selectedRow(), 5);
    EXPECT_TRUE(reported.isEmpty());
    QTest::mouseClick(sidebar.cell(6), Qt::LeftButton);
    EXPECT_EQ(reported, QStringList{"rewrites"});
    QTest::mouseClick(sidebar.cell(6), Qt::LeftButton);
    EXPECT_EQ(reported.size(), 1) << "the selected row again reports nothing";
    QTest::mouseClick(sidebar.rowWidget(7), Qt::LeftButton);
    EXPECT_EQ(sidebar.selectedRow(), 6);
    EXPECT_FALSE(sidebar.cell(5)->isSelectedState());
    EXPECT_TRUE(sidebar.cell(6)->isSelectedState());
}

TEST_F(Sidebar, ArrowsMoveAndReportSkippingDividersAndStopAtTheEnds) {
    sidebar.show();
    sidebar.select(Section::measures); // row 3, above the first divider
    QTest::keyClick(&sidebar, Qt::Key_Down);
    EXPECT_EQ(sidebar.selectedRow(), 5);
    QTest::keyClick(&sidebar, Qt::Key_Down);
    QTest::keyClick(&sidebar, Qt::Key_Down);
    EXPECT_EQ(sidebar.selectedRow(), 8);
    QTest::keyClick(&sidebar, Qt::Key_Down);
    QTest::keyClick(&sidebar, Qt::Key_Down);
    EXPECT_EQ(sidebar.selectedRow(), 9);
    QTest::keyClick(&sidebar, Qt::Key_Up);
    QTest::keyClick(&sidebar, Qt::Key_Up);
    EXPECT_EQ(sidebar.selectedRow(), 6);
    EXPECT_EQ(reported, (QStringList{"log", "rewrites", "settings", "feedback", "settings", "rewrites"}));
    sidebar.select(Section::dailyRecap);
    QTest::keyClick(&sidebar, Qt::Key_Up);
    EXPECT_EQ(sidebar.selectedRow(), 0);
    EXPECT_EQ(reported.size(), 6);
}

TEST_F(Sidebar, TheChipNamesTheUserReadWhenTheSidebarIsFirstShown) {
    const auto person = [](std::optional<QString> first, std::optional<QString> display) {
        AuthUser user;
        user.id = QStringLiteral("u1");
        user.firstName = std::move(first);
        user.displayName = std::move(display);
        return std::optional<AuthUser>(user);
    };
    const struct {
        std::optional<AuthUser> user;
        const char* name;
        const char* initial;
    } table[] = {
        {person(QStringLiteral("Ada"), QStringLiteral("Augusta Lovelace")), "Ada", "A"},
        {person(QString(), QStringLiteral("  Grace  Hopper")), "Grace", "G"},
        {person(std::nullopt, QStringLiteral("   ")), "You", "Y"},
        {person(std::nullopt, std::nullopt), "You", "Y"},
        {std::nullopt, "You", "Y"},
        {person(QStringLiteral("\u00E9lodie"), std::nullopt), "\u00E9lodie", "\u00C9"},
        {person(QStringLiteral("e\u0301mile"), std::nullopt), "e\u0301mile", "E\u0301"},
    };
    for (const auto& row : table) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(SidebarViewController::displayName(row.user), QString::fromUtf8(row.name));
        EXPECT_EQ(SidebarViewController::initial(QString::fromUtf8(row.name)),
                  QString::fromUtf8(row.initial));
    }

    std::optional<AuthUser> current = person(QStringLiteral("ada"), std::nullopt);
    int reads = 0;
    sidebar.setUserReader([&] {
        ++reads;
        return current;
    });
    EXPECT_EQ(sidebar.chipName(), QStringLiteral("You"));
    sidebar.show();
    EXPECT_EQ(sidebar.chipName(), QStringLiteral("ada"));
    EXPECT_EQ(sidebar.chipInitial(), QStringLiteral("A"));
    current = person(QStringLiteral("Bea"), std::nullopt);
    sidebar.hide();
    sidebar.show();
    EXPECT_EQ(sidebar.chipName(), QStringLiteral("ada"));
    EXPECT_EQ(reads, 1);
}

TEST_F(Sidebar, TheChipOpensSettingsOnceAndShowsItsHover) {
    sidebar.show();
    settle();
    ClickableChip* chip = sidebar.accountChip();
    EXPECT_EQ(chip->width(), 200);
    EXPECT_EQ(chip->geometry().bottom(), sidebar.height() - 1);
    // On its name label, as anywhere on it.
    QTest::mouseClick(chip, Qt::LeftButton, {}, QPoint(60, chip->height() / 2));
    EXPECT_EQ(reported, QStringList{"settings"});
    EXPECT_EQ(sidebar.selectedRow(), 8);

    QEnterEvent enter(QPointF(10, 10), QPointF(10, 10), QPointF(10, 10));
    QApplication::sendEvent(chip, &enter);
    EXPECT_EQ(Layer::of(chip)->backgroundColor(), lightOf(QuorrinBrand::gray100()));
    EXPECT_EQ(chip->cursor().shape(), Qt::PointingHandCursor);
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(chip, &leave);
    EXPECT_EQ(Layer::of(chip)->backgroundColor().value_or(Qt::red).alpha(), 0);
    EXPECT_EQ(chip->cursor().shape(), Qt::ArrowCursor);
}

TEST_F(Sidebar, FontsFollowTheTextSizeAndTintsFollowTheSelection) {
    const struct {
        Config::TextScaleOverride scale;
        double item;
        double header;
    } table[] = {{Config::TextScaleOverride::default_, 13, 15},
                 {Config::TextScaleOverride::larger, 14.95, 17.25},
                 {Config::TextScaleOverride::largest, 16.9, 19.5}};
    for (const auto& row : table) {
        SCOPED_TRACE(row.item);
        Config::shared().setTextScaleOverride(row.scale);
        SidebarViewController fresh;
        const QFont selected = fresh.cell(0)->label()->runs().front().font;
        const QFont plain = fresh.cell(1)->label()->runs().front().font;
        EXPECT_DOUBLE_EQ(selected.pointSizeF(), QuorrinBrand::systemFont(row.item, 600).pointSizeF());
        EXPECT_EQ(selected.weight(), QuorrinBrand::systemFont(row.item, 600).weight());
        EXPECT_DOUBLE_EQ(plain.pointSizeF(), QuorrinBrand::systemFont(row.item).pointSizeF());
        EXPECT_EQ(plain.weight(), QuorrinBrand::systemFont(row.item).weight());
        EXPECT_DOUBLE_EQ(fresh.headerLabel()->runs().front().font.pointSizeF(),
                         QuorrinBrand::systemFont(row.header, 600).pointSizeF());
    }
    Config::shared().setTextScaleOverride(Config::TextScaleOverride::default_);

    // Title colours: slate navy selected, at 85 % otherwise.
    const QColor navy = lightOf(QuorrinBrand::slateNavy());
    EXPECT_EQ(sidebar.cell(0)->label()->runs().front().color.light, navy);
    EXPECT_NEAR(sidebar.cell(1)->label()->runs().front().color.light.alphaF(), 0.85, 0.01);
    // Symbols: primary selected, slate navy at 70 % otherwise (the gear: a solid shape).
    sidebar.select(MainWindowSection::settings);
    sidebar.show();
    settle();
    const auto ink = [](QWidget* cell, int minimumAlpha) {
        const QImage image = grabImage(cell).copy(20, 8, 16, 16);
        double r = 0, g = 0, b = 0, a = 0;
        int n = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (const QColor c = image.pixelColor(x, y); c.alpha() >= minimumAlpha) {
                    r += c.red(), g += c.green(), b += c.blue(), a += c.alpha();
                    ++n;
                }
        return n ? QColor(int(r / n), int(g / n), int(b / n), int(a / n)) : QColor();
    };
    EXPECT_COLOR_NEAR(ink(sidebar.cell(8), 250), lightOf(QuorrinBrand::primary()));
    QColor dimmed = navy;
    dimmed.setAlphaF(0.7f);
    const QColor other = ink(sidebar.cell(9), 150);
    EXPECT_TRUE(near(other, dimmed, 6)) << other.name(QColor::HexArgb).toStdString();
}

TEST_F(Sidebar, ThePillIsFaintInLightStrongerInDarkAndTheAccentBarIsOpaque) {
    sidebar.show();
    settle();
    for (const bool dark : {false, true}) {
        SCOPED_TRACE(dark);
        switchTo(dark);
        SidebarItemCell* cell = sidebar.cell(0);
        EXPECT_DOUBLE_EQ(cell->pillAlpha(), dark ? 0.24 : 0.1);
        const QImage image = grabImage(cell);
        const QColor primary = QuorrinBrand::primary().resolve({dark, false});
        // Inside the pill, away from the symbol and the title.
        const QColor pill = image.pixelColor(cell->width() - 14, cell->height() / 2);
        EXPECT_NEAR(pill.alphaF(), dark ? 0.24 : 0.1, 0.01);
        EXPECT_TRUE(near(QColor(pill.red(), pill.green(), pill.blue()), primary, 4));
        // Outside it: nothing.
        EXPECT_EQ(image.pixelColor(cell->width() - 4, cell->height() / 2).alpha(), 0);
        // The bar: 3 wide at x = 2, 0.6 of the row high.
        const QColor bar = image.pixelColor(3, cell->height() / 2);
        EXPECT_COLOR_NEAR(bar, primary);
        EXPECT_EQ(image.pixelColor(3, 3).alpha(), 0);
    }
}

} // namespace
