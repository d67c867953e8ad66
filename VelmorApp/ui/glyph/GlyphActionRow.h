#pragma once

#include "GlyphPressableView.h"

class BrandLabel;

// A full-width clickable row of a glyph card: a title and, on the right, a key cap with the mentor's
// chord. `filled` is the primary action (one line, cut at the tail), `soft` the quiet one (up to two
// lines). The chip shows `chip`, the compact chord; tooltip and spoken label carry `chord` in full.
class GlyphActionRow : public GlyphPressableView {
    Q_OBJECT
public:
    enum class Style { filled, soft };

    GlyphActionRow(const QString& title, const QString& chip, const QString& chord, Style style,
                   QWidget* parent = nullptr);

    Style style() const { return style_; }
    BrandLabel* titleLabel() const { return title_; }
    QWidget* chip() const { return chip_; }
    BrandLabel* chipLabel() const { return chipText_; }

    QSize sizeHint() const override;
    void layoutParts() override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

private:
    QSize chipSize() const;
    int titleWidth(int width) const;

    Style style_;
    BrandLabel* title_;
    QWidget* chip_;
    BrandLabel* chipText_;
};
