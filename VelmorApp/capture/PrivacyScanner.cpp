#include "PrivacyScanner.h"

PrivacyScanError::PrivacyScanError(Kind kind) : std::runtime_error(description(kind)), kind_(kind) {}

const char* PrivacyScanError::description(Kind kind) {
    switch (kind) {
    case Kind::unavailable:
        return "local privacy model unavailable";
    case Kind::timedOut:
        return "local privacy model timed out";
    }
    return "local privacy model failed";
}
