#pragma once

#include "analysis/Analyzer.h"

#include <QStringList>
#include <cstdio>

// "--rescore-all-history": opens the store, re-scores every real stored prompt, uploads the
// corrected history and prints "rescore-all-history: re-scored <done>/<total> prompts". Its progress
// goes to the log, which standard error mirrors as it happens. Exits with status 0, or 1 with the reason on
// standard error when the store cannot be opened.
namespace RescoreAllHistoryRunner {

int run(const QStringList& arguments);
// The same with given collaborators and output streams. Call on the main thread: the re-scoring
// runs on a worker while this thread turns its event loop.
int runWith(const Analyzer::ScoringServices& services, std::FILE* out, std::FILE* err);

} // namespace RescoreAllHistoryRunner
