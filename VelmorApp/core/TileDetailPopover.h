#pragma once

#include <QMap>
#include <QString>

#include <optional>

// The popover that reads one tile. What it is filled with: today's tile card and the recaps build
// these records.
class TileDetailPopover {
public:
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
};
