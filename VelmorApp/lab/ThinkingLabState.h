#pragma once

#include "lab/ThinkingLabComputer.h"
#include "lab/ThinkingLabRound.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTimeZone>

#include <functional>
#include <optional>

class Analytics;
class Database;
class UserDefaults;

// What the lab view decides, without a window: the prompts last read, the round in play, its frozen
// prompts and facts, and the page shown. The view draws the `Page` that `render()` returns and hands
// its clicks back. GUI thread only.
class ThinkingLabState {
public:
    using Clock = std::function<QDateTime()>;

    // Page 7 is the finish page; 0 to 6 are the steps.
    static constexpr std::int64_t finishIndex = 7;
    static constexpr std::int64_t minimumPrompts = 10;

    struct Page {
        enum class Kind { gate, question, answered, locked, finish };
        Kind kind = Kind::gate;
        std::int64_t viewIndex = 0;

        // Gate: the live prompt count and the card's texts.
        std::int64_t have = 0;
        QString meta; // gate: "You're at n"; steps: the step line; finish: the period line
        QString gateQuestion;
        QString gateProgress;

        // Steps.
        std::optional<ThinkingLabComputer::Step> step;
        std::optional<ThinkingLabComputer::Answer> answer; // answered page
        bool hit = false;
        std::optional<ThinkingLabComputer::Readiness> readiness; // lock page
        bool revisit = false;                                    // a lock page of a passed step

        // Finish.
        QString firstDay; // "yyyy-MM-dd" of the first and last frozen prompt
        QString lastDay;
        std::optional<QString> sinceDate; // the since card, when the round has a previous snapshot
        QString sinceBody;
        std::int64_t hits = 0;
        std::int64_t answered = 0;
        std::int64_t skipped = 0;
        QString countLine;
        QString countSub;
        QList<std::optional<bool>> chips; // per entry: hit, miss, or none when skipped
        ThinkingLabComputer::Cadence cadence;
        bool playAgainEnabled = false;
        QString againLabel;
        QString againSub;
    };

    ThinkingLabState(UserDefaults& defaults, Clock clock, QTimeZone zone);

    // Loads the stored round or starts one from `livePrompts` (10 or more), then renders.
    Page reload(const QList<ThinkingLabComputer::Prompt>& livePrompts);
    // The same after reading the store, then "thinking_lab_viewed" with the live count.
    Page reload(Database& database, Analytics& analytics);

    // Rebuilds the page for `viewIndex`; the first finish page of a round finishes it.
    Page render();

    bool canShow(std::int64_t index) const;
    // None when navigation does not allow `index`.
    std::optional<Page> show(std::int64_t index);
    // Records a guess for the next step; none when the step is not the next one or there is no round.
    std::optional<bool> commit(ThinkingLabComputer::Step step, const ThinkingLabComputer::Answer& answer);
    // Passes a locked step and moves on; none when there is no round or the page cannot be shown.
    std::optional<Page> skip(ThinkingLabComputer::Step step);
    // Replaces the round with a new one from the live prompts and opens its first step.
    Page playAgain();

    // The progress strip's cursor: 8 once finished, else the number of entries.
    std::int64_t stripCursor() const;

    const QList<ThinkingLabComputer::Prompt>& livePrompts() const { return livePrompts_; }
    const std::optional<ThinkingLabRound>& round() const { return round_; }
    const QList<ThinkingLabComputer::Prompt>& prompts() const { return prompts_; }
    const std::optional<ThinkingLabComputer::Facts>& facts() const { return facts_; }
    std::int64_t viewIndex() const { return viewIndex_; }

private:
    // A round with its frozen prompts and their facts, ready to play.
    struct Adopted {
        ThinkingLabRound round;
        QList<ThinkingLabComputer::Prompt> prompts;
        std::optional<ThinkingLabComputer::Facts> facts;
    };

    QString todayKey() const;
    void adopt(ThinkingLabRound round);
    void take(Adopted adopted);
    // The stored round, decoded and with its facts; none when nothing (valid) is stored.
    std::optional<Adopted> loadStored() const;
    // `stored` is asked only when there are enough live prompts to play.
    Page reload(const QList<ThinkingLabComputer::Prompt>& livePrompts,
                const std::function<std::optional<Adopted>()>& stored);
    Page finishPage();
    // New prompts for the since card: the count's growth, or the frozen prompts of later days.
    std::int64_t promptsAddedSince(const ThinkingLabComputer::Snapshot& snapshot) const;

    UserDefaults& defaults_;
    Clock clock_;
    QTimeZone zone_;

    QList<ThinkingLabComputer::Prompt> livePrompts_;
    std::optional<ThinkingLabRound> round_;
    QList<ThinkingLabComputer::Prompt> prompts_;
    std::optional<ThinkingLabComputer::Facts> facts_;
    std::int64_t viewIndex_ = 0;
};
