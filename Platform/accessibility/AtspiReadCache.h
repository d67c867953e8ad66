#pragma once

#include "AXElement.h"
#include "AXValue.h"
#include "Accessibility.h"

#include <QHash>
#include <QRectF>
#include <QString>

#include <chrono>
#include <mutex>
#include <optional>

// What the AT-SPI back end may answer without asking an application again. A read costs a trip to
// the owner thread and a round trip over the accessibility bus, the most a capture poll spends; most
// polls find nothing changed, so their answers come from here:
// - facts that do not change in an element's life (role, role description, parent, window, whether
//   it is a web document) are kept for good;
// - a text, extents, a document address, object attributes, a window's minimised state and an
//   application's active window are kept while their application's events say nothing changed (text
//   events for texts; bounds events, any element seen moving and any top-level window the window
//   system saw move for extents; window events for windows), and no longer than their age limit, so a
//   change no event told of is seen soon after;
// - an application that changes a text without telling (a fresh read differs from a kept one that no
//   event touched) has its texts read every time from then on.
// Lookups run on any thread; notes are made by the owner thread as it reads and handles events.
class AtspiReadCache {
public:
    using Clock = std::chrono::steady_clock;

    struct Ages {
        std::chrono::milliseconds text{5000};
        // A window moved by the window manager tells nothing over AT-SPI: what is on screen follows
        // a move within a poll or so.
        std::chrono::milliseconds extents{100};
        // While the window system tells of every move of a window (watchWindows), only what moves
        // inside a window without an event is left to the age.
        std::chrono::milliseconds watchedExtents{1000};
        std::chrono::milliseconds document{5000};
        std::chrono::milliseconds attributes{5000};
        std::chrono::milliseconds windowState{5000};
        std::chrono::milliseconds activeWindow{5000};
    };
    static constexpr int elementLimit = 20000; // all forgotten past this many

    AtspiReadCache() = default;
    explicit AtspiReadCache(Ages ages) : ages_(ages) {}

    // The kept answer to `attribute` of `element`, when there is one that may still be given.
    std::optional<AXResult<AXValue>> answer(const AXElement& element, const QString& attribute,
                                            Clock::time_point now);

    // Facts, kept for good.
    void noteRole(const AXElement& element, const QString& axRole, const QString& axSubrole);
    void noteDocument(const AXElement& element, bool isDocument);
    void noteRoleDescription(const AXElement& element, const QString& text);
    void noteParent(const AXElement& element, const AXElement& parent); // null: none
    void noteWindow(const AXElement& element, const AXElement& window); // null: none

    // Recent answers, as just read.
    void noteText(const AXElement& element, const QString& text, Clock::time_point now);
    void noteExtents(const AXElement& element, const QRectF& extents, Clock::time_point now);
    void noteDocumentURI(const AXElement& element, const AXResult<AXValue>& uri, Clock::time_point now);
    void noteAttributes(const AXElement& element, const AXResult<AXValue>& placeholder,
                        const AXResult<AXValue>& domIdentifier, Clock::time_point now);
    void noteMinimized(const AXElement& window, bool minimized, Clock::time_point now);
    // The active window of an application (null: none is active), from a search or an activation.
    void noteActiveWindow(const AXElement& application, const AXElement& window, Clock::time_point now);
    // The window last noted as an application's active one, however old (the first to ask again).
    std::optional<AXElement> lastActiveWindow(const AXElement& application);

    // Events of an application (its bus name).
    void textChanged(const QString& bus);
    void boundsChanged(const QString& bus);
    // A window of the application was activated, deactivated, minimised or restored.
    void windowChanged(const QString& bus);
    // Whether the application's texts are kept at all (false once it changed one without an event).
    bool keepsTexts(const QString& bus);
    // Whether every move, resize, map and unmap of a top-level window is told (windowsMoved).
    void watchWindows(bool watching);
    // A top-level window moved, was resized, shown or hidden: every extent is read afresh.
    void windowsMoved();

    void clear();

private:
    struct Stamp {
        Clock::time_point at;
        quint64 generation = 0;
    };
    struct Entry {
        QString busName;
        QString path;
        QString axRole;
        QString axSubrole;
        bool documentKnown = false;
        bool isDocument = false;
        std::optional<QString> roleDescription;
        std::optional<AXElement> parent; // set: known (null element: none)
        std::optional<AXElement> window; // set: known (null element: none)
        std::optional<QString> text;
        Stamp textStamp;
        std::optional<QRectF> extents;
        Stamp extentsStamp;
        quint64 extentsScreen = 0; // windowsMoved() count when read
        std::optional<AXResult<AXValue>> documentURI;
        Clock::time_point documentAt;
        std::optional<AXResult<AXValue>> placeholder;
        std::optional<AXResult<AXValue>> domIdentifier;
        Clock::time_point attributesAt;
        std::optional<bool> minimized;
        Stamp minimizedStamp;
        std::optional<AXElement> activeWindow; // of an application (null element: none)
        Stamp activeWindowStamp;
    };
    struct Bus {
        quint64 text = 0;
        quint64 bounds = 0;
        quint64 windows = 0;
        bool textsUntold = false; // changed a text without an event
    };

    Entry& entryLocked(const AXElement& element);
    const Entry* findLocked(const AXElement& element) const;
    static bool fresh(Clock::time_point at, Clock::time_point now, std::chrono::milliseconds age) {
        return now >= at && now - at < age;
    }

    Ages ages_;
    std::mutex mutex_;
    bool watchingWindows_ = false;
    quint64 screen_ = 0;                  // windowsMoved() count
    QHash<std::uint64_t, Entry> entries_; // by element hash
    QHash<QString, Bus> buses_;
};
