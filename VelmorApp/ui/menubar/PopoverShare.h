#pragma once

#include "recaps/MilestoneStore.h"
#include "sharing/ShareFormat.h"
#include "ui/sharing/ShareServices.h"

#include <QObject>
#include <QRect>

#include <functional>
#include <optional>

// The popover's two shares: today's wall and a pending milestone, each rendered, registered on the
// share service (never awaited) and offered in the share menu at the status item. A share keeps no
// state here: each runs to its end on its own, with the main-thread steps in between, and removes
// only its own files. Main thread.
class PopoverShare final : public QObject {
    Q_OBJECT
public:
    struct Dependencies {
        ShareServices sharing;
        // Where the menu opens, given the pressed button of a share from a window (global; none for
        // the popover's own); none: no place to anchor it (no menu, the artefact is still removed a
        // minute later).
        std::function<std::optional<ShareAnchor>(const std::optional<QRect>& pressedButton)> anchor;
        std::function<void()> activateApplication;
        std::function<void()> closePopover;        // before any alert
        std::function<void()> refreshAchievements; // the banner re-reads the milestone store
    };

    explicit PopoverShare(Dependencies dependencies, QObject* parent = nullptr);

    // Today's wall (the popover's and the main window's share; `format` is png). `pressedButton`:
    // the main window's share button on the screen, where the menu opens when the item has no place.
    void performShareFromPopover(ShareFormat format, const std::optional<QRect>& pressedButton = std::nullopt);
    void shareMilestoneFromPopover(const PendingMilestone& milestone);

    // "Friday · Mar 14" of a moment, in the current time zone.
    static QString dayLine(const QDateTime& now);
    // The image's date line: the day line, " · " and the tile count in prompts ("1 prompt").
    static QString dateText(const QDateTime& now, qsizetype tileCount);

private:
    void presentPicker(const ShareItem& item, const QString& artefact, bool logged,
                       const std::optional<QRect>& pressedButton = std::nullopt);
    void alert(const ShareAlert& alert);
    const ShareServices& services();

    Dependencies deps_;
    bool resolved_ = false;
};
