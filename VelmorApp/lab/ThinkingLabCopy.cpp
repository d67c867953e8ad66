#include "ThinkingLabCopy.h"

#include <cmath>
#include <cstdio>

namespace ThinkingLabCopy {

using namespace ThinkingLabComputer;

namespace {

QString persona(Lens lens) {
    switch (lens) {
    case Lens::im:
        return QStringLiteral("the Researcher");
    case Lens::tm:
        return QStringLiteral("the Planner");
    case Lens::bo:
        return QStringLiteral("the Explorer");
    case Lens::q:
        return QStringLiteral("the Analyst");
    }
    return {};
}

QString bandLabel(StrengthBand band) {
    switch (band) {
    case StrengthBand::modest:
        return QStringLiteral("modest (2)");
    case StrengthBand::solid:
        return QStringLiteral("solid (3)");
    case StrengthBand::strong:
        return QStringLiteral("strong (4–5)");
    }
    return {};
}

QString partPhrase(DayPart part) {
    switch (part) {
    case DayPart::morning:
        return QStringLiteral("the morning");
    case DayPart::afternoon:
        return QStringLiteral("the afternoon");
    case DayPart::evening:
        return QStringLiteral("the evening");
    }
    return {};
}

QString moveLine(Lens lens) {
    switch (lens) {
    case Lens::im:
        return QStringLiteral("what do we actually know here?");
    case Lens::tm:
        return QStringLiteral("what are the steps, in order?");
    case Lens::bo:
        return QStringLiteral("what other angles should I look at?");
    case Lens::q:
        return QStringLiteral("what do the numbers say?");
    }
    return {};
}

QString num(std::int64_t n) {
    return QString::number(n);
}

double guessedShare(const LensMap<double>& guess, Lens lens) {
    return guess[lens];
}

} // namespace

// The C library's printf, not Qt's: Qt rounds the decimal text of a tie (6.25 to "6.3").
QString printed(const char* format, double value) {
    char buffer[400];
    std::snprintf(buffer, sizeof buffer, format, value);
    return QString::fromLatin1(buffer);
}

QString rounded(double value) {
    double r = std::round(value);
    if (r == 0)
        r = 0; // never "-0"
    return printed("%.0f", r);
}

QString oneDecimal(double value) {
    const QString text = printed("%.1f", value);
    return text == QLatin1String("-0.0") ? QStringLiteral("0.0") : text;
}

QString question(Step step, const Facts& facts) {
    switch (step) {
    case Step::mix:
        return QStringLiteral("What share of your prompts lead with each lens?");
    case Step::grammar:
        return QStringLiteral(
            "After an Information prompt, which lens do you think your next prompt usually leads with?");
    case Step::ceiling:
        return QStringLiteral("What's the highest score you've ever reached on ") + lensName(facts.gapLens) +
               QStringLiteral("?");
    case Step::pairs:
        return QStringLiteral("Which two lenses do you think you combine least in a single prompt?");
    case Step::strength:
        return lensName(facts.rarest) +
               QStringLiteral(
                   " is the lens you reach for least. When it does show up, how strong is it usually?");
    case Step::rhythm:
        return QStringLiteral("When do you think you're sharpest?");
    case Step::session:
        return QStringLiteral("Over one conversation, does your prompt quality climb, hold, or fade?");
    }
    return {};
}

QString metaStep(int number) {
    return QStringLiteral("Step ") + num(number) +
           QStringLiteral(" of 7 · guess first, then see your prompts");
}

QString metaAnswered(int number) {
    return QStringLiteral("Step ") + num(number) + QStringLiteral(" of 7 · as you answered it");
}

QString verdictDetail(Step step, const Facts& facts, const Answer& answer) {
    switch (step) {
    case Step::mix: {
        if (answer.kind != Answer::Kind::mix)
            return {};
        const LensMap<double> guess = normalisedMix(answer.mix);
        double sum = 0;
        for (Lens l : allLenses)
            sum += std::abs(guessedShare(guess, l) - facts.mixPct[l]);
        return QStringLiteral("off by ") + rounded(sum * 0.25) + QStringLiteral(" points on average");
    }
    case Step::grammar: {
        const std::int64_t row = facts.rowTotals[Lens::im];
        const QString pct =
            row == 0 ? QStringLiteral("0")
                     : rounded(double(facts.transitions[Lens::im][facts.afterInfo]) * 100.0 / double(row));
        return QStringLiteral("after Information you most often go to ") + lensName(facts.afterInfo) +
               QStringLiteral(" (") + pct + QStringLiteral("%)");
    }
    case Step::ceiling: {
        const Ceiling& c = facts.ceiling[facts.gapLens];
        return QStringLiteral("your best ") + lensName(facts.gapLens) + QStringLiteral(" is ") + num(c.best) +
               QStringLiteral(" (") + num(c.hits) + QStringLiteral("×) · you usually sit at ") + num(c.usual);
    }
    case Step::pairs: {
        Pair shown = facts.rarePair;
        qsizetype tied = 0;
        for (const Pair& p : facts.pairs) {
            if (p.count != facts.rarePair.count)
                continue;
            ++tied;
            if (answer.kind == Answer::Kind::pair &&
                ((p.a == answer.lens && p.b == answer.lens2) || (p.a == answer.lens2 && p.b == answer.lens)))
                shown = p;
        }
        const QString name = lensName(shown.a) + QStringLiteral(" + ") + lensName(shown.b);
        const QString share = oneDecimal(shown.pct) + QStringLiteral("% of prompts");
        if (tied > 1)
            return name + QStringLiteral(" tied for quietest · ") + share;
        return QStringLiteral("your quietest pairing is ") + name + QStringLiteral(" · ") + share;
    }
    case Step::strength: {
        const StrengthCounts& s = facts.strengthCounts;
        return lensName(facts.rarest) + QStringLiteral(" usually lands ") + bandLabel(facts.strengthAnswer) +
               QStringLiteral(" · ") + num(s.modest) + QStringLiteral(" modest · ") + num(s.solid) +
               QStringLiteral(" solid · ") + num(s.strong) + QStringLiteral(" strong");
    }
    case Step::rhythm:
        if (!facts.sharpestHour || !facts.partAnswer)
            return QStringLiteral("your prompts don't cover enough hours yet");
        return QStringLiteral("your sharpest hour is ") + num(*facts.sharpestHour) +
               QStringLiteral(":00 · ") + partPhrase(*facts.partAnswer);
    case Step::session: {
        const QString verb = facts.sessionAnswer == SessionShape::climbs  ? QStringLiteral("climb")
                             : facts.sessionAnswer == SessionShape::fades ? QStringLiteral("fade")
                                                                          : QStringLiteral("hold steady");
        const SessionCounts& c = facts.sessionCounts;
        return QStringLiteral("your conversations mostly ") + verb + QStringLiteral(" (") + num(c.climbs) +
               QStringLiteral(" climb · ") + num(c.holds) + QStringLiteral(" hold · ") + num(c.fades) +
               QStringLiteral(" fade of your last ") + num(facts.sessions.size()) + QStringLiteral(")");
    }
    }
    return {};
}

QString insight(Step step, const Facts& facts, const Answer& answer) {
    switch (step) {
    case Step::mix: {
        if (answer.kind != Answer::Kind::mix)
            return {};
        const LensMap<double> guess = normalisedMix(answer.mix);
        Lens gap = Lens::im;
        for (Lens l : allLenses)
            if (std::abs(guess[l] - facts.mixPct[l]) > std::abs(guess[gap] - facts.mixPct[gap]))
                gap = l;
        const double guessed = std::round(guess[gap]);
        const double actual = std::round(facts.mixPct[gap]);
        const QString said = QStringLiteral("Biggest gap: ") + lensName(gap) +
                             QStringLiteral(". You guessed ") + rounded(guess[gap]) +
                             QStringLiteral("%; your prompts say ") + rounded(facts.mixPct[gap]) +
                             QStringLiteral("%.");
        // A guess that was right to the point gets no verdict on how it leans.
        if (actual == guessed)
            return said;
        return said + QStringLiteral(" ") +
               (actual < guessed ? QStringLiteral("You feel like you reach for it more than you do.")
                                 : QStringLiteral("You use it more than you give yourself credit for."));
    }
    case Step::grammar: {
        QString text = QStringLiteral("You switch lenses on ") + rounded(facts.switchPct) +
                       QStringLiteral("% of back-to-back prompts.");
        if (facts.breadthBegets && *facts.breadthBegets > 1.3)
            text += QStringLiteral(" And once Breadth starts, you stay with it ") +
                    oneDecimal(*facts.breadthBegets) + QStringLiteral("× longer than usual.");
        return text;
    }
    case Step::ceiling:
        return QStringLiteral("You've done ") + num(facts.ceiling[facts.gapLens].best) +
               QStringLiteral(" on ") + lensName(facts.gapLens) +
               QStringLiteral(" before, so you can do it again. Look at the prompts that got there and "
                              "borrow from them.");
    case Step::pairs:
        return QStringLiteral("You've rarely put ") + lensName(facts.rarePair.a) + QStringLiteral(" and ") +
               lensName(facts.rarePair.b) +
               QStringLiteral(
                   " in the same prompt. Trying it once is an easy way to ask a kind of question you "
                   "haven't asked yet.");
    case Step::strength: {
        const std::int64_t strong = facts.strengthCounts.strong;
        if (strong > 0)
            return QStringLiteral("You've landed ") + lensName(facts.rarest) +
                   QStringLiteral(" at 4 or 5 on ") + num(strong) + QStringLiteral(" prompt") +
                   (strong == 1 ? QString() : QStringLiteral("s")) +
                   QStringLiteral(". The strength is already there; you just don't call on it often.");
        return lensName(facts.rarest) + QStringLiteral(" hasn't reached 4 or 5 yet, so your next strong ") +
               lensName(facts.rarest) + QStringLiteral(" prompt will be a first.");
    }
    case Step::rhythm:
        if (facts.busiestHour && facts.sharpestHour && *facts.busiestHour != *facts.sharpestHour)
            return QStringLiteral("Your busiest hour is ") + num(*facts.busiestHour) +
                   QStringLiteral(":00 but your sharpest is ") + num(*facts.sharpestHour) +
                   QStringLiteral(":00. Bring the hard problem to ") + num(*facts.sharpestHour) +
                   QStringLiteral(":00.");
        return QStringLiteral(
            "Your busiest hour and your sharpest hour line up. Keep doing what you're doing.");
    case Step::session:
        if (facts.sessionAnswer == SessionShape::climbs)
            return QStringLiteral(
                "Your best thinking comes once you're warmed up. Give a hard problem more than one prompt.");
        if (facts.sessionAnswer == SessionShape::fades)
            return QStringLiteral(
                "Your best thinking comes early in a conversation. Ask the hard question first.");
        return QStringLiteral(
            "You hold steady across a conversation. What matters most is the level your first prompt sets.");
    }
    return {};
}

QString lockSubCount(const Readiness& readiness) {
    return QStringLiteral("It needs ") + num(readiness.need) + QStringLiteral(" ") + readiness.unit +
           QStringLiteral(" and you're at ") + num(readiness.have) +
           QStringLiteral(". It unlocks on its own. Nothing to do.");
}

QString entryQ(std::int64_t remaining) {
    if (remaining == 1)
        return QStringLiteral("One more prompt and the first question is ready.");
    return num(remaining) + QStringLiteral(" more prompts and the first question is ready.");
}

QString entryProgress(std::int64_t count) {
    return num(count) + QStringLiteral(" of 10 prompts");
}

QString endMeta(std::int64_t count, const QString& from, const QString& to) {
    return num(count) + QStringLiteral(" prompts · ") + from + QStringLiteral(" → ") + to;
}

Lean endLean(const Facts& facts) {
    return Lean{QStringLiteral("Mostly "), persona(facts.dominant), QStringLiteral(", with "),
                persona(facts.second), QStringLiteral(" close behind")};
}

QString endLeanSub(const Facts& facts) {
    return lensName(facts.dominant) + QStringLiteral(" leads ") + rounded(facts.mixPct[facts.dominant]) +
           QStringLiteral("% of your prompts, ") + lensName(facts.second) + QStringLiteral(" ") +
           rounded(facts.mixPct[facts.second]) + QStringLiteral("%. A lean, not a label.");
}

QString endCount(std::int64_t yes, std::int64_t, std::int64_t fresh) {
    if (fresh == 0)
        return QStringLiteral("Every one matched your guess. You read your own thinking clearly.");
    if (yes > 0)
        return QStringLiteral("You knew yourself well on ") + num(yes) + QStringLiteral(" of these. ") +
               (fresh == 1 ? QStringLiteral("One") : num(fresh)) +
               QStringLiteral(" showed you something new.");
    if (fresh == 1)
        return QStringLiteral("This one showed you something new.");
    return num(fresh) + QStringLiteral(" of these showed you something new.");
}

QString endCountSub(std::int64_t skipped) {
    QString text =
        QStringLiteral("The new ones are worth the most. Each one is a habit you hadn't noticed before.");
    if (skipped == 1)
        text += QStringLiteral(" 1 question will open as your prompts build up.");
    else if (skipped > 1)
        text += QStringLiteral(" ") + num(skipped) +
                QStringLiteral(" questions will open as your prompts build up.");
    return text;
}

QString endMove(const Facts& facts) {
    return QStringLiteral("One move for this week: your rarest lens is ") + lensName(facts.rarest) +
           QStringLiteral(" (") + rounded(facts.mixPct[facts.rarest]) +
           QStringLiteral("%). Next time, add one line: “") + moveLine(facts.rarest) + QStringLiteral("”");
}

QString sinceBody(std::int64_t added, const QStringList& changes) {
    QString text = num(added) + QStringLiteral(" new prompt") +
                   (added == 1 ? QString() : QStringLiteral("s")) + QStringLiteral(". ");
    if (changes.isEmpty())
        return text + QStringLiteral("Nothing has moved yet. It usually takes more prompts than this.");
    return text + changes.join(QStringLiteral(" · ")) + QStringLiteral(".");
}

Again again(const Cadence& cadence) {
    switch (cadence.kind) {
    case Cadence::Kind::building:
        return Again{QStringLiteral("Come back after ~25 more prompts"),
                     QStringLiteral("You've added ") + num(cadence.added) +
                         QStringLiteral(" since this round started. The answers move at around 25.")};
    case Cadence::Kind::nextWeek:
        return Again{QStringLiteral("Play again next week"),
                     QStringLiteral("At your pace, a week is enough for the answers to shift.")};
    case Cadence::Kind::fewWeeks:
        return Again{QStringLiteral("Play again in a few weeks"),
                     QStringLiteral("At your pace, give it a few weeks so the answers have room to move.")};
    }
    return {};
}

} // namespace ThinkingLabCopy
