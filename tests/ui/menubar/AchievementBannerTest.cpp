// The milestone banner: the oldest pending milestone, share and dismiss, an unreadable queue, its
// text sizes, the one-line verdict and the "×" that goes opaque when transparency is reduced.
#include "ui/design/BrandButton.h"
#include "ui/design/BrandLabel.h"
#include "ui/design/QuorrinBrand.h"
#include "ui/menubar/AchievementBanner.h"

#include "Platform/foundation/UserDefaults.h"
#include "core/Logger.h"
#include "recaps/MilestonePillCopy.h"
#include "recaps/MilestoneStore.h"
#include "support/UiTestSupport.h"

#include <QAccessible>
#include <QFile>
#include <QTest>

namespace {

QString logText() {
    QFile file(Logger::fileURL());
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

class Banner : public UiTest {
protected:
    Banner() {
        appearance->setReduceTransparency(false);
        banner = std::make_unique<AchievementBanner>(store, appearance);
        banner->setFixedWidth(320);
        banner->onShareRequested = [this](const PendingMilestone& m, QWidget* anchor) {
            shares.append({m, anchor});
        };
        banner->show();
        settle();
    }

    UserDefaults defaults;
    MilestoneStore store{defaults};
    std::shared_ptr<FakeAppearance> appearance = std::make_shared<FakeAppearance>();
    std::unique_ptr<AchievementBanner> banner;
    QList<std::pair<PendingMilestone, QWidget*>> shares;
    const PendingMilestone older = PendingMilestone::make(MilestoneKind::totalPrompts(1000), "2026-04-01");
    const PendingMilestone newer = PendingMilestone::make(MilestoneKind::personalBest(42, 30), "2026-04-02");
};

TEST_F(Banner, WithNothingReadablePendingItIsHiddenAndItsButtonsDoNothing) {
    for (const QVariant& stored : {QVariant(), QVariant(QStringLiteral("{not json")), QVariant(17)}) {
        SCOPED_TRACE(stored.toString().toStdString());
        if (stored.isValid())
            defaults.set(QString::fromLatin1(MilestoneStore::pendingKey), stored);
        else
            defaults.remove(QString::fromLatin1(MilestoneStore::pendingKey));
        banner->show();
        banner->refreshFromStore();
        EXPECT_TRUE(banner->isHidden());
        EXPECT_EQ(banner->currentMilestone(), std::nullopt);
        banner->shareTapped();
        banner->closeTapped();
        EXPECT_TRUE(shares.isEmpty());
    }
}

TEST_F(Banner, ItShowsTheOldestAndDismissingMovesToTheNextThenHides) {
    store.setPending({older, newer});
    banner->refreshFromStore();
    EXPECT_FALSE(banner->isHidden());
    EXPECT_EQ(banner->currentMilestone(), older);
    EXPECT_EQ(banner->kickerLabel()->text(), QStringLiteral("MILESTONE"));
    EXPECT_EQ(banner->verdictLabel()->text(), MilestonePillCopy::copy(older.kind).verdict);

    QTest::mouseClick(banner->closeButton(), Qt::LeftButton);
    EXPECT_EQ(banner->currentMilestone(), newer);
    EXPECT_EQ(banner->kickerLabel()->text(), QStringLiteral("PERSONAL BEST"));
    EXPECT_EQ(banner->verdictLabel()->text(), QStringLiteral("42 PROMPTS"));
    EXPECT_TRUE(logText().contains(QStringLiteral("AchievementBanner: dismissed ") + older.id));
    QTest::mouseClick(banner->closeButton(), Qt::LeftButton);
    EXPECT_TRUE(banner->isHidden());
    EXPECT_TRUE(store.pending().isEmpty());
    EXPECT_TRUE(store.dismissedIds().contains(older.id));
    EXPECT_TRUE(store.dismissedIds().contains(newer.id));
}

TEST_F(Banner, ShareHandsOverTheMilestoneAndItsButtonAndChangesNothing) {
    store.setPending({older, newer});
    banner->refreshFromStore();
    QTest::mouseClick(banner->shareButton(), Qt::LeftButton);
    ASSERT_EQ(shares.size(), 1);
    EXPECT_EQ(shares[0].first, older);
    EXPECT_EQ(shares[0].second, banner->shareButton());
    EXPECT_EQ(banner->currentMilestone(), older);
    EXPECT_EQ(store.pending().size(), 2);
    // The popover marks it handled and refreshes: the next one shows.
    store.markHandled(older.id);
    banner->refreshFromStore();
    EXPECT_EQ(banner->currentMilestone(), newer);
    banner->onShareRequested = nullptr;
    banner->shareTapped(); // unset: nothing
}

TEST_F(Banner, TextSizesFollowTheTextSizeSetting) {
    struct Case {
        Config::TextScaleOverride scale;
        double kicker, verdict;
    } cases[] = {
        {Config::TextScaleOverride::default_, 11, 13},
        {Config::TextScaleOverride::larger, 12.65, 14.95},
        {Config::TextScaleOverride::largest, 14.3, 16.9},
    };
    store.setPending({older});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kicker);
        Config::shared().setTextScaleOverride(c.scale);
        banner->refreshFromStore();
        EXPECT_NEAR(banner->kickerLabel()->runs().front().font.pointSizeF(),
                    QuorrinBrand::systemFont(c.kicker).pointSizeF(), 0.01);
        EXPECT_NEAR(banner->verdictLabel()->runs().front().font.pointSizeF(),
                    QuorrinBrand::systemFont(c.verdict).pointSizeF(), 0.01);
        EXPECT_EQ(banner->kickerLabel()->runs().front().font.weight(), QFont::Medium);
        EXPECT_EQ(banner->verdictLabel()->runs().front().font.weight(), QFont::DemiBold);
    }
}

TEST_F(Banner, ALongVerdictStaysOnOneLineEndingInAnEllipsisAndTheButtonsKeepTheirPlace) {
    const PendingMilestone hit =
        PendingMilestone::make(MilestoneKind::firstPatternHit(QStringLiteral(
                                   "ORDER FROM CHAOS AND THEN SOME MORE ORDER FROM EVEN MORE CHAOS")),
                               "2026-04-03");
    store.setPending({hit});
    Config::shared().setTextScaleOverride(Config::TextScaleOverride::largest);
    banner->refreshFromStore();
    banner->adjustSize();
    settle();
    EXPECT_EQ(banner->width(), 320);
    EXPECT_EQ(banner->verdictLabel()->displayedLineCount(), 1);
    EXPECT_TRUE(banner->verdictLabel()->isTruncated());
    EXPECT_TRUE(banner->verdictLabel()->displayedText().endsWith(QChar(0x2026)));
    EXPECT_LE(banner->closeButton()->geometry().right(), 320 - 8);
    EXPECT_GE(banner->shareButton()->x(),
              banner->verdictLabel()->mapTo(banner.get(), QPoint()).x() + banner->verdictLabel()->width());
}

TEST_F(Banner, TheCrossIsHalfWhiteOrOpaqueWhenTransparencyIsReducedAtBuild) {
    for (bool reduce : {false, true}) {
        SCOPED_TRACE(reduce);
        appearance->setReduceTransparency(reduce);
        AchievementBanner built(store, appearance);
        BrandButton* cross = built.closeButton();
        EXPECT_EQ(cross->text().isEmpty() ? cross->brandedTitle()->text : cross->text(),
                  QStringLiteral("\u00D7"));
        EXPECT_EQ(cross->size(), QSize(22, 22));
        ASSERT_TRUE(cross->contentTint());
        EXPECT_NEAR(cross->contentTint()->light.alphaF(), reduce ? 1.0 : 0.5, 0.01);
        EXPECT_NEAR(cross->brandedTitle()->color.light.alphaF(), reduce ? 1.0 : 0.5, 0.01);
        EXPECT_EQ(cross->brandedTitle()->font.pointSizeF(), QuorrinBrand::systemFont(16).pointSizeF())
            << "not scaled";
    }
    // Read once, at build: a later change leaves the shown banner as it was.
    appearance->setReduceTransparency(true);
    EXPECT_NEAR(banner->closeButton()->contentTint()->light.alphaF(), 0.5, 0.01);
}

TEST_F(Banner, TheButtonsCarryTheirAccessibleNames) {
    EXPECT_EQ(banner->shareButton()->text(), QStringLiteral("Share"));
    const std::pair<QWidget*, QString> names[] = {{banner->shareButton(), "Share milestone"},
                                                  {banner->closeButton(), "Dismiss milestone"}};
    for (const auto& [button, name] : names) {
        QAccessibleInterface* a11y = QAccessible::queryAccessibleInterface(button);
        ASSERT_TRUE(a11y);
        EXPECT_EQ(a11y->text(QAccessible::Name), name);
        EXPECT_EQ(a11y->role(), QAccessible::Button);
    }
}

} // namespace
