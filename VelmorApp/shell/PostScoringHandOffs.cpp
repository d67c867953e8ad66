#include "PostScoringHandOffs.h"

#include "AppDelegate.h"
#include "analysis/BackfillScheduler.h"
#include "recaps/FirstTenMilestone.h"
#include "recaps/MilestoneDetector.h"
#include "store/Database.h"

void installPostScoringHandOffs(Database* store, UserDefaults* defaults) {
    BackfillScheduler::PostScoringHandOffs handOffs;
    handOffs.runMilestoneChecks = [store] {
        MilestoneDetector::runAllChecks(AppDelegate::todayTilesSnapshot(store ? *store : Database::shared()));
    };
    handOffs.checkFirstTenMilestone = [store, defaults] { FirstTenMilestone::checkAndFireIfReached(defaults, store); };
    BackfillScheduler::installPostScoringHandOffs(std::move(handOffs));
}
