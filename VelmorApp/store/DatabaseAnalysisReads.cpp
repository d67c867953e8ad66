// Reads of one day's stored analysis.

#include "Database.h"
#include "Statement.h"

std::optional<RewriteSuggestion> Database::rewriteSuggestionForDate(const QString& isoDate) {
    return readOnQueue(std::optional<RewriteSuggestion>(), [&](sqlite3* handle) -> std::optional<RewriteSuggestion> {
        Statement read(handle, "SELECT rewrite_original_prompt, rewrite_rewritten_prompt, rewrite_dimension, "
                               "rewrite_explanation FROM daily_analyses WHERE date = ? LIMIT 1;");
        read.bindText(1, isoDate);
        if (!read.nextRow())
            return std::nullopt;
        for (int column = 0; column < 4; ++column)
            if (read.isNull(column))
                return std::nullopt;
        return RewriteSuggestion{read.text(0), read.text(1), read.text(2), read.text(3)};
    });
}
