#include "PostScoringHandOffs.h"

#include "analysis/BackfillScheduler.h"
#include "recaps/FirstTenMilestone.h"

void installPostScoringHandOffs(Database* store, UserDefaults* defaults) {
    BackfillScheduler::PostScoringHandOffs handOffs;
    handOffs.checkFirstTenMilestone = [store, defaults] { FirstTenMilestone::checkAndFireIfReached(defaults, store); };
    BackfillScheduler::installPostScoringHandOffs(std::move(handOffs));
}
