#pragma once

#include "Platform/foundation/UserDefaults.h"

#include <QMap>
#include <QString>
#include <optional>

// The bookkeeping behind the one-time nudge on the draft after a weak prompt, kept entirely in the
// preferences. Times are seconds since 1970 as doubles; a key holding a value of the wrong type reads
// as absent. Main thread.
namespace NextDraftNudge {

inline constexpr double offerWindowSeconds = 7200;
inline constexpr double engagementWindowSeconds = 60;
inline constexpr double dismissalSeconds = 604800;

bool isEnabled(UserDefaults& defaults = UserDefaults::standard());
// A weak prompt (best score 1 or 2) leaves its weakest measure pending; any other prompt clears it.
void recordScore(const QMap<QString, int>& scores, double now,
                 UserDefaults& defaults = UserDefaults::standard());
// The measure with the lowest score (earlier in the measure order on a tie) when the best score is
// between 1 and `threshold`; none otherwise.
std::optional<QString> weakLens(const QMap<QString, int>& scores, int threshold);
std::optional<QString> lensToShow(bool glyphHidden, double now, const QString& today,
                                  UserDefaults& defaults = UserDefaults::standard());
void markShown(const QString& lens, double now, const QString& today,
               UserDefaults& defaults = UserDefaults::standard());
bool isEngagement(std::optional<double> shownAt, std::optional<double> alreadyEngagedFor, double now);
std::optional<QString> markEngagedIfRecent(double now, UserDefaults& defaults = UserDefaults::standard());
// Everything but the user's switch.
void clearAll(UserDefaults& defaults = UserDefaults::standard());

} // namespace NextDraftNudge
