#include "Platform/foundation/NotificationCenter.h"
#include "Platform/foundation/UserDefaults.h"
#include "analysis/BackfillScheduler.h"
#include "recaps/FirstTenMilestone.h"
#include "shell/PostScoringHandOffs.h"
#include "store/Database.h"
#include "support/TempRoot.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

// The joined road: a backfill's post-scoring checks announce the first ten scored prompts once.
TEST(PostScoringHandOffs, TheTenthScoredPromptIsAnnouncedOnce) {
    TempRoot root;
    Database db(root.path() + "/store.db");
    db.open();
    UserDefaults defaults;
    std::vector<QVariantMap> announced;
    const auto token = NotificationCenter::shared().addObserver(
        FirstTenMilestone::reachedNotification, [&](const Notification& n) { announced.push_back(n.userInfo); });
    installPostScoringHandOffs(&db, &defaults);
    BackfillScheduler::setPostScoringServicesForTesting({&db, {}, {}});

    const auto score = [&](int i) {
        const auto id = db.insertPrompt(QStringLiteral("2026-06-18T12:%1:00.000Z").arg(i, 2, 10, QLatin1Char('0')),
                                        "org.chromium.Chromium", "text", "text", "none");
        const QMap<QString, int> scores{{"task_management", 4}, {"quantitative", 2},
                                        {"information_management", 1}, {"breadth_of_approach", 1}};
        db.setTopDimension(id, i % 3 ? "task_management" : "quantitative", std::nullopt, scores);
    };
    for (int i = 1; i <= 9; ++i)
        score(i);
    BackfillScheduler::runPostScoringChecks(9);
    QCoreApplication::processEvents();
    EXPECT_TRUE(announced.empty());
    score(10);
    BackfillScheduler::runPostScoringChecks(1);
    BackfillScheduler::runPostScoringChecks(1);
    QCoreApplication::processEvents();
    ASSERT_EQ(announced.size(), 1u);
    EXPECT_EQ(announced.front().value("leading").toString(), "task_management");

    NotificationCenter::shared().removeObserver(token);
    BackfillScheduler::installPostScoringHandOffs({});
    BackfillScheduler::setPostScoringServicesForTesting({});
}
