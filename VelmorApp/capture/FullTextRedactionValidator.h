#pragma once

#include <QString>

// Accepts a model's output only when it is the chunk it was sent with some spans, each at least three
// significant characters long, replaced one for one by allowed tokens, and every other character kept
// in order.
namespace FullTextRedactionValidator {

struct Result {
    bool accepted = false;
    QString reason;
    int tokenCount = 0;

    friend bool operator==(const Result&, const Result&) = default;
};

Result validate(const QString& output, const QString& original);

} // namespace FullTextRedactionValidator
