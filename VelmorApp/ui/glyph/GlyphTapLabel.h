#pragma once

#include "GlyphPressableView.h"

#include "ui/design/BrandColor.h"

class BrandLabel;

// A clickable text link of a glyph card: one line of semibold 12 pt text in `color`, the link's
// spoken name.
class GlyphTapLabel : public GlyphPressableView {
    Q_OBJECT
public:
    GlyphTapLabel(const QString& text, const BrandColor& color, QWidget* parent = nullptr);

    BrandLabel* label() const { return label_; }
    QSize sizeHint() const override;
    void layoutParts() override;

private:
    BrandLabel* label_;
};
