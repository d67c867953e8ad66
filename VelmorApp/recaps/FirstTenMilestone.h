#pragma once

#include <QMap>
#include <QString>

#include <optional>

class Database;
class UserDefaults;

// Announces once per installation that ten prompts have been scored, with the lens leading so far.
// Main thread only: the read-then-set of the flag relies on it.
namespace FirstTenMilestone {

inline const QString firedKey = QStringLiteral("milestone.firstTen.fired");
// Posted with {"leading": lens key, or "" when no single lens leads}.
inline const QString reachedNotification = QStringLiteral("pondrelFirstTenPromptsReached");

// Null arguments: the standard preferences and the shared store.
void checkAndFireIfReached(UserDefaults* defaults = nullptr, Database* database = nullptr);
// Marks an installation that already holds ten scored prompts as done, without announcing it.
void seedIfExistingInstall(UserDefaults* defaults = nullptr, Database* database = nullptr);

// The lens with the most prompts; none for no counts or a tie at the top.
std::optional<QString> leadingLens(const QMap<QString, int>& counts);

} // namespace FirstTenMilestone
