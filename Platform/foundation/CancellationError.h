#pragma once

#include <stdexcept>

// What an operation throws when it was cancelled or refused to start, before it did any work.
// Callers that retry later catch it apart from real failures.
class CancellationError : public std::runtime_error {
public:
    CancellationError() : std::runtime_error("cancelled") {}
};
