#pragma once

// How well what a view paints itself stands out from what is behind it, read off its pixels.

#include "support/GalleryCheck.h"

#include <QColor>
#include <QHash>
#include <QImage>
#include <QRect>

#include <algorithm>

// The WCAG ratio of the ink in `area` of `image` against the area's ground: the ground is the colour
// most of its pixels show, the ink the pixel that stands farthest from it (antialiasing only ever
// brings the rest nearer).
inline double inkContrast(const QImage& image, const QRect& area) {
    const QImage pixels = image.convertToFormat(QImage::Format_ARGB32);
    const QRect r = area & pixels.rect();
    QHash<QRgb, int> counts;
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            ++counts[pixels.pixel(x, y)];
    QRgb ground = 0;
    int most = 0;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        if (it.value() > most) {
            most = it.value();
            ground = it.key();
        }
    double best = 1;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        best = std::max(best, contrastRatio(QColor::fromRgb(it.key()), QColor::fromRgb(ground)));
    return best;
}
