#pragma once

#include "recaps/RecapInsights.h"

#include <QPointer>
#include <QRectF>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <optional>

class BrandButton;
class QScrollArea;
class QVBoxLayout;
class RecapDailyWallView;
class TileDetailPopup;

// Today's recap: a column of cards read from one snapshot (header, the day's wall, then either the
// partial-day card or pattern, standout, the lenses and the carry-forward), over an action bar that
// offers to share the day. It renders what it is given and never refreshes: the host builds a new one.
class DailyRecapScrollView final : public QWidget {
    Q_OBJECT
public:
    DailyRecapScrollView(RecapInsights::Daily snapshot, std::function<void()> onShare,
                         QWidget* parent = nullptr);
    ~DailyRecapScrollView() override;

    void shareTapped();
    void standoutTapped();
    // The wall's tile-click handler: shows the tile's detail above it, or nothing on a lookup miss.
    void openTile(std::int64_t promptId, const QRectF& frameInCanvas);

    QScrollArea* scrollArea() const { return scrollArea_; }
    QVBoxLayout* contentStack() const { return contentStack_; }
    RecapDailyWallView* wallView() const { return wallView_; }
    QWidget* standoutCard() const { return standoutCard_; }
    BrandButton* shareButton() const { return shareButton_; }
    TileDetailPopup* detailPopup() const { return detailPopup_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildScrollContent();
    QWidget* buildHeader();
    QWidget* buildWallCard();
    QWidget* buildPatternCard();
    QWidget* buildStandoutCard(const RecapInsights::StandoutCallout& standout);
    QWidget* buildCarryForwardCard();
    QWidget* buildPartialDayCard();
    QWidget* buildLegend();

    RecapInsights::Daily snapshot_;
    std::function<void()> onShare_;
    QScrollArea* scrollArea_ = nullptr;
    QVBoxLayout* contentStack_ = nullptr;
    QWidget* actionBar_ = nullptr;
    BrandButton* shareButton_ = nullptr;
    TileDetailPopup* detailPopup_ = nullptr;
    RecapDailyWallView* wallView_ = nullptr;
    QWidget* standoutCard_ = nullptr;
    std::optional<std::int64_t> standoutId_;
};
