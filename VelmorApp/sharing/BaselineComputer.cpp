#include "BaselineComputer.h"

#include "core/DayKeys.h"
#include "analysis/PatternLabelCatalog.h"
#include "services/CohortClient.h"
#include "core/InstallShareId.h"
#include "store/Database.h"

#include <cmath>
#include <variant>

namespace {

constexpr int windowDays = 30;
constexpr int minimumPastDays = 7;
constexpr double minimumMean = 0.05;
constexpr double minimumLift = 0.15;

Database& storeOf(const BaselineComputer::Services& services) {
    return services.store ? *services.store : Database::shared();
}

CohortClient& cohortOf(const BaselineComputer::Services& services) {
    return services.cohort ? *services.cohort : CohortClient::shared();
}

BaselineComputer::ResolvedShareContext comparedToBaseline(const QMap<QString, double>& shares,
                                                          Database& store,
                                                          const std::optional<QString>& strongest) {
    const std::optional<BaselineComputer::Baseline> baseline = BaselineComputer::computeBaseline(store);
    if (!baseline)
        return {};
    const std::optional<BaselineComputer::Comparison> comparison =
        BaselineComputer::compare(shares, *baseline);
    if (!comparison)
        return {};
    if (!strongest)
        return {comparison->text, std::nullopt};
    // The percentile record names the cohort's strongest measure, not the comparison's.
    return {comparison->text, ShareLandingClient::PercentileContext{std::nullopt, *strongest,
                                                                    ShareLandingClient::lensLabel(*strongest),
                                                                    comparison->text}};
}

} // namespace

namespace BaselineComputer {

std::optional<Baseline> computeBaseline() {
    return computeBaseline(Database::shared());
}

std::optional<Baseline> computeBaseline(Database& store) {
    // The store keys days with ASCII digits, so today's key must be formed the same way.
    const QString today = Analyzer::todayISODate();
    QList<Database::DayDimShares> days;
    for (const Database::DayDimShares& day : store.dailyDimShares(windowDays))
        if (day.date != today)
            days.append(day);
    if (days.size() < minimumPastDays)
        return std::nullopt;
    Baseline baseline;
    for (const QString& measure : PatternLabelCatalog::dimensions()) {
        double sum = 0;
        for (const Database::DayDimShares& day : days)
            sum += day.shares.value(measure, 0);
        baseline.means.insert(measure, sum / days.size());
    }
    return baseline;
}

std::optional<Comparison> compare(const QMap<QString, double>& today, const Baseline& baseline) {
    std::optional<QString> best;
    double bestLift = 0;
    for (const QString& measure : PatternLabelCatalog::dimensions()) {
        if (!baseline.means.contains(measure))
            continue;
        const double mean = baseline.means.value(measure);
        if (mean < minimumMean)
            continue;
        const double lift = today.value(measure, 0) / mean - 1;
        if (lift > 0 && lift > bestLift) {
            best = measure;
            bestLift = lift;
        }
    }
    if (!best || bestLift < minimumLift)
        return std::nullopt;
    const long percent = std::lround(bestLift * 100); // halves away from zero
    return Comparison{*best, QString::number(percent) + QStringLiteral("% more ") +
                                 PatternLabelCatalog::shortDimName(*best).toLower() +
                                 QStringLiteral(" than your usual day")};
}

ResolvedShareContext resolveShareContext(const QList<TileCanvas::Tile>& forToday, const QString& isoDate) {
    return resolveShareContext(forToday, isoDate, Services{});
}

ResolvedShareContext resolveShareContext(const QList<TileCanvas::Tile>& forToday, const QString& isoDate,
                                         const Services& services) {
    const std::optional<QMap<QString, double>> shares = PatternLabelCatalog::shares(forToday);
    if (!shares)
        return {};

    int scoredTiles = 0;
    for (const TileCanvas::Tile& tile : forToday)
        if (std::holds_alternative<TileRenderState::ScoredLit>(tile.state.value) ||
            std::holds_alternative<TileRenderState::ScoredNeutral>(tile.state.value))
            ++scoredTiles;
    CohortClient& cohort = cohortOf(services);
    const QString installId = InstallShareId::current();
    cohort.submit(installId, isoDate, *shares, scoredTiles);

    const std::optional<QString> strongest = CohortDim::strongestDim(*shares);
    if (!strongest || !CohortDim::serverNames().contains(*strongest))
        return comparedToBaseline(*shares, storeOf(services), std::nullopt);

    const std::optional<CohortClient::PercentileResponse> response =
        cohort.fetchPercentile(installId, isoDate, CohortDim::serverNames().value(*strongest));
    if (response && response->percentile && CohortDim::displayNames().contains(*strongest)) {
        const int p = *response->percentile;
        return {QStringLiteral("TOP %1% \u00b7 ").arg(p) + CohortDim::displayNames().value(*strongest) +
                    QStringLiteral(" this week"),
                ShareLandingClient::PercentileContext{
                    p, *strongest, ShareLandingClient::lensLabel(*strongest), std::nullopt}};
    }
    const std::optional<QMap<QString, double>> again = PatternLabelCatalog::shares(forToday);
    if (!again)
        return {};
    return comparedToBaseline(*again, storeOf(services), strongest);
}

} // namespace BaselineComputer
