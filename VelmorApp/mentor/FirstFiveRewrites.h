#pragma once

#include <QString>

class Analytics;
class Config;
class UserDefaults;

// The first-five-rewrites card's bookkeeping: three keys of the preferences. The rewrite made during
// onboarding counts as the first; once five of five has been shown on one day, the first render on
// any other day closes the card for good (until `clear`). Main thread.
namespace FirstFiveRewrites {

inline constexpr const char* doneKey = "firstFive.done";
inline constexpr const char* lastReportedCountKey = "firstFive.lastReportedCount";
inline constexpr const char* closeoutDayKey = "firstFive.closeoutDay";
inline constexpr int goal = 5;

bool isDone(const UserDefaults& defaults);

// The progress sentence for `filled` dots, naming the mentor's chord as the user sees it
// (`mentorChord`): "3 of 5. Ctrl+Shift+M in any prompt field adds the next."
QString line(int filled, const QString& chord);
// The stored mentor chord ("Ctrl+Shift+M" unless the user recorded another).
QString mentorChord(const Config& config);

// Sends "first_five_progress_shown" when `count` differs from the last count sent; the count is
// stored whether or not consent lets the event go.
void reportShownIfNew(int count, UserDefaults& defaults, Analytics& analytics);
// Starts the closing on its first day; on any other day (a clock set back included) closes the card.
void noteCloseoutShown(const QString& today, UserDefaults& defaults);
// Forgets all three keys (the settings page's local forget-everything).
void clear(UserDefaults& defaults);

} // namespace FirstFiveRewrites
