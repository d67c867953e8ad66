#pragma once

#include "capture/PrivacyRedactor.h"

#include <QStringList>
#include <cstdio>

// "--privacy-scan-test": runs the configured redactor over the words after the switch and prints the
// redacted text on standard output, and on standard error whether the scan was complete or degraded.
namespace PrivacyScanTestRunner {

inline constexpr const char* defaultText = "Ask for follow-up changes";

// The words after the first "--privacy-scan-test", joined by single spaces, or the default text.
QString inputText(const QStringList& arguments);

int run(const QStringList& arguments);
// The same with given settings and streams.
int runWith(const QStringList& arguments, const PrivacyScanSettings& settings, std::FILE* out,
            std::FILE* err);

} // namespace PrivacyScanTestRunner
