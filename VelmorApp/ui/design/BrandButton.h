#pragma once

#include "ui/design/BrandColor.h"

#include <QAbstractButton>
#include <QFont>
#include <QImage>

#include <optional>
#include <utility>
#include <vector>

// The brand's button: a layer (fill, border, radius, shadow; see Layer), an optional image (a mask
// image is painted in the content tint, else the title colour) and a centred one-line title. The
// style operations of QuorrinBrand set everything it paints.
class BrandButton : public QAbstractButton {
    Q_OBJECT
public:
    enum class ImagePosition { leading, imageOnly };

    // A title with its font and colour, centred. Runs holding an arrow glyph carry the font again
    // explicitly (start, length in UTF-16 units), so font fallback never swaps them.
    struct Title {
        QString text;
        QFont font;
        BrandColor color;
        std::vector<std::pair<int, int>> explicitFontRuns;
    };

    explicit BrandButton(const QString& text = {}, QWidget* parent = nullptr);

    const std::optional<Title>& brandedTitle() const { return title_; }
    void setBrandedTitle(std::optional<Title> title);

    const std::optional<QImage>& image() const { return image_; }
    // Size in device-independent pixels; an empty size takes the image's own.
    void setImage(std::optional<QImage> image, QSizeF size = {});
    QSizeF imageSize() const;
    ImagePosition imagePosition() const { return imagePosition_; }
    void setImagePosition(ImagePosition position);

    std::optional<BrandColor> contentTint() const { return tint_; }
    void setContentTint(std::optional<BrandColor> tint);

    // The title as painted at the current width: cut with "…" when it does not fit.
    QString displayedTitle() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::optional<Title> title_;
    std::optional<QImage> image_;
    QSizeF imageSize_;
    ImagePosition imagePosition_ = ImagePosition::leading;
    std::optional<BrandColor> tint_;
};
