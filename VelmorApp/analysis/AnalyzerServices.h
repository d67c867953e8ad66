#pragma once

#include "analysis/Analyzer.h"

#include <QString>
#include <exception>

class CohortClient;
class PondrelLlmClient;

// The collaborators of one analyzer call, each resolved to its default when the caller left it
// empty. Internal to the analyzer's sources.
namespace Analyzer::detail {

Database& storeOf(const ScoringServices& services);
const PondrelLlmClient& clientOf(const ScoringServices& services);
CohortClient& cohortOf(const ScoringServices& services);
// Each member the caller's, else the installed one (possibly empty).
HistoryHandOffs handOffsOf(const ScoringServices& services);

} // namespace Analyzer::detail
