#pragma once

#include "ui/design/BrandLabel.h"
#include "ui/design/QuorrinBrand.h"

#include <QFont>

// The settings page's text styles: brand fonts at base sizes scaled by the user's text size.
namespace SettingsText {

inline QFont textFont(double baseSize, int weight = 400, bool italic = false) {
    QFont f = QuorrinBrand::systemFont(QuorrinBrand::scaled(baseSize), weight);
    f.setItalic(italic);
    return f;
}

inline BrandLabel* label(const QString& text, const QFont& font, const BrandColor& color, QWidget* parent) {
    auto* l = new BrandLabel(parent);
    l->setText(text, font, color);
    return l;
}

// A paragraph that wraps at word boundaries, at most `lines` rows (0: any number).
inline BrandLabel* wrapping(const QString& text, const QFont& font, const BrandColor& color, int lines,
                            int preferredWidth, QWidget* parent) {
    BrandLabel* l = label(text, font, color, parent);
    l->setWordWrap(true);
    l->setMaximumLines(lines);
    l->setPreferredMaxLayoutWidth(preferredWidth);
    return l;
}

} // namespace SettingsText
