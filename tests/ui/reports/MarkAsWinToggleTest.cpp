#include "ui/design/BrandButton.h"
#include "ui/design/BrandLabel.h"
#include "ui/design/Layer.h"
#include "ui/design/QuorrinBrand.h"
#include "ui/reports/MarkAsWinToggle.h"

#include "store/StoreFixtures.h"
#include "support/Eventually.h"
#include "support/UiTestSupport.h"

#include <QTest>

namespace {

using namespace QuorrinBrand;
using StoreFixtures::RawDb;

// A toggle writing to an encrypted store in a temporary folder, whose clock the test sets.
class WinToggle : public UiTest {
protected:
    WinToggle() {
        store.setClockForTesting([this] { return now; });
        store.open();
    }
    QStringList dayWins() {
        RawDb raw(store.fileURL(), QString::fromLatin1(Database::testKey));
        return raw.rows("SELECT date, is_win, updated_at FROM day_wins ORDER BY date;")
            .value_or(QStringList{"<query failed>"});
    }
    std::unique_ptr<MarkAsWinToggle> toggle() {
        auto t = std::make_unique<MarkAsWinToggle>(
            [this](const QString& day, bool isWin) { store.markDayAsWin(day, isWin); });
        t->show();
        settleUi();
        return t;
    }
    static bool unstyled(const BrandButton* button) {
        return !button->brandedTitle() && !button->isChecked() && button->shortcut().isEmpty() &&
               (!Layer::of(button) || !Layer::of(button)->backgroundColor());
    }

    TempRoot root;
    Database store{root.path() + QStringLiteral("/store.db")};
    QDateTime now = QDateTime::fromString(QStringLiteral("2026-05-03T18:00:00.000Z"), Qt::ISODateWithMs);
};

TEST_F(WinToggle, StartsUnansweredWithTheQuestionAndTwoPlainPills) {
    auto t = toggle();
    EXPECT_EQ(t->size(), QSize(320, 44));
    EXPECT_EQ(t->questionLabel()->text(), QStringLiteral("Was today a good thinking day?"));
    EXPECT_EQ(t->yesButton()->text(), QStringLiteral("Yes"));
    EXPECT_EQ(t->noButton()->text(), QStringLiteral("No"));
    EXPECT_EQ(t->yesButton()->size(), QSize(56, 28));
    EXPECT_EQ(t->noButton()->geometry().right(), 319);
    EXPECT_EQ(t->noButton()->x() - t->yesButton()->geometry().right() - 1, 8);
    EXPECT_EQ(t->questionLabel()->x(), 0);
    EXPECT_TRUE(unstyled(t->yesButton()));
    EXPECT_TRUE(unstyled(t->noButton()));
    EXPECT_FALSE(t->answer());
    EXPECT_TRUE(t->day().isEmpty());
}

TEST_F(WinToggle, WithoutADayAClickWritesRestylesAndLogsNothing) {
    auto t = toggle();
    const qsizetype logAt = StoreFixtures::logSize();
    QTest::mouseClick(t->yesButton(), Qt::LeftButton);
    QTest::mouseClick(t->noButton(), Qt::LeftButton);
    EXPECT_EQ(dayWins(), QStringList());
    EXPECT_TRUE(unstyled(t->yesButton()));
    EXPECT_TRUE(unstyled(t->noButton()));
    EXPECT_FALSE(t->answer());
    EXPECT_FALSE(StoreFixtures::logSince(logAt).contains(QStringLiteral("day marked")));
}

TEST_F(WinToggle, YesThenNoLeavesOneNotAWinAnswerAndNoSelectedWithReturn) {
    auto t = toggle();
    t->setDay(QStringLiteral("2026-05-03"));
    const qsizetype logAt = StoreFixtures::logSize();
    QTest::mouseClick(t->yesButton(), Qt::LeftButton);
    EXPECT_EQ(dayWins(), QStringList{"2026-05-03|1|2026-05-03T18:00:00.000Z"});
    EXPECT_TRUE(t->yesButton()->isChecked());
    EXPECT_EQ(t->yesButton()->shortcut(), QKeySequence(Qt::Key_Return));

    now = now.addSecs(300);
    QTest::mouseClick(t->noButton(), Qt::LeftButton);
    EXPECT_EQ(dayWins(), QStringList{"2026-05-03|0|2026-05-03T18:05:00.000Z"});
    EXPECT_EQ(t->answer(), std::optional(false));
    EXPECT_TRUE(t->noButton()->isChecked());
    EXPECT_FALSE(t->yesButton()->isChecked());
    EXPECT_EQ(t->noButton()->shortcut(), QKeySequence(Qt::Key_Return));
    EXPECT_TRUE(t->yesButton()->shortcut().isEmpty());

    // Selected: primary with a white semibold title and no border; the other surface with a gray300 hairline.
    const Layer* chosen = Layer::of(t->noButton());
    const Layer* other = Layer::of(t->yesButton());
    ASSERT_TRUE(chosen && other);
    EXPECT_EQ(chosen->backgroundColor(), lightOf(primary()));
    EXPECT_EQ(chosen->borderWidth(), 0);
    EXPECT_EQ(chosen->cornerRadius(), 14);
    EXPECT_EQ(t->noButton()->brandedTitle()->color, textOnDark());
    EXPECT_EQ(t->noButton()->brandedTitle()->font.weight(), QFont::DemiBold);
    EXPECT_EQ(other->backgroundColor(), lightOf(surface()));
    EXPECT_EQ(other->borderColor(), lightOf(gray300()));
    EXPECT_EQ(other->borderWidth(), 1);
    EXPECT_EQ(t->yesButton()->brandedTitle()->color, textOnLight());
    const QImage picture = grabImage(t.get());
    EXPECT_COLOR_NEAR(pixel(picture, t->noButton()->x() + 8, t->noButton()->y() + 14), lightOf(primary()));

    const QString log = StoreFixtures::logSince(logAt);
    EXPECT_TRUE(log.contains(QStringLiteral("day marked as win: 2026-05-03")));
    EXPECT_TRUE(log.contains(QStringLiteral("day marked as not a win: 2026-05-03")));

    // Return answers with the chosen pill again; a second day gets a row of its own.
    t->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(t.get()));
    now = now.addSecs(60);
    QTest::keyClick(t.get(), Qt::Key_Return);
    EXPECT_TRUE(
        eventually([&] { return dayWins() == QStringList{"2026-05-03|0|2026-05-03T18:06:00.000Z"}; }, 2000))
        << dayWins().join(',').toStdString();
    t->setDay(QStringLiteral("2026-05-04"));
    QTest::mouseClick(t->yesButton(), Qt::LeftButton);
    EXPECT_EQ(dayWins(), (QStringList{"2026-05-03|0|2026-05-03T18:06:00.000Z",
                                      "2026-05-04|1|2026-05-03T18:06:00.000Z"}));
    switchTo(true);
    EXPECT_EQ(Layer::of(t->noButton())->backgroundColor(), darkOf(surface()));
    EXPECT_EQ(Layer::of(t->noButton())->borderColor(), darkOf(gray300()));
}

TEST_F(WinToggle, ADayThatIsNotAStrictGregorianKeyLeavesTheToggleWithoutOne) {
    auto t = toggle();
    const char16_t* const keys[] = {
        u"2026-5-3", u"2026-02-30",  u"2026-05-03x", u"\u0662\u0660\u0662\u0666-\u0660\u0665-\u0660\u0663",
        u"",         u" 2026-05-03", u"2026-05-03 ", u"2026/05/03",
        u"20260503", u"2026-13-01",  u"0000-01-01"};
    for (const char16_t* key : keys) {
        SCOPED_TRACE(QString::fromUtf16(key).toStdString());
        t->setDay(QStringLiteral("2026-05-01"));
        t->setDay(QString::fromUtf16(key));
        EXPECT_TRUE(t->day().isEmpty());
        QTest::mouseClick(t->yesButton(), Qt::LeftButton);
    }
    EXPECT_EQ(dayWins(), QStringList());
    EXPECT_TRUE(unstyled(t->yesButton()));
    t->setDay(QStringLiteral("2024-02-29"));
    EXPECT_EQ(t->day(), QStringLiteral("2024-02-29"));
}

TEST_F(WinToggle, AClosedStoreDropsTheAnswerWhileTheToggleShowsIt) {
    auto t = toggle();
    t->setDay(QStringLiteral("2026-05-03"));
    store.close();
    QTest::mouseClick(t->yesButton(), Qt::LeftButton);
    EXPECT_TRUE(t->yesButton()->isChecked());
    EXPECT_EQ(t->answer(), std::optional(true));
    EXPECT_EQ(dayWins(), QStringList());
}

} // namespace
