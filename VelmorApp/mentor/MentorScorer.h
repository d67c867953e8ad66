#pragma once

#include <QString>

#include <optional>

class PondrelLlmClient;

// Asks the scoring service which measure a draft is weakest on. Keeps no state.
namespace MentorScorer {

// The measure key the service judges weakest, or none: for a draft under 8 characters (no request
// is made), for an answer that names none or names a key outside the four measures, and for every
// failure (logged). Only the first 4,000 characters are sent. Blocks on the network: call it on a
// worker thread. Never throws.
std::optional<QString> weakestDimension(const QString& prompt, const PondrelLlmClient& client);
std::optional<QString> weakestDimension(const QString& prompt);

} // namespace MentorScorer
