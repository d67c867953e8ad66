#pragma once

#include "lab/ThinkingLabComputer.h"

#include <QString>
#include <QStringList>

// Every sentence the lab composes from the user's data. Plain English literals, not localised;
// pure and never failing.
namespace ThinkingLabCopy {

QString question(ThinkingLabComputer::Step step, const ThinkingLabComputer::Facts& facts);
QString metaStep(int number);
QString metaAnswered(int number);
QString verdictDetail(ThinkingLabComputer::Step step, const ThinkingLabComputer::Facts& facts,
                      const ThinkingLabComputer::Answer& answer);
QString insight(ThinkingLabComputer::Step step, const ThinkingLabComputer::Facts& facts,
                const ThinkingLabComputer::Answer& answer);
QString lockSubCount(const ThinkingLabComputer::Readiness& readiness);
QString entryQ(std::int64_t remaining);
QString entryProgress(std::int64_t count);
QString endMeta(std::int64_t count, const QString& from, const QString& to);

struct Lean {
    QString lead;
    QString dom;
    QString mid;
    QString second;
    QString tail;
    QString joined() const { return lead + dom + mid + second + tail; }
};
Lean endLean(const ThinkingLabComputer::Facts& facts);
QString endLeanSub(const ThinkingLabComputer::Facts& facts);
QString endCount(std::int64_t yes, std::int64_t played, std::int64_t fresh);
QString endCountSub(std::int64_t skipped);
QString endMove(const ThinkingLabComputer::Facts& facts);
QString sinceBody(std::int64_t added, const QStringList& changes);

struct Again {
    QString label;
    QString sub;
};
Again again(const ThinkingLabComputer::Cadence& cadence);

// "Rounded" (halves away from zero) and "one decimal" (printf's, binary ties to even) as texts.
QString rounded(double value);
QString oneDecimal(double value);

} // namespace ThinkingLabCopy
