#include "MentorScorer.h"

#include "Platform/foundation/Text.h"
#include "core/DayKeys.h"
#include "core/Logger.h"
#include "core/Rubric.h"
#include "services/PondrelLlmClient.h"

#include <exception>

namespace MentorScorer {

namespace {
constexpr qsizetype minimumCharacters = 8;
constexpr qsizetype maximumCharacters = 4000;
} // namespace

std::optional<QString> weakestDimension(const QString& prompt, const PondrelLlmClient& client) {
    const QString text = prompt.trimmed();
    if (Text::graphemeCount(text) < minimumCharacters)
        return std::nullopt;
    try {
        std::optional<QString> measure = client.mentorWeakestDimension(
            Analyzer::todayISODate(), Text::graphemePrefix(text, maximumCharacters));
        // Any other key would give the panel a lens it has no chip, colour or name for.
        if (measure && !Rubric::dimensions().contains(*measure))
            return std::nullopt;
        return measure;
    } catch (const std::exception& error) {
        Logger::log(QStringLiteral("MentorScorer: pondrel llm call failed: ") +
                    QString::fromUtf8(error.what()));
    } catch (...) {
        Logger::log(QStringLiteral("MentorScorer: pondrel llm call failed: unknown error"));
    }
    return std::nullopt;
}

std::optional<QString> weakestDimension(const QString& prompt) {
    return weakestDimension(prompt, PondrelLlmClient::shared());
}

} // namespace MentorScorer
