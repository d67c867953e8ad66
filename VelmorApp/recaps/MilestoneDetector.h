#pragma once

#include "analysis/PatternLabelCatalog.h"
#include "core/TileCanvas.h"

#include <QDateTime>
#include <QList>
#include <QString>

class MilestoneStore;

// Finds anniversaries, prompt totals, personal bests and first pattern days on today's tiles, each
// once thanks to a high-water mark in the milestone store, and queues them. Main thread only.
namespace MilestoneDetector {

// Runs the four checks (anniversary, total prompts, personal best, first pattern hit) and answers
// how many milestones the store accepted.
int runAllChecks(const QList<TileCanvas::Tile>& today);
int runAllChecks(const QList<TileCanvas::Tile>& today, MilestoneStore& store);

// The text under which a celebrated pattern is remembered.
QString patternStorageKey(const PatternLabelCatalog::PatternCode& code);

// Whole local calendar days from `from` to `to` (negative when `to` is earlier).
qint64 daysBetween(const QDateTime& from, const QDateTime& to);

} // namespace MilestoneDetector
