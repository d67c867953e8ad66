#pragma once

#include <QString>

// One of the user's earlier prompts, quoted back with the measure it shows and why.
struct PromptCallback {
    qint64 promptId = 0;
    QString promptText;
    QString rubricDimension;
    QString rationale;

    bool operator==(const PromptCallback&) const = default;
};
