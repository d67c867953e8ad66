#pragma once

#include "Platform/languagemodel/CancellationToken.h"

#include <QString>
#include <stdexcept>

// The failure of the on-device model layer of the privacy scanner.
class PrivacyScanError : public std::runtime_error {
public:
    enum class Kind { unavailable = 0, timedOut = 1 };

    explicit PrivacyScanError(Kind kind);

    Kind kind() const { return kind_; }
    int code() const { return static_cast<int>(kind_); }
    static const char* description(Kind kind);

    friend bool operator==(const PrivacyScanError& a, const PrivacyScanError& b) {
        return a.kind_ == b.kind_;
    }

private:
    Kind kind_;
};

// A model layer of the privacy scanner: takes a chunk of rule-cleaned text and returns its redacted
// form, or throws. Blocks the calling thread (never the main thread) and should give up soon after
// `cancel` is set; the scanner does not wait for it past its time-out anyway.
class PrivacyScanner {
public:
    virtual ~PrivacyScanner() = default;
    virtual QString redact(const QString& text, const CancellationToken& cancel) const = 0;
};
