#include "ui/mainwindow/SymbolButton.h"

#include "ui/design/AppAppearance.h"

#include <QPainter>

SymbolButton::SymbolButton(const QString& symbolName, double symbolSize, const BrandColor& tint,
                           const QString& fallback, const QFont& fallbackFont, QSize size, QWidget* parent)
    : QAbstractButton(parent), symbol_(symbolName, symbolSize), tint_(tint), fallback_(fallback),
      fallbackFont_(fallbackFont), size_(size) {
    setFixedSize(size_);
    setFocusPolicy(Qt::NoFocus);
    setCursor(Qt::ArrowCursor);
}

bool SymbolButton::showsSymbol() const {
    return symbol_.available();
}

void SymbolButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QColor tint = tint_.resolve(AppAppearance::effectiveAppearance(this));
    if (const auto image = symbol_.image(tint, devicePixelRatioF())) {
        const QSizeF side(symbol_.pointSize(), symbol_.pointSize());
        const QPointF at((width() - side.width()) / 2, (height() - side.height()) / 2);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(QRectF(at, side), *image);
        return;
    }
    painter.setPen(tint);
    painter.setFont(fallbackFont_);
    painter.drawText(rect(), Qt::AlignCenter, fallback_);
}
