#pragma once

#include <QJsonObject>
#include <QMap>
#include <QString>
#include <optional>

// What the day roll-up request carries about the day's prompts: positions in the day's list,
// never database ids, and text only for the candidates (their redacted text).
namespace Rubric {

// One scored prompt.
struct DayRollupPromptSummary {
    int index = 0;
    QString topDimension;
    QMap<QString, int> scores;
    std::optional<QString> rationale;

    QJsonObject toJson() const; // "rationale" null when there is none
    bool operator==(const DayRollupPromptSummary&) const = default;
};

// One prompt the service may quote or rewrite.
struct DayRollupCandidate {
    int index = 0;
    QString text; // redacted

    QJsonObject toJson() const;
    bool operator==(const DayRollupCandidate&) const = default;
};

} // namespace Rubric
