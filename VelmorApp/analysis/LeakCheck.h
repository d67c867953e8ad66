#pragma once

#include <QString>
#include <QStringList>
#include <optional>

// Whether a coaching headline may be shown: it must not reveal numbers or scoring vocabulary.
// Pure; any thread.
namespace LeakCheck {

// "percentile", "percentage", "percent", "baseline", "score", "scored", "scoring", "rank", "ranking",
// "rated", "rating", in this order.
const QStringList& forbiddenTerms();

// None when the text may be shown, otherwise the reason.
std::optional<QString> violation(const QString& text);

} // namespace LeakCheck
