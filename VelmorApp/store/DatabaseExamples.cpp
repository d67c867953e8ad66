// Growth rewrites, and the user's own prompts shown back as worked examples of a measure.

#include "Database.h"
#include "Platform/foundation/Iso8601.h"
#include "Platform/foundation/Text.h"
#include "Statement.h"
#include "core/Rubric.h"
#include "core/PromptCallbackSelector.h"

namespace {

// An example quotes the raw prompt on screen: long enough to stand alone, and free of personal data.
// The cheap tests run first so the name tagger sees only texts that passed them.
bool isShareable(const QString& text) {
    return Text::graphemeCount(text) >= 40 && PromptCallbackSelector::passesPIIGate(text);
}

} // namespace

void Database::setGrowthRewrite(std::int64_t promptId, const QString& dimension, const QString& rewritten,
                                const QString& explanation) {
    const QString now = Iso8601::velmor().string(now_());
    quietlyOnQueue([&](sqlite3* handle) {
        Statement store(
            handle, "INSERT OR REPLACE INTO prompt_growth_rewrites (prompt_id, dimension, rewritten_text, "
                    "explanation, created_at) VALUES (?, ?, ?, ?, ?);");
        store.bindInt64(1, promptId)
            .bindText(2, dimension)
            .bindText(3, rewritten)
            .bindText(4, explanation)
            .bindText(5, now);
        store.nextRow();
    });
}

std::optional<Database::DidWellExample> Database::recentDidWellExample(const QString& dimension,
                                                                       int lookback) {
    if (!Rubric::dimensions().contains(dimension))
        return std::nullopt;
    // The query holds the queue; the gate runs afterwards on the caller's thread, so a slow tagger
    // never holds up other store calls.
    const QList<DidWellExample> candidates = readOnQueue(QList<DidWellExample>(), [&](sqlite3* handle) {
        Statement read(handle,
                       // Walking the prompts newest first stops after `lookback` matches; joined the
                       // other way round every score row of the lens is sorted first (100 times slower).
                       "SELECT p.id, p.ts, p.source, p.text, d.rationale FROM prompts p\n"
                       "CROSS JOIN prompt_top_dimensions d ON d.prompt_id = p.id\n"
                       "WHERE d.dimension = ? AND d.rationale IS NOT NULL\n"
                       "ORDER BY p.ts DESC LIMIT ?;");
        read.bindText(1, dimension).bindInt(2, lookback);
        QList<DidWellExample> rows;
        while (read.nextRow())
            rows.append({read.int64(0), read.text(1), read.text(2), read.text(3), read.text(4)});
        return rows;
    });
    for (const DidWellExample& candidate : candidates)
        if (isShareable(candidate.promptText) &&
            !PromptCallbackSelector::isOpaqueExemplar(candidate.promptText))
            return candidate;
    return std::nullopt;
}

std::optional<Database::CouldGrowExample> Database::recentCouldGrowExample(const QString& dimension,
                                                                           int lookback) {
    if (!Rubric::dimensions().contains(dimension))
        return std::nullopt;
    const QList<CouldGrowExample> candidates = readOnQueue(QList<CouldGrowExample>(), [&](sqlite3* handle) {
        Statement read(handle, "SELECT p.id, p.ts, p.source, p.text, g.rewritten_text, g.explanation\n"
                               "FROM prompt_growth_rewrites g\n"
                               "JOIN prompts p ON p.id = g.prompt_id\n"
                               "WHERE g.dimension = ?\n"
                               "ORDER BY g.created_at DESC LIMIT ?;");
        read.bindText(1, dimension).bindInt(2, lookback);
        QList<CouldGrowExample> rows;
        while (read.nextRow())
            rows.append(
                {read.int64(0), read.text(1), read.text(2), read.text(3), read.text(4), read.text(5)});
        return rows;
    });
    for (const CouldGrowExample& candidate : candidates)
        if (isShareable(candidate.originalPrompt))
            return candidate;
    return std::nullopt;
}
