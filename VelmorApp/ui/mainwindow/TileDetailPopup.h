#pragma once

#include "ui/design/Popover.h"
#include "ui/mainwindow/TileDetailContentView.h"

#include "core/TileDetailPopover.h"

#include <QObject>
#include <QRectF>

class QWidget;

// The popover that reads one tile. One lives as long as the view that shows details and is reused
// for every click there: fill `content()` with `apply`, then show it beside the tile. Esc or a press
// elsewhere closes it; opened from another popup (the tray popover), a press inside that one closes
// only this. It never reads the store: everything it shows comes in the detail.
//
//     popup.content()->apply(detail);
//     popup.showRelativeTo(tileRectInView, view, Popover::Edge::maxY); // 4 px above, centred
class TileDetailPopup : public QObject {
    Q_OBJECT
public:
    explicit TileDetailPopup(QObject* parent = nullptr);
    ~TileDetailPopup() override;

    Popover* popover() const { return popover_; }
    TileDetailContentView* content() const { return content_; }

    // `maxY` shows it above the rectangle, below when the screen has no room above; kept on the
    // screen holding the rectangle. Shown again, it moves and takes the new content's height.
    void showRelativeTo(const QRectF& rectInView, QWidget* view, Popover::Edge edge);
    // apply, then showRelativeTo.
    void show(const TileDetailPopover::Detail& detail, const QRectF& rectInView, QWidget* view,
              Popover::Edge edge = Popover::Edge::maxY);
    void close();
    bool isShown() const;

private:
    TileDetailContentView* content_;
    Popover* popover_;
};
