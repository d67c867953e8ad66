#pragma once

#include "ui/design/BrandLabel.h"

#include "core/TileDetailPopover.h"
#include "store/Database.h"

#include <QHash>
#include <QRectF>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

class BrandButton;
class QScrollArea;
class TileCanvasView;

// The "TODAY'S WALL" card of the tray popover: today's counts and a share button, today's tiles
// (scrolling past 320 px), a one-line colour legend, and a hint for someone who has never sent a
// prompt. Hosting it:
// - call `render()` when it is shown and whenever today's tiles may have changed; it reads the
//   store handed to it, replaces the tiles (the canvas fades them in again) and the header;
// - `onTileClick(detail, anchorView, anchorRect)`: a tile was clicked; show the detail beside that
//   rectangle of the anchor view (the canvas's scroll area), e.g. with a TileDetailPopup;
// - `onShareClick(anchor)`: the share button, passed as the anchor;
// - `onExpandClick`: nothing in the card sends it; the host opens the expanded wall its own way.
class DailyTileCard : public QWidget {
    Q_OBJECT
public:
    static constexpr double maxScrollHeight = 320;
    static constexpr int naturalWidth = 320; // the tray popover's card

    explicit DailyTileCard(QWidget* parent = nullptr); // the application's store
    explicit DailyTileCard(Database& store, QWidget* parent = nullptr);
    ~DailyTileCard() override;

    std::function<void(const TileDetailPopover::Detail& detail, QWidget* anchorView,
                       const QRectF& anchorRect)>
        onTileClick;
    std::function<void()> onExpandClick;
    std::function<void(QWidget* anchor)> onShareClick;

    void render();

    // The detail of a tile of the last render (a rewrite's negated id), none for an unknown id.
    std::optional<TileDetailPopover::Detail> buildDetail(std::int64_t tileId);

    // "5 prompts   2 pending   3 rewrites", one run per segment, at 11 pt.
    static std::vector<BrandLabel::Run> buildHeaderCount(int promptCount, int pendingCount, int rewriteCount);
    // The full weekday of a "yyyy-MM-dd" day in the user's locale; empty when it does not parse.
    static QString weekdayName(const QString& isoDate);
    // The local clock time of a stored instant ("3:07 PM" in the user's locale); an unreadable text
    // gives its characters 11 to 15 when it has 16 or more, else itself.
    static QString prettyTime(const QString& isoTimestamp);
    // The local day ("yyyy-MM-dd") a stored instant falls on; its first 10 characters when it does
    // not parse.
    static QString localDate(const QString& isoTimestamp);

    TileCanvasView* canvas() const { return canvas_; }
    QScrollArea* canvasScroll() const { return canvasScroll_; }
    BrandLabel* titleLabel() const { return titleLabel_; }
    BrandLabel* countLabel() const { return countLabel_; }
    // The "·" between the title and the count, shown while both are on one line.
    BrandLabel* separatorLabel() const { return separatorLabel_; }
    BrandLabel* emptyLabel() const { return emptyLabel_; }
    BrandButton* shareButton() const { return shareButton_; }
    QWidget* legendLine() const { return legendLine_; }

    // 320 wide, as tall as that width needs; hosts may give it any width.
    QSize sizeHint() const override;

public slots:
    void handleShareClick();
    void handleExpandClick();

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool event(QEvent* event) override;

private:
    void build();
    void followCanvasHeight();
    void keepHeightForWidth();
    void tileClicked(std::int64_t tileId, const QRectF& frame);

    Database& store_;
    BrandLabel* titleLabel_ = nullptr;
    BrandLabel* separatorLabel_ = nullptr;
    BrandLabel* countLabel_ = nullptr;
    BrandLabel* emptyLabel_ = nullptr;
    QScrollArea* canvasScroll_ = nullptr;
    TileCanvasView* canvas_ = nullptr;
    BrandButton* shareButton_ = nullptr;
    QWidget* legendLine_ = nullptr;
    QHash<std::int64_t, Database::PromptRow> lastRowsById_;
    QHash<std::int64_t, Database::RewriteEventRow> lastRewritesById_;
    QHash<QString, std::int64_t> lastBestByDate_;
};
