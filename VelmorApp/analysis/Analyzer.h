#pragma once

#include "analysis/DayRollup.h"
#include "core/DayKeys.h"
#include "core/PracticeStreak.h"
#include "core/Rubric.h"
#include "core/GreetingHeadline.h"
#include "core/PromptCallback.h"
#include "core/RewriteSuggestion.h"
#include "store/Database.h"

#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QString>
#include <QVariantMap>
#include <exception>
#include <functional>
#include <optional>
#include <stdexcept>

class CohortClient;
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
    // Reports an outcome of the daily analysis as a history diagnostic. Runs on the main thread.
    std::function<void(const QString& outcome, const QString& stage, const QVariantMap& properties)> diagnostic;
};
void installHistoryHandOffs(HistoryHandOffs handOffs);

// The collaborators of batch scoring and re-scoring; an empty field takes the default beside it.
struct ScoringServices {
    Database* store = nullptr;                // Database::shared()
    const PondrelLlmClient* client = nullptr; // PondrelLlmClient::shared(), created when first needed
    HistoryHandOffs history;                  // each empty member: the installed one
    CohortClient* cohort = nullptr;           // CohortClient::shared()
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

// One analysed day, as stored (the strength measure is returned but has no column).
struct AnalysisResult {
    QString date;
    int promptCount = 0;
    QMap<QString, int> scores;
    std::optional<QString> focusDimension;
    std::optional<QString> strengthDimension;
    std::optional<QString> tip;
    std::optional<QString> notesInternal;
    std::optional<GreetingHeadline> greeting;
    std::optional<PromptCallback> promptCallback;
    std::optional<RewriteSuggestion> rewriteSuggestion;
    bool operator==(const AnalysisResult&) const = default;
};

// Turns the real prompts of one local day into its stored analysis: scores what is unscored and
// asks for a roll-up of the day (or, when that road fails, scores the whole day again), asks for a
// coaching headline, picks a call-back and a rewrite, stores the day as "v0.2", requests a history
// upload and sends the day's measure shares to the cohort service. A day with fewer than 3 real
// prompts gets a placeholder row (a restored row is kept) and AnalyzerError::notEnoughPrompts.
// Throws CancellationError while an update install is reserved, the full-batch error when both
// roads fail, or the store's DBError when the day cannot be stored. Blocks: worker threads.
AnalysisResult analyze(const QString& date, GreetingHeadline::Mode mode);
AnalysisResult analyze(const QString& date, GreetingHeadline::Mode mode, const ScoringServices& services);

// The service's answer to a day roll-up, checked member by member.
struct RollupResponse {
    std::optional<QString> focusDimension;
    std::optional<QString> strengthDimension;
    std::optional<int> callbackPromptIndex; // any integer; the range is checked by its user
    std::optional<QString> callbackRationale;
    std::optional<int> rewritePromptIndex;
    std::optional<QString> rewriteRewritten;
    std::optional<QString> rewriteExplanation;
    QMap<QString, GrowthExample> growthExamples;
    std::optional<QString> notesInternal;
    bool operator==(const RollupResponse&) const = default;
};

// The split first pass: scores the day's unscored prompts, then asks the service for one roll-up
// of the whole day. Throws the delta scoring's error, AnalyzerError::badJSON (nothing scored, no
// candidate, an answer that is no JSON object) or the roll-up request's error. Blocks.
ScoredResponse runPass1Split(const QString& date, const QList<Database::PromptRow>& prompts,
                             const QString& activePractice);
ScoredResponse runPass1Split(const QString& date, const QList<Database::PromptRow>& prompts,
                             const QString& activePractice, const ScoringServices& services);

// At most 12 prompts (ascending position) whose redacted text may go to the service: the best
// qualifying prompt of each measure, then the weakest on the active practice. `promptDimensions`
// and `aggregate` are accepted for the caller's convenience and not consulted.
QList<Rubric::DayRollupCandidate> selectDayRollupCandidates(const QList<Database::PromptRow>& prompts,
                                                            const QMap<int, QString>& promptDimensions,
                                                            const PromptScores& promptScores,
                                                            const QString& activePractice,
                                                            const QMap<QString, int>& aggregate);

// A JSON object from a service answer, a Markdown code fence around it allowed. Throws
// AnalyzerError::badJSON carrying the text as received.
QJsonObject parseJSONObject(const QString& text);
// Only text that is no JSON object fails; a bad member drops only itself.
RollupResponse parseRollupResponse(const QString& text, const QList<Database::PromptRow>& prompts);

// The day's call-back and rewrite suggestion from the first pass's picks; none whenever a pick is
// missing, out of range or refused. buildRewrite uses up today's offer when it returns one.
std::optional<PromptCallback> buildCallback(const ScoredResponse& scored, const QList<Database::PromptRow>& prompts);
std::optional<PromptCallback> buildCallback(const ScoredResponse& scored, const QList<Database::PromptRow>& prompts,
                                            const ScoringServices& services);
std::optional<RewriteSuggestion> buildRewrite(const ScoredResponse& scored,
                                              const QList<Database::PromptRow>& prompts);
std::optional<RewriteSuggestion> buildRewrite(const ScoredResponse& scored,
                                              const QList<Database::PromptRow>& prompts,
                                              const ScoringServices& services);

// Sends the day's weighted measure shares to the cohort service in the background; a day without
// weight is logged and skipped. Never fails.
void submitCohortDistribution(const QString& date, const QList<Database::PromptRow>& prompts,
                              const ScoredResponse& scored);
void submitCohortDistribution(const QString& date, const QList<Database::PromptRow>& prompts,
                              const ScoredResponse& scored, const ScoringServices& services);

} // namespace Analyzer
