#pragma once

#include <QString>

// The rewrite a day's analysis may attach to the day: one of the user's prompts of that day,
// rewritten through one measure, with why it reads better.
struct RewriteSuggestion {
    QString originalPrompt;
    QString rewrittenPrompt;
    QString dimensionImproved; // a measure key
    QString explanation;

    bool operator==(const RewriteSuggestion&) const = default;
};
