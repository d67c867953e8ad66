#include "MenuBarGlyphRenderer.h"

#include "ui/design/QuorrinBrand.h"

#include <QPainter>
#include <QPixmap>

#include <cmath>

namespace MenuBarGlyphRenderer {

std::optional<BrandColor> dotColor(MenuBarState state) {
    switch (state) {
    case MenuBarState::capturing:
        return QuorrinBrand::systemBlue();
    case MenuBarState::newTip:
        return QuorrinBrand::systemOrange();
    case MenuBarState::recapPending:
        return QuorrinBrand::primary();
    case MenuBarState::error:
        return QuorrinBrand::systemRed();
    case MenuBarState::idle:
    case MenuBarState::analyzing:
        break;
    }
    return std::nullopt;
}

QImage image(MenuBarState state, const QColor& labelColour, qreal devicePixelRatio) {
    return imageWithMask(QuorrinBrand::menuBarIcon(), state, labelColour, devicePixelRatio);
}

QImage imageWithMask(const std::optional<QImage>& mask, MenuBarState state, const QColor& labelColour,
                     qreal devicePixelRatio) {
    const qreal ratio = devicePixelRatio > 0 ? devicePixelRatio : 1.0;
    const int side = int(std::lround(imageSize * ratio));
    QImage out(side, side, QImage::Format_ARGB32_Premultiplied);
    out.fill(Qt::transparent);
    out.setDevicePixelRatio(ratio);
    const QRectF square(0, 0, imageSize, imageSize);

    QPainter p(&out);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    if (mask) {
        p.drawImage(square, *mask);
        // The silhouette's own pixels take the label colour.
        p.setCompositionMode(QPainter::CompositionMode_SourceIn);
        p.fillRect(square, labelColour);
        p.setCompositionMode(QPainter::CompositionMode_SourceOver);
    } else {
        p.setPen(Qt::NoPen);
        p.setBrush(labelColour);
        p.drawEllipse(QRectF(3, 3, 12, 12));
    }
    if (const std::optional<BrandColor> dot = dotColor(state)) {
        // A light label stands on a dark panel.
        const bool darkPanel = labelColour.lightnessF() > 0.5;
        p.setPen(Qt::NoPen);
        p.setBrush(darkPanel ? dot->dark : dot->light);
        p.drawEllipse(QRectF(imageSize - 4, imageSize - 4, 3, 3));
    }
    p.end();
    return out;
}

QIcon icon(MenuBarState state, const QColor& labelColour) {
    QIcon result;
    for (const int scale : {1, 2}) {
        const int side = 22 * scale;
        QImage canvas(side, side, QImage::Format_ARGB32_Premultiplied);
        canvas.fill(Qt::transparent);
        QImage glyph = image(state, labelColour, scale);
        glyph.setDevicePixelRatio(1.0);
        QPainter p(&canvas);
        const int inset = (side - glyph.width()) / 2;
        p.drawImage(QPoint(inset, inset), glyph);
        p.end();
        result.addPixmap(QPixmap::fromImage(canvas));
    }
    return result;
}

QColor labelColour(const Panel& panel) {
    const BrandColor& label = QuorrinBrand::labelColor();
    if (!panel.statusNotifier) {
        if (panel.trayForeground && panel.trayForeground->isValid())
            return *panel.trayForeground;
        if (panel.ringLuminance)
            return *panel.ringLuminance < 0.5 ? label.dark : label.light;
    }
    if (panel.topBarAlwaysDark)
        return label.dark;
    return panel.appearanceDark ? label.dark : label.light;
}

} // namespace MenuBarGlyphRenderer
