// The recap texts and the recaps' date helpers.

#include "RecapDataSource.h"

#include <QDate>
#include <QLocale>
#include <QTimeZone>

namespace RecapDataSource {
namespace {

using Kind = PatternLabelCatalog::PatternCode::Kind;
using RecapInsights::LensRole;

const QString breadth = QStringLiteral("breadth_of_approach");
const QString information = QStringLiteral("information_management");
const QString task = QStringLiteral("task_management");
const QString quantitative = QStringLiteral("quantitative");

QString shortName(const QString& dim) {
    return RecapInsights::shortName(dim);
}

// Each word's first letter upper case and the rest lower case.
QString capitalized(const QString& dim) {
    QStringList words = shortName(dim).split(QLatin1Char(' '));
    for (QString& word : words)
        if (!word.isEmpty())
            word = word.left(1).toUpper() + word.mid(1).toLower();
    return words.join(QLatin1Char(' '));
}

// The date patterns of the recaps in Qt's letters: weekday names are "dddd"/"ddd" there.
QString qtPattern(QString format) {
    format.replace(QLatin1String("EEEE"), QLatin1String("dddd"));
    format.replace(QLatin1String("EEE"), QLatin1String("ddd"));
    return format;
}

QStringList pieces(const QString& text) {
    return text.split(QLatin1Char(' '), Qt::SkipEmptyParts);
}

} // namespace

std::optional<QDateTime> parseISO(const QString& isoDate) {
    if (isoDate.size() != 10)
        return std::nullopt;
    const QDate date = QDate::fromString(isoDate, QStringLiteral("yyyy-MM-dd"));
    if (!date.isValid())
        return std::nullopt;
    return date.startOfDay(QTimeZone::systemTimeZone());
}

QString formatISO(const QString& isoDate, const QString& format) {
    const auto start = parseISO(isoDate);
    if (!start)
        return {};
    return QLocale::system().toString(start->date(), qtPattern(format));
}

QString lensObservation(const QString& dim, LensRole role, bool isDaily, qint64 count) {
    switch (role) {
    case LensRole::strongest:
        return isDaily ? capitalized(dim) + QStringLiteral(" led today \u2014 ") + QString::number(count) +
                             QStringLiteral(" prompts moved through this lens.")
                       : capitalized(dim) +
                             QStringLiteral(
                                 " was the through-line this week \u2014 appearing on most active days.");
    case LensRole::present:
        return capitalized(dim) +
               QStringLiteral(
                   " showed up steadily \u2014 present alongside the dominant lens, not the headline.");
    case LensRole::growingEdge:
        return isDaily ? capitalized(dim) +
                             QStringLiteral(" was the quietest lens today. The prompts that did lead "
                                            "here grounded the rest.")
                       : capitalized(dim) +
                             QStringLiteral(" was the quietest lens this week. A high-leverage lens "
                                            "that's currently rare.");
    }
    return {};
}

std::optional<QString> lensNextMove(const QString& dim, LensRole role, bool isDaily) {
    switch (role) {
    case LensRole::strongest:
        return isDaily
                   ? QStringLiteral("Bring this lens into your first complex prompt tomorrow \u2014 it set "
                                    "today's pattern.")
                   : QStringLiteral(
                         "Keep what worked \u2014 start next week with a prompt that leads from this "
                         "lens.");
    case LensRole::present:
        return std::nullopt;
    case LensRole::growingEdge:
        if (dim == breadth)
            return QStringLiteral(
                "Before your next decision prompt, ask \"what else could this be?\" \u2014 list "
                "three angles before narrowing.");
        if (dim == information)
            return QStringLiteral("Anchor your next strategic prompt to two sources before drafting \u2014 "
                                  "synthesis sharpens the question.");
        if (dim == task)
            return QStringLiteral(
                "On your next planning prompt, name the next-after-this \u2014 sequencing forces "
                "real commitments.");
        if (dim == quantitative)
            return QStringLiteral(
                "Before your next vague prompt, ask \"what's the order of magnitude here?\" "
                "\u2014 even a rough estimate sharpens the rest.");
        return std::nullopt;
    }
    return std::nullopt;
}

QString dailyHeadlineObservation(const PatternLabelCatalog::PatternCode& code, const QString& dominant,
                                 qint64 total) {
    return dailyHeadlineObservation(code, dominant, total, QDateTime::currentDateTime());
}

QString dailyHeadlineObservation(const PatternLabelCatalog::PatternCode& code, const QString&, qint64 total,
                                 const QDateTime& now) {
    if (now.toTimeZone(QTimeZone::systemTimeZone()).time().hour() <= 11)
        return QStringLiteral(
            "Today is still in motion. Check back after noon \u2014 the pattern sharpens once the "
            "day has had a chance to write itself.");
    if (total < 15)
        return QStringLiteral(
            "Today is still warming up. The pattern will sharpen as more prompts come through.");
    switch (code.kind) {
    case Kind::singleExtreme:
        return QStringLiteral("Today went deep on ") + shortName(code.measure) + QStringLiteral(".");
    case Kind::unhandledCodomFallback:
        return QStringLiteral("Two lenses led today's thinking.");
    case Kind::breadthDominant:
        return QStringLiteral("Wide net, fast jumps. Breadth showed up most often today.");
    case Kind::infoDominant:
        return QStringLiteral("Synthesis day \u2014 information work pulled today's thinking together.");
    case Kind::taskDominant:
        return QStringLiteral("Execution day \u2014 task moves drove the pattern forward.");
    case Kind::quantDominant:
        return QStringLiteral("Numbers-led day \u2014 quantitative reasoning shaped the questions.");
    case Kind::breadthInfoCodom:
        return QStringLiteral("Map-making \u2014 pulling sources together and opening the question.");
    case Kind::taskQuantCodom:
        return QStringLiteral("Building on evidence \u2014 sequencing grounded in real numbers.");
    case Kind::breadthQuantCodom:
        return QStringLiteral("Open the space, then size it.");
    case Kind::infoTaskCodom:
        return QStringLiteral("Information into action \u2014 research, then sequence.");
    case Kind::balanced:
        return QStringLiteral("All four lenses active. Today was balanced across the practice.");
    case Kind::lowVolume:
        return QStringLiteral("Building your pattern. As more prompts come through, the shape will sharpen.");
    case Kind::stillResolving:
        return QStringLiteral("Today's pattern is still resolving.");
    case Kind::quietDay:
        return QStringLiteral("A light day on every lens.");
    }
    return {};
}

QString weeklyHeadlineObservation(const PatternLabelCatalog::PatternCode& code, const QString& dominant,
                                  qint64 total) {
    if (total < 60)
        return QStringLiteral(
            "A lighter week. The recap shows what showed up; next week is where the shape lands.");
    switch (code.kind) {
    case Kind::balanced:
        return QStringLiteral("All four lenses showed up across the week. A broad week, evenly weighted.");
    case Kind::lowVolume:
        return QStringLiteral("Building your week. As more prompts come through, the shape will sharpen.");
    case Kind::stillResolving:
        return QStringLiteral("The week's pattern is still resolving.");
    case Kind::quietDay:
        return QStringLiteral("A quiet week across every lens.");
    default:
        return capitalized(dominant) +
               QStringLiteral(" pulled the week together \u2014 appearing across most active days.");
    }
}

QString standoutSubtitle(const QString& lens) {
    if (lens == breadth)
        return QStringLiteral("A breadth move that opened the question instead of narrowing it.");
    if (lens == information)
        return QStringLiteral("A synthesis move that pulled context from more than one source.");
    if (lens == task)
        return QStringLiteral("A task move that sequenced what came after.");
    if (lens == quantitative)
        return QStringLiteral("A quantitative move that grounded a vague claim in a number.");
    return QStringLiteral("A standout prompt from today.");
}

RecapInsights::CarryForward dailyCarryForward(const QString& dominant) {
    const QString label = QStringLiteral("TAKE INTO TOMORROW");
    const QString best = QStringLiteral(" You did this best today with ") + capitalized(dominant);
    QString body;
    if (dominant == breadth)
        body = QStringLiteral("Open the question first.") + best +
               QStringLiteral(" \u2014 bring it to your first prompt tomorrow.");
    else if (dominant == information)
        body = QStringLiteral("Synthesize before drafting.") + best +
               QStringLiteral(" \u2014 pull two sources before tomorrow's first strategic prompt.");
    else if (dominant == task)
        body = QStringLiteral("Sequence what comes next.") + best +
               QStringLiteral(" \u2014 start tomorrow by naming the next-after-this.");
    else if (dominant == quantitative)
        body = QStringLiteral("Anchor in magnitude.") + best +
               QStringLiteral(" \u2014 bring a rough number into tomorrow's first vague prompt.");
    else
        body = QStringLiteral(
            "Carry forward whichever lens earned today's standout \u2014 it's the move that set the "
            "pattern.");
    return {label, body, dominant};
}

RecapInsights::CarryForward weeklyCarryForward(const QList<RecapInsights::LensSummary>& lenses) {
    const RecapInsights::LensSummary* strongest = nullptr;
    const RecapInsights::LensSummary* edge = nullptr;
    for (const auto& lens : lenses) {
        if (!strongest && lens.role == LensRole::strongest)
            strongest = &lens;
        if (!edge && lens.role == LensRole::growingEdge)
            edge = &lens;
    }
    const QString label = QStringLiteral("CARRY INTO NEXT WEEK");
    if (strongest && edge)
        return {label,
                QStringLiteral("The ") + shortName(strongest->dimension) +
                    QStringLiteral(" habit set the tone for the strongest days. Keep it. Layer in one ") +
                    shortName(edge->dimension) + QStringLiteral(" move on your biggest prompts next week."),
                strongest->dimension};
    return {label,
            QStringLiteral(
                "Carry forward whichever lens led this week. Layer in one move from your quietest lens."),
            breadth};
}

QString dailyHeaderMeta(const QString& isoDate, qint64 totalPrompts) {
    return formatISO(isoDate, QStringLiteral("EEEE")) + QStringLiteral(", ") +
           formatISO(isoDate, QStringLiteral("MMM d")) + QStringLiteral(" \u00B7 ") +
           QString::number(totalPrompts) + QStringLiteral(" prompt") +
           (totalPrompts == 1 ? QString() : QStringLiteral("s"));
}

QString weeklyHeaderMeta(qint64 totalPrompts, qint64 activeDays) {
    return QString::number(totalPrompts) + QStringLiteral(" prompts \u00B7 ") + QString::number(activeDays) +
           QStringLiteral(" of 7 days");
}

QString weeklyRangeLabel(const QStringList& dates) {
    if (dates.isEmpty())
        return {};
    const QString a = formatISO(dates.first(), QStringLiteral("MMM d"));
    const QString b = formatISO(dates.last(), QStringLiteral("MMM d"));
    const QStringList aPieces = pieces(a), bPieces = pieces(b);
    const std::optional<QString> aMonth = aPieces.isEmpty() ? std::nullopt : std::optional(aPieces.first());
    const std::optional<QString> bMonth = bPieces.isEmpty() ? std::nullopt : std::optional(bPieces.first());
    if (aMonth == bMonth)
        return a + QStringLiteral(" \u2014 ") + (bPieces.isEmpty() ? b : bPieces.last());
    return a + QStringLiteral(" \u2014 ") + b;
}

std::optional<QString> rewriteOpportunityLine(qint64 weakCount, const QString& chord) {
    if (weakCount < 1)
        return std::nullopt;
    return QString::number(weakCount) +
           QStringLiteral(" of this week's lightest prompts went out without a ") + chord +
           QStringLiteral(" rewrite.");
}

} // namespace RecapDataSource
