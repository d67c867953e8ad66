#pragma once

#include <QDateTime>
#include <QRectF>
#include <QString>

#include <optional>
#include <sys/types.h>
#include <vector>

// What stays stable about a composer while its app rebuilds the element: its identifiers and its
// frame in accessibility coordinates (origin top-left, y down). An empty text counts as absent.
struct CaptureComposerAnchor {
    std::optional<QString> identifier;    // "AXIdentifier"
    std::optional<QString> domIdentifier; // "AXDOMIdentifier"
    QRectF frame;

    friend bool operator==(const CaptureComposerAnchor&, const CaptureComposerAnchor&) = default;
};

// An element found while re-finding a composer, compared against its anchor.
struct CaptureComposerCandidate {
    std::optional<QString> identifier;
    std::optional<QString> domIdentifier;
    QRectF frame;
    bool parentMatches = false; // its parent is the parent remembered with the anchor

    friend bool operator==(const CaptureComposerCandidate&, const CaptureComposerCandidate&) = default;
};

struct CaptureComposerRecovery {
    CaptureComposerRecovery() = delete;

    static constexpr double tolerance = 8; // points

    // The index of the one candidate that matches the anchor; none when none or several match, when
    // the anchor's frame is unusable, or when the search was incomplete (it cannot prove uniqueness).
    static std::optional<std::size_t>
    uniqueCandidateIndex(const CaptureComposerAnchor& anchor,
                         const std::vector<CaptureComposerCandidate>& candidates, bool searchComplete);
};

// Keeps a composer observed for a short while after focus left it. Reset: no app; armed: app and
// process, no deadline; counting: deadline set by the first shouldRetain.
struct CaptureFocusGrace {
    double duration = 2.0; // seconds
    std::optional<QString> bundleID;
    std::optional<pid_t> pid;
    std::optional<QDateTime> deadline;

    // False for another app or process (and then nothing changes); otherwise starts the deadline
    // when there is none and answers whether `now` is strictly before it.
    bool shouldRetain(const QString& bundleID, pid_t pid, const QDateTime& now);
    // This app and process, and no deadline or `now` strictly before it. Changes nothing.
    bool allowsObservation(const QString& bundleID, pid_t pid, const QDateTime& now) const;

    friend bool operator==(const CaptureFocusGrace&, const CaptureFocusGrace&) = default;
};
