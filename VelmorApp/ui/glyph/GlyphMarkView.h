#pragma once

#include "ui/design/BrandColor.h"

#include <QImage>
#include <QWidget>

#include <optional>

// The product mark (a mask image) painted in a tint, scaled proportionally to fit and centred. The
// tint is a light/dark pair resolved at paint in the view's appearance.
class GlyphMarkView : public QWidget {
    Q_OBJECT
public:
    explicit GlyphMarkView(std::optional<QImage> mark, QWidget* parent = nullptr);

    void setTint(const BrandColor& tint);
    // The mark's side in points, centred in the view (0: as large as the view allows).
    void setMarkSize(double side);
    // The rectangle the mark is drawn in.
    QRectF markRect() const;
    const BrandColor& tint() const { return tint_; }
    // The mark's opacity, 0...1 (the win's breathing moves it).
    void setOpacity(double opacity);
    double opacity() const { return opacity_; }
    bool hasImage() const { return mark_.has_value(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::optional<QImage> mark_;
    BrandColor tint_;
    double markSize_ = 0;
    double opacity_ = 1;
};
