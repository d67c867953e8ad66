#pragma once

#include "core/TileCanvas.h"
#include "sharing/ShareFormat.h"
#include "ui/sharing/ShareServices.h"

#include <QList>
#include <QString>
#include <QUrl>
#include <QWidget>

#include <functional>
#include <optional>

class BrandButton;
class BrandLabel;
class PrimaryActionButton;
class QLabel;
class TileCanvasView;

// The expanded wall's content: the day's headline and meta line over the day buttons, the day's
// tiles large in a rounded card, and the brand's wordmark beside "Share your thinking →", which
// shares the shown day as a still image with a caption and a share link. The share always works from
// the day last loaded (the four `last…` values), never from the labels. Main thread.
class ExpandWallContentView final : public QWidget {
    Q_OBJECT
public:
    explicit ExpandWallContentView(ShareServices services = {}, QWidget* parent = nullptr);
    ~ExpandWallContentView() override;

    // Reloads the wall for a day: its prompts, rewrites and tiles, the labels and the buttons.
    void refresh(const QString& isoDate, const std::optional<QString>& prevLabel, bool isToday);

    std::function<void()> onPrev, onToday, onNext;

    // The Share button's action: ignored while a share runs or without tiles.
    void handleShare();
    bool isRendering() const { return isRendering_; }

    BrandLabel* titleLabel() const { return titleLabel_; }
    BrandLabel* metaLabel() const { return metaLabel_; }
    BrandLabel* wallTopLabel() const { return wallTopLabel_; }
    BrandButton* prevButton() const { return prevButton_; }
    BrandButton* todayButton() const { return todayButton_; }
    BrandButton* nextButton() const { return nextButton_; }
    TileCanvasView* canvas() const { return canvas_; }
    QWidget* canvasContainer() const { return canvasContainer_; }
    PrimaryActionButton* shareButton() const { return shareButton_; }
    const QList<TileCanvas::Tile>& lastTiles() const { return lastTiles_; }
    const QString& lastDateText() const { return lastDateText_; }
    const QString& lastISODate() const { return lastISODate_; }
    const QString& lastDateLabel() const { return lastDateLabel_; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void setupLayout();
    void performShare(ShareFormat format);
    void presentShareSheet(const QString& artifact, const std::optional<QString>& caption,
                           const std::optional<QUrl>& landingURL);
    void presentShareError(const QString& description);
    void setRendering(bool rendering);
    void fitCanvas();

    ShareServices services_;
    BrandLabel* titleLabel_ = nullptr;
    BrandLabel* metaLabel_ = nullptr;
    BrandButton* prevButton_ = nullptr;
    BrandButton* todayButton_ = nullptr;
    BrandButton* nextButton_ = nullptr;
    TileCanvasView* canvas_ = nullptr;
    QWidget* canvasContainer_ = nullptr;
    BrandLabel* wallTopLabel_ = nullptr;
    QList<TileCanvas::Tile> lastTiles_;
    QString lastDateText_;
    QString lastISODate_;
    QString lastDateLabel_;
    PrimaryActionButton* shareButton_ = nullptr;
    QLabel* inlineWordmark_ = nullptr;
    bool isRendering_ = false;
};
