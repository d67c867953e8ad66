#include "ThinkingLabState.h"

#include "core/Analytics.h"
#include "core/DayKeys.h"
#include "lab/ThinkingLabCopy.h"
#include "store/Database.h"

#include <QFuture>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>

using namespace ThinkingLabComputer;

namespace {

// The store's rows, as the computer reads them.
QList<Prompt> labPrompts(const QList<Database::LabPromptRow>& rows) {
    QList<Prompt> prompts;
    prompts.reserve(rows.size());
    for (const Database::LabPromptRow& row : rows)
        prompts.append({row.ts, row.im, row.tm, row.bo, row.q});
    return prompts;
}

} // namespace

ThinkingLabState::ThinkingLabState(UserDefaults& defaults, Clock clock, QTimeZone zone)
    : defaults_(defaults), clock_(std::move(clock)), zone_(std::move(zone)) {}

QString ThinkingLabState::todayKey() const {
    return Analyzer::todayISODate(clock_(), zone_);
}

void ThinkingLabState::adopt(ThinkingLabRound round) {
    Adopted adopted;
    adopted.prompts = round.promptList();
    adopted.facts = compute(adopted.prompts, clock_(), zone_);
    adopted.round = std::move(round);
    take(std::move(adopted));
}

void ThinkingLabState::take(Adopted adopted) {
    round_ = std::move(adopted.round);
    prompts_ = std::move(adopted.prompts);
    facts_ = std::move(adopted.facts);
}

std::optional<ThinkingLabState::Adopted> ThinkingLabState::loadStored() const {
    auto stored = ThinkingLabRound::load(defaults_);
    if (!stored)
        return std::nullopt;
    Adopted adopted;
    adopted.prompts = stored->promptList();
    adopted.facts = compute(adopted.prompts, clock_(), zone_);
    adopted.round = std::move(*stored);
    return adopted;
}

ThinkingLabState::Page ThinkingLabState::reload(const QList<Prompt>& livePrompts) {
    return reload(livePrompts, [this] { return loadStored(); });
}

ThinkingLabState::Page ThinkingLabState::reload(const QList<Prompt>& livePrompts,
                                                const std::function<std::optional<Adopted>()>& stored) {
    livePrompts_ = livePrompts;
    if (livePrompts_.size() < minimumPrompts) {
        // The stored round stays untouched and is continued once there are enough prompts again.
        round_.reset();
        facts_.reset();
        prompts_.clear();
        return render();
    }
    if (auto adopted = stored()) {
        take(std::move(*adopted));
    } else {
        ThinkingLabRound fresh(livePrompts_, todayKey(), ThinkingLabRound::loadSnapshot(defaults_));
        fresh.save(defaults_);
        adopt(std::move(fresh));
    }
    viewIndex_ = std::min<std::int64_t>(round_->entries.size(), finishIndex);
    return render();
}

ThinkingLabState::Page ThinkingLabState::reload(Database& database, Analytics& analytics) {
    // The store's read runs on a worker of the pool while this thread decodes the stored round and
    // computes its facts, so a resumed round costs the longer of the two rather than their sum.
    QFuture<QList<Database::LabPromptRow>> read =
        QtConcurrent::run([&database] { return database.scoredPromptsForLab(); });
    std::optional<Adopted> stored = loadStored();
    const QList<Prompt> live = labPrompts(read.result());
    Page page = reload(live, [&stored] { return std::move(stored); });
    analytics.track(QStringLiteral("thinking_lab_viewed"),
                    QVariantMap{{QStringLiteral("prompts"), qint64(live.size())}});
    return page;
}

ThinkingLabState::Page ThinkingLabState::render() {
    Page page;
    if (!facts_ || !round_ || livePrompts_.size() < minimumPrompts) {
        const std::int64_t n = livePrompts_.size();
        page.kind = Page::Kind::gate;
        page.viewIndex = viewIndex_;
        page.have = n;
        page.meta = QStringLiteral("You're at ") + QString::number(n);
        page.gateQuestion = ThinkingLabCopy::entryQ(std::max<std::int64_t>(minimumPrompts - n, 0));
        page.gateProgress = ThinkingLabCopy::entryProgress(n);
        return page;
    }
    const std::int64_t entries = round_->entries.size();
    if (viewIndex_ == finishIndex && entries == finishIndex)
        return finishPage();

    viewIndex_ = std::min<std::int64_t>(viewIndex_, finishIndex - 1);
    const Step step = allSteps[std::size_t(viewIndex_)];
    page.viewIndex = viewIndex_;
    page.step = step;
    if (viewIndex_ < entries) {
        const ThinkingLabRound::Entry& entry = round_->entries[viewIndex_];
        const auto answer = entry.answer ? entry.answer->answer() : std::nullopt;
        if (answer) {
            page.kind = Page::Kind::answered;
            page.answer = answer;
            page.hit = entry.hit.value_or(false);
        } else {
            page.kind = Page::Kind::locked;
            page.revisit = true;
            page.readiness = readiness(step, *facts_, prompts_, zone_);
        }
        page.meta = ThinkingLabCopy::metaAnswered(int(viewIndex_) + 1);
        return page;
    }
    const Readiness ready = readiness(step, *facts_, prompts_, zone_);
    if (ready.ok) {
        page.kind = Page::Kind::question;
    } else {
        page.kind = Page::Kind::locked;
        page.readiness = ready;
    }
    page.meta = ThinkingLabCopy::metaStep(int(viewIndex_) + 1);
    return page;
}

ThinkingLabState::Page ThinkingLabState::finishPage() {
    if (!round_->finished) {
        round_->finished = true;
        round_->save(defaults_);
        ThinkingLabRound::saveSnapshot(Snapshot(*facts_, todayKey()), defaults_);
    }
    const Facts& facts = *facts_;
    Page page;
    page.kind = Page::Kind::finish;
    page.viewIndex = finishIndex;
    page.firstDay = facts.first ? Analyzer::todayISODate(*facts.first, zone_) : QString();
    page.lastDay = facts.last ? Analyzer::todayISODate(*facts.last, zone_) : QString();
    page.meta = ThinkingLabCopy::endMeta(facts.count, page.firstDay, page.lastDay);
    if (const auto& previous = round_->previousSnapshot) {
        page.sinceDate = previous->date;
        page.sinceBody =
            ThinkingLabCopy::sinceBody(promptsAddedSince(*previous), changesSince(*previous, facts));
    }
    for (const ThinkingLabRound::Entry& e : round_->entries) {
        page.chips.append(e.hit);
        if (e.hit) {
            ++page.answered;
            page.hits += *e.hit ? 1 : 0;
        }
    }
    page.skipped = round_->entries.size() - page.answered;
    page.countLine = ThinkingLabCopy::endCount(page.hits, page.answered, page.answered - page.hits);
    page.countSub = ThinkingLabCopy::endCountSub(page.skipped);
    page.cadence = cadence(prompts_, livePrompts_, clock_(), zone_);
    page.playAgainEnabled = page.cadence.kind != Cadence::Kind::building;
    const ThinkingLabCopy::Again again = ThinkingLabCopy::again(page.cadence);
    page.againLabel = again.label;
    page.againSub = again.sub;
    return page;
}

std::int64_t ThinkingLabState::promptsAddedSince(const Snapshot& snapshot) const {
    const std::int64_t difference = std::max<std::int64_t>(facts_->count - snapshot.count, 0);
    // The store prunes prompts after 60 days, so the two counts can match after months of prompting;
    // the frozen prompts of days after the snapshot's day are new whatever was pruned.
    if (!Database::isStrictHistoryISODate(snapshot.date))
        return difference;
    const QDateTime nextDay =
        QDate::fromString(snapshot.date, QStringLiteral("yyyy-MM-dd")).addDays(1).startOfDay(zone_);
    if (!nextDay.isValid())
        return difference;
    std::int64_t later = 0;
    for (const Prompt& p : prompts_)
        later += p.ts >= nextDay ? 1 : 0;
    return std::max(difference, later);
}

bool ThinkingLabState::canShow(std::int64_t index) const {
    const std::int64_t entries = round_ ? round_->entries.size() : 0;
    return index >= 0 && index <= finishIndex && index <= entries;
}

std::optional<ThinkingLabState::Page> ThinkingLabState::show(std::int64_t index) {
    if (!canShow(index))
        return std::nullopt;
    viewIndex_ = index;
    return render();
}

std::optional<bool> ThinkingLabState::commit(Step step, const Answer& answer) {
    if (!round_ || !facts_ || position(step) != round_->entries.size())
        return std::nullopt;
    const bool hit = matches(answer, step, *facts_);
    round_->entries.append(
        ThinkingLabRound::Entry{position(step), ThinkingLabRound::AnswerRecord(answer), hit});
    round_->save(defaults_);
    return hit;
}

std::optional<ThinkingLabState::Page> ThinkingLabState::skip(Step step) {
    if (!round_)
        return std::nullopt;
    if (position(step) == round_->entries.size())
        round_->entries.append(ThinkingLabRound::Entry{position(step), std::nullopt, std::nullopt});
    round_->save(defaults_);
    return show(viewIndex_ + 1);
}

ThinkingLabState::Page ThinkingLabState::playAgain() {
    // The button is offered only once 25 prompts were added; a new round never starts below the gate.
    if (livePrompts_.size() < minimumPrompts)
        return render();
    ThinkingLabRound fresh(livePrompts_, todayKey(), ThinkingLabRound::loadSnapshot(defaults_));
    fresh.save(defaults_);
    adopt(std::move(fresh));
    viewIndex_ = 0;
    return render();
}

std::int64_t ThinkingLabState::stripCursor() const {
    if (!round_)
        return 0;
    return round_->finished ? finishIndex + 1 : round_->entries.size();
}
