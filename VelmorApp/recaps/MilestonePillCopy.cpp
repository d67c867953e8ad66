#include "MilestonePillCopy.h"

#include <QLocale>
#include <QTimeZone>

namespace MilestonePillCopy {
namespace {

QString prettyDate(const QDateTime& date) {
    return QLocale::system().toString(date.toTimeZone(QTimeZone::systemTimeZone()).date(),
                                      QStringLiteral("MMMM d, yyyy"));
}

QString formatThousands(qint64 value) {
    QLocale locale = QLocale::system();
    locale.setNumberOptions(locale.numberOptions() & ~QLocale::OmitGroupSeparator);
    const QString text = locale.toString(value);
    return text.isEmpty() ? QString::number(value) : text;
}

} // namespace

Strings copy(const MilestoneKind& kind) {
    if (const auto* hit = std::get_if<MilestoneKind::FirstPatternHit>(&kind.value))
        return {QStringLiteral("FIRST TIME"), hit->patternLabel,
                QStringLiteral("Your first ") + hit->patternLabel + QStringLiteral(" day on Quorrin")};
    if (const auto* best = std::get_if<MilestoneKind::PersonalBest>(&kind.value))
        return {QStringLiteral("PERSONAL BEST"), QString::number(best->count) + QStringLiteral(" PROMPTS"),
                QStringLiteral("Most prompts in a single day on Quorrin")};
    if (const auto* anniversary = std::get_if<MilestoneKind::Anniversary>(&kind.value))
        return {QStringLiteral("ANNIVERSARY"),
                QString::number(anniversary->days) + QStringLiteral(" DAYS THINKING"),
                QStringLiteral("Started ") + prettyDate(anniversary->firstUseDate)};
    const auto& total = std::get<MilestoneKind::TotalPrompts>(kind.value);
    return {QStringLiteral("MILESTONE"), formatThousands(total.threshold) + QStringLiteral(" PROMPTS"),
            QStringLiteral("Total prompts thought through on Quorrin")};
}

} // namespace MilestonePillCopy
