#pragma once

#include "core/DayKeys.h"
#include "core/Rubric.h"
#include "core/PracticeStreak.h"
#include "store/Database.h"

#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QString>
#include <exception>
#include <functional>
#include <optional>
#include <stdexcept>

class PondrelLlmClient;

// What the analyzer throws; what() is the readable description.
class AnalyzerError : public std::runtime_error {
public:
    enum class Kind { notEnoughPrompts, badJSON, upstream };

    static AnalyzerError notEnoughPrompts(int count);  // "only 2 prompts — need at least 3 to analyze"
    static AnalyzerError badJSON(const QString& text); // "model returned unparseable JSON: " + 240 characters
    static AnalyzerError upstream(std::exception_ptr underlying); // "upstream: " + its description

    Kind kind() const { return kind_; }
    int promptCount() const { return promptCount_; }              // notEnoughPrompts only
    const QString& text() const { return text_; }                 // badJSON only, whole
    std::exception_ptr underlying() const { return underlying_; } // upstream only
    QString description() const { return QString::fromUtf8(what()); }

private:
    AnalyzerError(Kind kind, const QString& description);

    Kind kind_;
    int promptCount_ = 0;
    QString text_;
    std::exception_ptr underlying_;
};

namespace Analyzer {

// A growth rewrite the roll-up picked for one measure.
struct GrowthExample {
    int promptIndex = 0; // position in the day's list
    QString rewritten;
    QString explanation;
    bool operator==(const GrowthExample&) const = default;
};

// The result of one scoring pass. Prompt indexes are positions in the list of rows that was sent.
struct ScoredResponse {
    QMap<QString, int> scores; // the aggregate of promptScores
    std::optional<QString> focusDimension;
    std::optional<QString> strengthDimension;
    QMap<int, QString> promptDimensions;
    QMap<int, QString> promptRationales;
    PromptScores promptScores;
    QMap<QString, GrowthExample> growthExamples;
    std::optional<int> callbackPromptIndex;
    std::optional<QString> callbackRationale;
    std::optional<int> rewritePromptIndex;
    std::optional<QString> rewriteRewritten;
    std::optional<QString> rewriteExplanation;
    std::optional<QString> notesInternal;
    bool operator==(const ScoredResponse&) const = default;
};

// Where scoring hands stored scores on to the history client. Installed once by whoever owns that
// client; until then both do nothing.
struct HistoryHandOffs {
    // Asks for a debounced upload of the pending days. Runs on the main thread, returns at once.
    std::function<void()> syncUp;
    // Uploads every pending day now. Called on a worker thread and returns when the upload has
    // finished; it may hop to the main thread, whose event loop keeps turning meanwhile.
    std::function<void()> pushAll;
};
void installHistoryHandOffs(HistoryHandOffs handOffs);

// The collaborators of batch scoring and re-scoring; an empty field takes the default beside it.
struct ScoringServices {
    Database* store = nullptr;                // Database::shared()
    const PondrelLlmClient* client = nullptr; // PondrelLlmClient::shared(), created when first needed
    HistoryHandOffs history;                  // each empty member: the installed one
};

// Scores stored prompts and stores each answer, day by day (ascending) in requests of at most 20.
// A request rejected as bad input (400, 413, 422) is resent prompt by prompt and a prompt still
// rejected alone is quarantined; an account failure (401, 403, signed out) quarantines nothing.
// Returns how many scores were stored; asks for a history upload when any was. Every failure is
// AnalyzerError::upstream, after the scores of earlier requests were stored. Blocks: worker threads.
int scoreBatch(const QList<Database::PromptRow>& prompts);
int scoreBatch(const QList<Database::PromptRow>& prompts, const ScoringServices& services);

// The measure a practice works on, and the one of the user's active practice (read on every call).
QString practiceDimension(PracticeStreak practice);
QString activePracticeDimension();

// Sends every real stored prompt through batch scoring again, 20 at a time, then uploads the
// history. Never throws: the first failing slice ends the loop. Blocks: worker threads.
struct RescoreProgress {
    int done = 0;  // prompts whose scores were stored
    int total = 0; // prompts found
    bool operator==(const RescoreProgress&) const = default;
};
RescoreProgress rescoreAllHistory();
RescoreProgress rescoreAllHistory(const ScoringServices& services);

} // namespace Analyzer
