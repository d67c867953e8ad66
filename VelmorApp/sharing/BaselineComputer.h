#pragma once

#include "core/TileCanvas.h"
#include "sharing/ShareLandingClient.h"

#include <QList>
#include <QMap>
#include <QString>
#include <optional>

class CohortClient;
class Database;

// The one line of context a shared day carries: the user's cohort percentile on today's strongest
// measure, or else today's largest rise over the user's own average day of the last 30 days.
// Stateless.
namespace BaselineComputer {

// The user's average day: mean share per measure, all four keys present.
struct Baseline {
    QMap<QString, double> means;
    bool operator==(const Baseline&) const = default;
};

// Today against the baseline.
struct Comparison {
    QString dimension; // the measure with the largest rise
    QString text;      // "33% more breadth than your usual day"
    bool operator==(const Comparison&) const = default;
};

struct ResolvedShareContext {
    std::optional<QString> subtitle;
    std::optional<ShareLandingClient::PercentileContext> percentile;
    bool operator==(const ResolvedShareContext&) const = default;
};

// Each empty field takes the shared instance.
struct Services {
    Database* store = nullptr;
    CohortClient* cohort = nullptr;
};

// At least 7 past days (today excluded) of the last 30, else none. Reads the store.
std::optional<Baseline> computeBaseline();
std::optional<Baseline> computeBaseline(Database& store);

// Pure. None unless some measure with a baseline mean of at least 0.05 rose by 15 % or more.
std::optional<Comparison> compare(const QMap<QString, double>& today, const Baseline& baseline);

// Sends today's shares to the cohort service and asks for the percentile (waiting at most the
// cohort client's 1.5 s), falling back to the baseline comparison. Never throws. Blocks: worker
// threads only.
ResolvedShareContext resolveShareContext(const QList<TileCanvas::Tile>& forToday, const QString& isoDate);
ResolvedShareContext resolveShareContext(const QList<TileCanvas::Tile>& forToday, const QString& isoDate,
                                         const Services& services);

} // namespace BaselineComputer
