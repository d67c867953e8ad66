#pragma once

#include <QMap>
#include <QString>

#include <optional>

// What the popover that reads one tile is filled with. Only the records live here; the builders of
// today's tile card and of the recaps create them.
namespace TileDetailPopover {

// A rewrite tile's rewrite: the lens it aimed at, the text that was sent, the user's own draft.
struct RewriteInfo {
    QString measure;
    QString rewrittenText;
    QString originalText;
};

struct Detail {
    QString dayName;
    QString date;
    QString time;
    bool isBestOfDay = false;
    QString promptText; // the stored (redacted) text
    QMap<QString, int> scores;
    std::optional<QString> rationale;
    std::optional<RewriteInfo> rewrite; // present only for a rewrite tile
};

} // namespace TileDetailPopover
