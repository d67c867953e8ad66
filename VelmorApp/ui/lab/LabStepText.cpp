#include "LabStepText.h"

#include "ui/lab/LabLens.h"

#include <algorithm>

using namespace ThinkingLabComputer;

namespace LabStepText {

QString title(Step step) {
    switch (step) {
    case Step::mix:
        return QStringLiteral("Which lenses lead your prompts");
    case Step::grammar:
        return QStringLiteral("Which lens follows which");
    case Step::ceiling:
        return QStringLiteral("Your best score vs your usual");
    case Step::pairs:
        return QStringLiteral("The two lenses you rarely use together");
    case Step::strength:
        return QStringLiteral("How strong your rarest lens is");
    case Step::rhythm:
        return QStringLiteral("The hours your prompts score highest");
    case Step::session:
        return QStringLiteral("How your prompts change over a conversation");
    }
    return {};
}

QString subtitle(Step step) {
    switch (step) {
    case Step::mix:
        return QStringLiteral("The share of your prompts each lens leads.");
    case Step::grammar:
        return QStringLiteral("After one lens leads, which one tends to come next.");
    case Step::ceiling:
        return QStringLiteral("The highest you've reached on each lens, next to where you usually land.");
    case Step::pairs:
        return QStringLiteral("How often each pair of lenses shows up in the same prompt.");
    case Step::strength:
        return QStringLiteral("When the lens you use least does show up, how high it scores.");
    case Step::rhythm:
        return QStringLiteral("Your week, hour by hour, by how your prompts scored.");
    case Step::session:
        return QStringLiteral("Whether your quality climbs, holds, or fades across one conversation.");
    }
    return {};
}

QString hint(Step step) {
    switch (step) {
    case Step::mix:
        return QStringLiteral("Drag the dividers to set your mix.");
    case Step::grammar:
        return QStringLiteral("Your prompts have a habit of what follows what.");
    case Step::ceiling:
        return QStringLiteral("0 to 5. Count your single best prompt, even if it only happened once.");
    case Step::pairs:
        return QStringLiteral("Some combinations your mind just doesn't reach for.");
    case Step::strength:
        return QStringLiteral("A lens you rarely use can still be a strong one.");
    case Step::rhythm:
        return QStringLiteral("Sharpest here means when your prompts score highest.");
    case Step::session:
        return QStringLiteral("A gap of 30+ minutes starts a new conversation.");
    }
    return {};
}

QString chartCaption(Step step) {
    switch (step) {
    case Step::mix:
        return QStringLiteral("Hollow = your guess · filled = your prompts.");
    case Step::grammar:
        return QStringLiteral("The outlined row is the one you guessed about. Darker = more likely.");
    case Step::ceiling:
        return QStringLiteral("Hollow = your usual. Filled = your best. The shaded span is the range you've "
                              "reached but don't use often.");
    case Step::pairs:
        return QStringLiteral("How often both lenses show up (scoring 2 or more) in the same prompt.");
    case Step::strength:
        return QStringLiteral("How often each lens scores 0 through 5. Darker bars = 3 and up.");
    case Step::rhythm:
        return QStringLiteral(
            "Hours of your week, local time. Darker = your prompts in that hour scored higher.");
    case Step::session:
        return QStringLiteral("Each line is one conversation. Higher = a stronger prompt.");
    }
    return {};
}

QString chipLabel(Step step) {
    switch (step) {
    case Step::mix:
        return QStringLiteral("Your lens mix");
    case Step::grammar:
        return QStringLiteral("What follows what");
    case Step::ceiling:
        return QStringLiteral("Best vs usual");
    case Step::pairs:
        return QStringLiteral("Lenses used together");
    case Step::strength:
        return QStringLiteral("Your rarest lens");
    case Step::rhythm:
        return QStringLiteral("When you think best");
    case Step::session:
        return QStringLiteral("Across a conversation");
    }
    return {};
}

QStringList stripLabels() {
    QStringList labels;
    for (Step step : allSteps)
        labels << title(step);
    labels << finishTitle;
    return labels;
}

namespace {

QString pairTip(Lens a, Lens b) {
    return LabLens::longLabel(a) + QStringLiteral(": ") + LabLens::description(a) + QLatin1Char('\n') +
           LabLens::longLabel(b) + QStringLiteral(": ") + LabLens::description(b);
}

} // namespace

QList<Choice> choices(Step step, const Facts& facts) {
    QList<Choice> out;
    switch (step) {
    case Step::mix:
        break;
    case Step::grammar:
        for (Lens lens : allLenses)
            out.append({LabLens::longLabel(lens), Answer::makeLens(lens), LabLens::textColor(lens),
                        LabLens::description(lens)});
        break;
    case Step::ceiling:
        for (int score = 0; score <= 5; ++score)
            out.append({QString::number(score), Answer::makeScore(score), std::nullopt, {}});
        break;
    case Step::pairs: {
        // By the lenses' raw values as text ("bo" < "im" < "q" < "tm"), first lens, then second.
        QList<Pair> pairs = facts.pairs;
        std::stable_sort(pairs.begin(), pairs.end(), [](const Pair& x, const Pair& y) {
            const int first = rawValue(x.a).compare(rawValue(y.a));
            return first != 0 ? first < 0 : rawValue(x.b) < rawValue(y.b);
        });
        for (const Pair& p : pairs)
            out.append({LabLens::shortLabel(p.a) + QStringLiteral(" + ") + LabLens::shortLabel(p.b),
                        Answer::makePair(p.a, p.b), std::nullopt, pairTip(p.a, p.b)});
        break;
    }
    case Step::strength:
        out.append({QStringLiteral("Modest (2)"), Answer::makeBand(StrengthBand::modest), std::nullopt, {}});
        out.append({QStringLiteral("Solid (3)"), Answer::makeBand(StrengthBand::solid), std::nullopt, {}});
        out.append(
            {QStringLiteral("Strong (4–5)"), Answer::makeBand(StrengthBand::strong), std::nullopt, {}});
        break;
    case Step::rhythm:
        out.append({QStringLiteral("Morning"), Answer::makePart(DayPart::morning), std::nullopt, {}});
        out.append({QStringLiteral("Afternoon"), Answer::makePart(DayPart::afternoon), std::nullopt, {}});
        out.append({QStringLiteral("Evening"), Answer::makePart(DayPart::evening), std::nullopt, {}});
        break;
    case Step::session:
        out.append({QStringLiteral("Climbs"), Answer::makeShape(SessionShape::climbs), std::nullopt, {}});
        out.append(
            {QStringLiteral("Holds steady"), Answer::makeShape(SessionShape::holds), std::nullopt, {}});
        out.append({QStringLiteral("Fades"), Answer::makeShape(SessionShape::fades), std::nullopt, {}});
        break;
    }
    return out;
}

int columns(Step step) {
    return step == Step::pairs ? 3 : 6;
}

} // namespace LabStepText
