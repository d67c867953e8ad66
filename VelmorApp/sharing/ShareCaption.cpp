#include "ShareCaption.h"

#include "core/Config.h"

#include <algorithm>

namespace {

// A name counts when something besides spaces and tabs is left; a line break is something.
bool showsName() {
    const std::optional<QString> name = Config::shared().shareDisplayName();
    if (!name)
        return false;
    return std::any_of(name->begin(), name->end(),
                       [](QChar c) { return c != QLatin1Char(' ') && c != QLatin1Char('\t'); });
}

QString withLink(QString caption, const std::optional<QUrl>& landingURL) {
    // Fully encoded: Qt's default form would decode what a pasted link needs encoded.
    if (landingURL)
        caption += QLatin1Char(' ') + landingURL->toString(QUrl::FullyEncoded);
    return caption;
}

QString shiftSentence(const WeeklyShiftAnnotation& shift) {
    switch (shift.kind) {
    case WeeklyShiftAnnotation::Kind::increase:
        return QStringLiteral("+") + QString::number(shift.deltaPP) + QStringLiteral("% ") +
               PatternLabelCatalog::lensName(shift.dim) + QStringLiteral(" vs last week.");
    case WeeklyShiftAnnotation::Kind::steady:
        return QStringLiteral("Steady \u2014 same as last week.");
    case WeeklyShiftAnnotation::Kind::firstWeek:
        break;
    }
    return QStringLiteral("First week.");
}

} // namespace

namespace ShareCaption {

std::optional<QString> dailyCaption(const PatternLabelCatalog::PatternCode& pattern,
                                    const std::optional<QUrl>& landingURL) {
    const std::optional<QString> label = PatternLabelCatalog::label(pattern);
    if (!label)
        return std::nullopt;
    const std::optional<QString> gloss = PatternLabelCatalog::gloss(pattern);
    if (!gloss)
        return std::nullopt;
    const QString opening =
        showsName() ? QStringLiteral("Today I was all ") : QStringLiteral("Today's thinking: ");
    return withLink(opening + *label + QStringLiteral(" \u2014 ") + *gloss + QLatin1Char('.'), landingURL);
}

QString weeklyCaption(const WeeklyRecap& recap, const std::optional<QUrl>& landingURL) {
    const QString label =
        PatternLabelCatalog::label(recap.weeklyPattern).value_or(QStringLiteral("BUILDING YOUR WEEK"));
    const QString gloss = PatternLabelCatalog::gloss(recap.weeklyPattern)
                              .value_or(QStringLiteral("balanced across all four lenses"));
    const QString opening = showsName() ? QStringLiteral("My week was ") : QStringLiteral("This week: ");
    return withLink(opening + label + QStringLiteral(" \u2014 ") + gloss + QStringLiteral(". ") +
                        shiftSentence(recap.shift),
                    landingURL);
}

} // namespace ShareCaption
