#pragma once

#include <QString>
#include <QStringList>

#include <vector>

// The fixed reference text of the four measures: what each one is, the signals that show it in a
// prompt, prompts to practise it with, and why it is tracked. Static English text, never localised;
// the science deck shows one card per guide, in this order.
namespace MeasureGuideCatalog {

struct Guide {
    QString key;
    QString displayName;
    QString definition;
    QStringList signalTexts;
    QStringList practicePrompts;
    QString researchBasis;
    bool operator==(const Guide&) const = default;
};

const Guide& information();
const Guide& task();
const Guide& breadth();
const Guide& quantitative();

// The four guides in the canonical measure order, made once and shared for the life of the process.
const std::vector<Guide>& all();

} // namespace MeasureGuideCatalog
