#pragma once

#include "Platform/foundation/SerialQueue.h"

#include <QHash>
#include <QString>

#include <chrono>
#include <functional>
#include <optional>

// Remembers, in memory only and for two minutes at most, which texts the user just accepted from
// the mentor: a repeat mentor run on such a text is blocked, and its send is tagged as a mentor
// rewrite. Texts are never kept, only a digest of each. Ages are measured on the monotonic clock,
// so a wall clock set back never keeps a text blocked or its sends tagged. Any thread may call
// every operation; each runs its dictionary work synchronously on the tracker's own queue.
class RewriteTracker {
public:
    using TimePoint = std::chrono::steady_clock::time_point;
    using MonotonicClock = std::function<TimePoint()>;

    static constexpr std::chrono::seconds blockWindow{120};
    static constexpr std::chrono::seconds tagWindow{30};
    static constexpr std::chrono::seconds sweepAge{120};

    static RewriteTracker& shared();

    // An empty clock reads std::chrono::steady_clock. Tests make their own trackers.
    explicit RewriteTracker(MonotonicClock now = {});
    RewriteTracker(const RewriteTracker&) = delete;
    RewriteTracker& operator=(const RewriteTracker&) = delete;

    // An accepted rewrite (written or pasted) with the lens key it was rewritten through.
    void recordAccepted(const QString& text, const QString& measure);
    // The draft was accepted less than 120 s ago.
    bool isWithinBlockWindow(const QString& text);
    // The lens key of a rewrite of the same text accepted less than 30 s ago; a match is not used up.
    std::optional<QString> measureWithinTagWindow(const QString& text);
    void clearAll();

    // 64 lower-case hex digits: SHA-256 of the UTF-8 of the text without its leading and trailing
    // white space. Letter case and inner white space count.
    static QString hash(const QString& text);

private:
    struct Entry {
        TimePoint acceptedAt;
        QString measure;
    };

    TimePoint now() const;
    // Whether an entry's age lies in [0, window). A negative age means the clock went back: such
    // an entry is not trusted to be recent.
    bool isWithin(const Entry& entry, TimePoint at, std::chrono::steady_clock::duration window) const;
    void sweepLocked(TimePoint at);

    MonotonicClock now_;
    SerialQueue queue_{QStringLiteral("com.quorrin.velmorith.rewrite-tracker")};
    QHash<QString, Entry> byHash_; // on queue_ only
};
