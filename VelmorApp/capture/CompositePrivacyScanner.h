#pragma once

#include "PrivacyScanner.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

// The result of a scan. `degraded` is set when the model layer fell back to the rule-cleaned text for
// at least one chunk: every rule still ran, but the contextual redaction is missing there.
struct RedactionOutcome {
    QString redactedText;
    bool degraded = false;

    friend bool operator==(const RedactionOutcome&, const RedactionOutcome&) = default;
};

// The two-layer redactor built for one prompt: the ordered rules always, then, with a model layer, the
// model over chunks of the rule-cleaned text, each under a time-out and checked by the validator.
struct CompositePrivacyScanner {
    std::shared_ptr<const PrivacyScanner> modelScanner; // absent: rules only
    qint64 timeoutMs = 0;
    qint64 maxModelScanCharacters = 0;
    bool debugLogText = false; // always false; nothing reads it
    bool failClosedOnModelDegradation = false;

    // Never fails. With a model layer it blocks for up to the time-out per chunk: call it off the main
    // thread.
    RedactionOutcome redactWithInfo(const QString& text) const;

    // Chunks of at most `maxChunkSize` characters that join back into `text` exactly, cut after a line
    // break, else after white space, found in the second half of the window.
    static QStringList splitIntoChunks(const QString& text, qint64 maxChunkSize);

    // Runs `operation` on a thread of its own and waits at most `milliseconds` for it. On time-out the
    // operation's token is cancelled and PrivacyScanError::timedOut is thrown at once; the operation
    // finishes on its own and its answer is dropped. Its own failure is rethrown.
    static QString withTimeout(qint64 milliseconds,
                               std::function<QString(const CancellationToken&)> operation);
};
