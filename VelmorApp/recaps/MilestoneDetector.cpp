#include "MilestoneDetector.h"

#include "Platform/foundation/UserDefaults.h"
#include "core/Logger.h"
#include "recaps/MilestoneStore.h"
#include "store/Database.h"

#include <QTimeZone>

namespace MilestoneDetector {
namespace {

using Kind = PatternLabelCatalog::PatternCode::Kind;

QString todayISO(const QDateTime& now) {
    return now.toTimeZone(QTimeZone::systemTimeZone()).date().toString(QStringLiteral("yyyy-MM-dd"));
}

std::optional<qint64> largestReached(const QList<qint64>& thresholds, qint64 value) {
    std::optional<qint64> reached;
    for (qint64 threshold : thresholds)
        if (threshold <= value)
            reached = threshold;
    return reached;
}

std::optional<PendingMilestone> detectAnniversary(MilestoneStore& store, const QString& isoDate) {
    const QDateTime firstUse = store.firstUseDate();
    const qint64 days = daysBetween(firstUse, store.now());
    if (days < 1)
        return std::nullopt;
    const auto threshold = largestReached(MilestoneStore::anniversaryThresholds(), days);
    if (!threshold)
        return std::nullopt;
    if (store.defaults.integerForKey(QString::fromLatin1(MilestoneStore::lastAnniversaryShownKey)) >=
        *threshold)
        return std::nullopt;
    store.defaults.set(QString::fromLatin1(MilestoneStore::lastAnniversaryShownKey), *threshold);
    return PendingMilestone::make(MilestoneKind::anniversary(*threshold, firstUse), isoDate);
}

std::optional<PendingMilestone> detectTotalPrompts(MilestoneStore& store, const QString& isoDate) {
    const qint64 count = store.database().countPromptsTotal();
    if (count < 1)
        return std::nullopt;
    const auto threshold = largestReached(MilestoneStore::totalPromptThresholds(), count);
    if (!threshold)
        return std::nullopt;
    if (store.defaults.integerForKey(QString::fromLatin1(MilestoneStore::lastTotalShownKey)) >= *threshold)
        return std::nullopt;
    store.defaults.set(QString::fromLatin1(MilestoneStore::lastTotalShownKey), *threshold);
    return PendingMilestone::make(MilestoneKind::totalPrompts(*threshold), isoDate);
}

std::optional<PendingMilestone>
detectPersonalBest(MilestoneStore& store, const QList<TileCanvas::Tile>& today, const QString& isoDate) {
    qint64 lit = 0;
    for (const TileCanvas::Tile& tile : today)
        if (std::holds_alternative<TileRenderState::ScoredLit>(tile.state.value))
            ++lit;
    if (lit == 0)
        return std::nullopt;
    const QString countKey = QString::fromLatin1(MilestoneStore::personalBestCountKey);
    const qint64 best = store.defaults.integerForKey(countKey);
    if (lit <= best)
        return std::nullopt;
    const QDateTime now = store.now();
    if (const auto bestDate = store.personalBestDate(); bestDate && best >= 1) {
        // A clock set back gives a negative count, which counts as recent.
        const qint64 days = daysBetween(*bestDate, now);
        const double gain = static_cast<double>(lit - best) / static_cast<double>(best);
        if (days < 4 && gain < 0.1) {
            store.defaults.set(countKey, lit);
            store.setPersonalBestDate(now);
            return std::nullopt;
        }
    }
    store.defaults.set(countKey, lit);
    store.setPersonalBestDate(now);
    return PendingMilestone::make(MilestoneKind::personalBest(lit, best), isoDate);
}

std::optional<PendingMilestone>
detectFirstPatternHit(MilestoneStore& store, const QList<TileCanvas::Tile>& today, const QString& isoDate) {
    if (daysBetween(store.firstUseDate(), store.now()) < 7)
        return std::nullopt;
    const PatternLabelCatalog::PatternCode code = PatternLabelCatalog::resolve(today);
    const auto label = PatternLabelCatalog::label(code);
    if (!label)
        return std::nullopt;
    if (code.kind == Kind::unhandledCodomFallback || code.kind == Kind::lowVolume ||
        code.kind == Kind::stillResolving || code.kind == Kind::quietDay)
        return std::nullopt;
    const QString key = patternStorageKey(code);
    QSet<QString> achieved = store.firstPatternHitsAchieved();
    if (achieved.contains(key))
        return std::nullopt;
    achieved.insert(key);
    store.setFirstPatternHitsAchieved(achieved);
    return PendingMilestone::make(MilestoneKind::firstPatternHit(*label), isoDate);
}

} // namespace

qint64 daysBetween(const QDateTime& from, const QDateTime& to) {
    const QDateTime a = from.toTimeZone(QTimeZone::systemTimeZone());
    const QDateTime b = to.toTimeZone(QTimeZone::systemTimeZone());
    qint64 days = a.date().daysTo(b.date());
    if (days > 0 && b.time() < a.time())
        --days;
    else if (days < 0 && b.time() > a.time())
        ++days;
    return days;
}

QString patternStorageKey(const PatternLabelCatalog::PatternCode& code) {
    switch (code.kind) {
    case Kind::singleExtreme:
        return QStringLiteral("extreme-") + code.measure;
    case Kind::unhandledCodomFallback:
        return QStringLiteral("unhandled-codom");
    case Kind::breadthDominant:
        return QStringLiteral("breadth-dominant");
    case Kind::infoDominant:
        return QStringLiteral("info-dominant");
    case Kind::taskDominant:
        return QStringLiteral("task-dominant");
    case Kind::quantDominant:
        return QStringLiteral("quant-dominant");
    case Kind::breadthInfoCodom:
        return QStringLiteral("breadth-info-codom");
    case Kind::taskQuantCodom:
        return QStringLiteral("task-quant-codom");
    case Kind::breadthQuantCodom:
        return QStringLiteral("breadth-quant-codom");
    case Kind::infoTaskCodom:
        return QStringLiteral("info-task-codom");
    case Kind::balanced:
        return QStringLiteral("balanced");
    case Kind::lowVolume:
        return QStringLiteral("low-volume");
    case Kind::stillResolving:
        return QStringLiteral("still-resolving");
    case Kind::quietDay:
        return QStringLiteral("quiet-day");
    }
    return {};
}

int runAllChecks(const QList<TileCanvas::Tile>& today) {
    return runAllChecks(today, MilestoneStore::shared());
}

int runAllChecks(const QList<TileCanvas::Tile>& today, MilestoneStore& store) {
    const QString isoDate = todayISO(store.now());
    int accepted = 0;
    const auto offer = [&](const std::optional<PendingMilestone>& milestone) {
        if (milestone && store.enqueue(*milestone))
            ++accepted;
    };
    offer(detectAnniversary(store, isoDate));
    offer(detectTotalPrompts(store, isoDate));
    offer(detectPersonalBest(store, today, isoDate));
    offer(detectFirstPatternHit(store, today, isoDate));
    if (accepted > 0)
        Logger::log(QStringLiteral("MilestoneDetector: %1 new milestone(s) enqueued for %2")
                        .arg(accepted)
                        .arg(isoDate));
    return accepted;
}

} // namespace MilestoneDetector
