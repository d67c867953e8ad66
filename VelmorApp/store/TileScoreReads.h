#pragma once

#include "core/DailyTileView.h"
#include "store/Database.h"

#include <QList>

// The tile rule's score reads for many prompts in one visit to the store's queue: the answers
// Database::promptScores gives one prompt at a time, looked up by id.
namespace TileScoreReads {

DailyTileView::ScoresOf scoresOf(Database& database, const QList<Database::PromptRow>& prompts);

} // namespace TileScoreReads
