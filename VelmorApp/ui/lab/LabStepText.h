#pragma once

#include "lab/ThinkingLabComputer.h"
#include "ui/design/BrandColor.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// The fixed texts of each step's page and its answer choices.
namespace LabStepText {

QString title(ThinkingLabComputer::Step step);
QString subtitle(ThinkingLabComputer::Step step);
// The hint under the question.
QString hint(ThinkingLabComputer::Step step);
// The caption under the reveal's chart.
QString chartCaption(ThinkingLabComputer::Step step);
// The finish page's chip label of the step.
QString chipLabel(ThinkingLabComputer::Step step);
// The strip's eight labels: the seven step titles, then the finish page's.
QStringList stripLabels();

inline const QString finishTitle = QStringLiteral("Your thinking lean");

struct Choice {
    QString label;
    ThinkingLabComputer::Answer answer;
    std::optional<BrandColor> tint;
    QString toolTip; // empty: none
};

// The answer buttons of a step in order (none for the mix step, which has its own control).
QList<Choice> choices(ThinkingLabComputer::Step step, const ThinkingLabComputer::Facts& facts);
// How many buttons a row holds.
int columns(ThinkingLabComputer::Step step);

} // namespace LabStepText
