#include "RewriteSuggestionPolicy.h"

#include "Platform/foundation/UserDefaults.h"
#include "core/DayKeys.h"

#include <QTimeZone>

namespace {

const QString lastOfferedKey = QStringLiteral("rewriteSuggestion.lastOfferedDate");

// Both sides of the comparison are formed by the day-key helper, so the text written and the text
// compared always agree, whatever digits or calendar the user's locale prefers.
QString localDate(const QDateTime& now) {
    return Analyzer::todayISODate(now, QTimeZone::systemTimeZone());
}

} // namespace

namespace RewriteSuggestionPolicy {

bool canOfferToday(const QDateTime& now, const UserDefaults& defaults) {
    const std::optional<QString> stored = defaults.stringForKey(lastOfferedKey);
    return !stored || *stored != localDate(now);
}

void markOffered(const QDateTime& now, UserDefaults& defaults) {
    defaults.set(lastOfferedKey, localDate(now));
}

} // namespace RewriteSuggestionPolicy
