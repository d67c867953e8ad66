#pragma once

#include <QDateTime>

class UserDefaults;

// At most one rewrite suggestion per local day: the local date of the last offer is kept under
// "rewriteSuggestion.lastOfferedDate". The date is the run's, not the analysed day's.
namespace RewriteSuggestionPolicy {

// True unless an offer was recorded for the local date of `now`.
bool canOfferToday(const QDateTime& now, const UserDefaults& defaults);
// Records the local date of `now` as the date of the last offer.
void markOffered(const QDateTime& now, UserDefaults& defaults);

} // namespace RewriteSuggestionPolicy
