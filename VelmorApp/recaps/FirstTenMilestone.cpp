#include "FirstTenMilestone.h"

#include "Platform/foundation/NotificationCenter.h"
#include "Platform/foundation/UserDefaults.h"
#include "core/Logger.h"
#include "store/Database.h"

#include <QList>

#include <algorithm>
#include <utility>

namespace FirstTenMilestone {

std::optional<QString> leadingLens(const QMap<QString, int>& counts) {
    QList<std::pair<QString, int>> entries;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        if (it.value() >= 1)
            entries.append({it.key(), it.value()});
    std::stable_sort(entries.begin(), entries.end(),
                     [](const auto& a, const auto& b) { return a.second > b.second; });
    if (entries.isEmpty())
        return std::nullopt;
    if (entries.size() >= 2 && entries[0].second == entries[1].second)
        return std::nullopt;
    return entries.first().first;
}

void checkAndFireIfReached(UserDefaults* defaults, Database* database) {
    UserDefaults& prefs = defaults ? *defaults : UserDefaults::standard();
    Database& store = database ? *database : Database::shared();
    if (prefs.boolForKey(firedKey))
        return;
    const int total = store.countScoredPromptsTotal();
    if (total < 10)
        return;
    prefs.set(firedKey, true); // first, so it can never fire twice
    const auto leading = leadingLens(store.dimensionCountsOverall());
    Logger::log(QStringLiteral("first-ten milestone: firing (total=%1, leading=%2)")
                    .arg(total)
                    .arg(leading.value_or(QStringLiteral("balanced"))));
    NotificationCenter::shared().post(reachedNotification,
                                      {{QStringLiteral("leading"), leading.value_or(QString())}});
}

void seedIfExistingInstall(UserDefaults* defaults, Database* database) {
    UserDefaults& prefs = defaults ? *defaults : UserDefaults::standard();
    Database& store = database ? *database : Database::shared();
    if (prefs.boolForKey(firedKey))
        return;
    if (store.countScoredPromptsTotal() >= 10) {
        prefs.set(firedKey, true);
        Logger::log(QStringLiteral("first-ten milestone: seeded as fired (existing install)"));
    }
}

} // namespace FirstTenMilestone
