#pragma once

#include <QString>

class BrandButton;
class QScrollArea;
class QVBoxLayout;
class QWidget;

// The frame both recap pages share: a transparent, vertical-only scroll area over a column of cards
// (as wide as the viewport, so it never scrolls sideways), and a 64 px action bar underneath with a
// hairline, the privacy line and the page's primary button.
struct RecapPageFrame {
    static constexpr int insetTop = 28, insetSide = 32, insetBottom = 28, spacing = 20, barHeight = 64;

    QScrollArea* scrollArea = nullptr;
    QWidget* content = nullptr;
    QVBoxLayout* column = nullptr;
    QWidget* actionBar = nullptr;
    BrandButton* actionButton = nullptr;

    // Builds the frame into `page` (which gets the gray50 background and a vertical layout).
    static RecapPageFrame build(QWidget* page, const QString& buttonTitle);
};
