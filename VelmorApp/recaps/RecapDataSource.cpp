// The daily recap, and the steps the weekly recap shares with it.

#include "RecapDataSource.h"

#include "core/DailyTileView.h"

#include <QTimeZone>

#include <algorithm>
#include <cmath>
#include <memory>

namespace RecapDataSource {
namespace {

const QStringList& canonicalOrder() {
    static const QStringList order{QStringLiteral("breadth_of_approach"),
                                   QStringLiteral("information_management"),
                                   QStringLiteral("task_management"), QStringLiteral("quantitative")};
    return order;
}

bool isLit(const TileCanvas::Tile& tile) {
    return std::holds_alternative<TileRenderState::ScoredLit>(tile.state.value);
}

} // namespace

namespace detail {

// A prompt's tile by the one tile rule, its scores taken from the day's score records.
TileCanvas::Tile tileFor(const Database::PromptRow& row,
                         const QMap<std::int64_t, Database::PromptScoreRecord>& records,
                         const QMap<QString, int>& usage) {
    const auto record = records.constFind(row.id);
    return {row.id, DailyTileView::promptTileState(
                        record == records.cend() ? std::nullopt : std::optional(record->scores), usage)};
}

} // namespace detail

qint64 roundedPercent(double fraction) {
    if (!(fraction > 0))
        return 0;
    return std::max<qint64>(1, static_cast<qint64>(std::round(fraction * 100.0)));
}

QMap<QString, qint64> countLeadDimensions(const QList<TileCanvas::Tile>& tiles) {
    QMap<QString, qint64> counts;
    for (const QString& dim : canonicalOrder())
        counts.insert(dim, 0);
    for (const TileCanvas::Tile& tile : tiles)
        if (const auto* lit = std::get_if<TileRenderState::ScoredLit>(&tile.state.value))
            counts[lit->dim] += 1;
    return counts;
}

std::optional<QString> dominantDimension(const QMap<QString, double>& shares) {
    if (shares.isEmpty())
        return std::nullopt;
    // Equal largest shares go to the earlier lens of the canonical order, then to the key order.
    QStringList keys = shares.keys();
    std::stable_sort(keys.begin(), keys.end(), [](const QString& a, const QString& b) {
        const auto rank = [](const QString& key) {
            const qsizetype i = canonicalOrder().indexOf(key);
            return i < 0 ? canonicalOrder().size() : i;
        };
        return rank(a) < rank(b);
    });
    std::stable_sort(keys.begin(), keys.end(),
                     [&](const QString& a, const QString& b) { return shares.value(a) > shares.value(b); });
    return keys.first();
}

QList<RecapInsights::LensSummary> buildLensSummaries(const QMap<QString, qint64>& counts, qint64 total,
                                                     const std::optional<QMap<QString, double>>& priorShares,
                                                     bool isDaily, Database& database) {
    QStringList order = canonicalOrder();
    std::stable_sort(order.begin(), order.end(), [&](const QString& a, const QString& b) {
        return counts.value(a, 0) > counts.value(b, 0);
    });
    QList<RecapInsights::LensSummary> out;
    for (qsizetype i = 0; i < order.size(); ++i) {
        const QString& dim = order[i];
        RecapInsights::LensSummary lens;
        lens.dimension = dim;
        lens.displayName = RecapInsights::displayName(dim);
        lens.role = i == 0                  ? RecapInsights::LensRole::strongest
                    : i == order.size() - 1 ? RecapInsights::LensRole::growingEdge
                                            : RecapInsights::LensRole::present;
        lens.promptCount = counts.value(dim, 0);
        lens.sharePercent =
            total >= 1 ? roundedPercent(static_cast<double>(lens.promptCount) / static_cast<double>(total))
                       : 0;
        if (priorShares)
            lens.deltaPP = lens.sharePercent - roundedPercent(priorShares->value(dim, 0));
        lens.observation = lensObservation(dim, lens.role, isDaily, lens.promptCount);
        if (!(lens.role == RecapInsights::LensRole::growingEdge && lens.sharePercent < 5)) {
            if (const auto example = database.recentDidWellExample(dim, 30)) {
                lens.example = example->rationale;
                lens.examplePrompt = example->promptText;
            }
        }
        lens.nextMove = lensNextMove(dim, lens.role, isDaily);
        out.append(lens);
    }
    return out;
}

RecapInsights::DetailLookup makeDetailLookup(const QStringList& dates,
                                             const QMap<QString, QList<Database::PromptRow>>& promptsByDate,
                                             const QMap<QString, std::optional<qint64>>& bestByDate,
                                             Database& database) {
    auto details = std::make_shared<QMap<qint64, TileDetailPopover::Detail>>();
    for (const QString& date : dates) {
        const QList<Database::PromptRow> rows = promptsByDate.value(date);
        const std::optional<qint64> best = bestByDate.value(date, std::nullopt);
        const bool anyOwn = std::any_of(rows.cbegin(), rows.cend(), [](const auto& row) {
            return row.source != QLatin1String("synced");
        });
        if (!anyOwn)
            continue;
        const auto records = database.unassistedScoreRecords(date);
        const QString dayName = formatISO(date, QStringLiteral("EEEE"));
        const QString dateText = formatISO(date, QStringLiteral("MMM d"));
        for (const Database::PromptRow& row : rows) {
            if (row.source == QLatin1String("synced"))
                continue; // restored tiles have no detail
            TileDetailPopover::Detail detail;
            detail.dayName = dayName;
            detail.date = dateText;
            // Local clock time of the stored instant, as the tile itself is placed.
            const QDateTime instant = QDateTime::fromString(row.ts, Qt::ISODateWithMs);
            detail.time =
                instant.isValid()
                    ? instant.toTimeZone(QTimeZone::systemTimeZone()).toString(QStringLiteral("HH:mm"))
                    : QString();
            detail.isBestOfDay = best && *best == row.id;
            detail.promptText = row.redactedText;
            if (const auto record = records.constFind(row.id); record != records.cend()) {
                detail.scores = record->scores;
                detail.rationale = record->info.rationale
                                       ? *record->info.rationale
                                       : QStringLiteral("Strongest lens: ") +
                                             RecapInsights::displayName(record->info.dimension) +
                                             QStringLiteral(".");
            }
            details->insert(row.id, detail);
        }
    }
    return [details](qint64 promptId) -> std::optional<TileDetailPopover::Detail> {
        const auto it = details->constFind(promptId);
        if (it == details->cend())
            return std::nullopt;
        return *it;
    };
}

RecapInsights::Daily daily(const QString& isoDate, Database& database) {
    return daily(isoDate, database, QDateTime::currentDateTime());
}

RecapInsights::Daily daily(const QString& isoDate, Database& database, const QDateTime& now) {
    RecapInsights::Daily out;
    out.isoDate = isoDate;

    for (const Database::AnalysisRow& row : database.recentAnalyses(7)) {
        if (row.date != isoDate)
            continue;
        if (row.promptCallback)
            out.standoutPromptId = row.promptCallback->promptId;
        break;
    }

    const QList<Database::PromptRow> rows = database.unassistedPromptsChronological(isoDate);
    const QMap<QString, int> usage = database.measureUsageCounts(7);
    const auto records = rows.isEmpty() ? QMap<std::int64_t, Database::PromptScoreRecord>()
                                        : database.unassistedScoreRecords(isoDate);
    for (const Database::PromptRow& row : rows)
        out.wallTiles.append(detail::tileFor(row, records, usage));

    const QMap<QString, qint64> counts = countLeadDimensions(out.wallTiles);
    qint64 total = 0;
    for (qint64 count : counts)
        total += count;
    const QMap<QString, double> shares =
        PatternLabelCatalog::shares(out.wallTiles).value_or(QMap<QString, double>());
    const PatternLabelCatalog::PatternCode code = PatternLabelCatalog::resolve(out.wallTiles);
    const QString dominant = dominantDimension(shares).value_or(QStringLiteral("breadth_of_approach"));
    const qint64 dominantShare = shares.contains(dominant) ? roundedPercent(shares.value(dominant)) : 0;

    out.lenses = buildLensSummaries(counts, total, std::nullopt, true, database);

    out.headline.code = code;
    out.headline.label = PatternLabelCatalog::label(code);
    out.headline.kicker = code.kind == PatternLabelCatalog::PatternCode::Kind::stillResolving
                              ? QStringLiteral("STILL RESOLVING")
                              : QStringLiteral("TODAY'S THINKING");
    out.headline.dominantDimension = dominant;
    out.headline.dominantSharePercent = dominantShare;
    out.headline.dominantLensSummary = QStringLiteral("led with ") + RecapInsights::shortName(dominant);
    out.headline.observation = dailyHeadlineObservation(code, dominant, total, now);

    if (out.standoutPromptId) {
        const auto tile = std::find_if(out.wallTiles.cbegin(), out.wallTiles.cend(),
                                       [&](const auto& t) { return t.promptId == *out.standoutPromptId; });
        if (tile != out.wallTiles.cend() && isLit(*tile)) {
            const QString lens = std::get<TileRenderState::ScoredLit>(tile->state.value).dim;
            out.standout = RecapInsights::StandoutCallout{*out.standoutPromptId, lens,
                                                          QStringLiteral("One prompt earned the halo today"),
                                                          standoutSubtitle(lens)};
        }
    }

    out.detailLookup =
        makeDetailLookup({isoDate}, {{isoDate, rows}}, {{isoDate, out.standoutPromptId}}, database);
    out.carryForward = dailyCarryForward(dominant);

    const QDateTime localNow = now.toTimeZone(QTimeZone::systemTimeZone());
    if (localNow.time().hour() >= 12) {
        out.partialDay = false;
    } else {
        const QDate day = parseISO(isoDate).value_or(localNow).toTimeZone(QTimeZone::systemTimeZone()).date();
        out.partialDay = day == localNow.date();
    }

    out.headerTitle = QStringLiteral("Your thinking today");
    out.headerMeta = dailyHeaderMeta(isoDate, out.wallTiles.size());
    return out;
}

} // namespace RecapDataSource
