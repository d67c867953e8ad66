#pragma once

#include "analysis/PatternLabelCatalog.h"
#include "recaps/WeeklyRecapComputer.h"

#include <QString>
#include <QUrl>

#include <optional>

// The one-line texts that go out with a shared day or week: a sentence from the pattern, then the
// share page's link when there is one. The display name only picks the opening words; it never
// appears in a caption. Stateless; any thread.
namespace ShareCaption {

// None when the pattern has no label or no gloss (the share then offers the image instead).
std::optional<QString> dailyCaption(const PatternLabelCatalog::PatternCode& pattern,
                                    const std::optional<QUrl>& landingURL);
QString weeklyCaption(const WeeklyRecap& recap, const std::optional<QUrl>& landingURL);

} // namespace ShareCaption
