#include "ui/design/BrandSymbols.h"

#include <QIcon>
#include <QPainter>
#include <QPixmap>

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

namespace {

struct Row {
    const char* symbol;
    const char* icon;
};

// Symbolic names first: they are single-colour SVGs, which is what a silhouette needs. Where a theme
// lacks one, QIcon::fromTheme drops the name's last dash part and tries again. Each icon is also
// carried in the program (":/symbols/<icon>.svg", see velmor.cmake), for desktops whose theme has
// no such icon or that set no theme at all.
constexpr std::array kRows{
    Row{"square.grid.3x3", "view-app-grid-symbolic"},
    Row{"calendar", "x-office-calendar-symbolic"},
    Row{"flask", "applications-science-symbolic"},
    Row{"chart.bar", "network-cellular-signal-excellent-symbolic"},
    Row{"list.bullet", "view-list-bullet-symbolic"},
    Row{"wand.and.sparkles", "starred-symbolic"},
    Row{"gearshape", "emblem-system-symbolic"},
    Row{"text.bubble", "chat-message-new-symbolic"},
    Row{"chevron.up", "go-up-symbolic"},
    Row{"pencil", "document-edit-symbolic"},
    Row{"square.and.arrow.up", "document-send-symbolic"},
    Row{"pause.circle", "media-playback-pause-symbolic"},
    Row{"xmark.circle", "window-close-symbolic"},
    Row{"magnifyingglass", "system-search-symbolic"},
};

bool builtInCopies = true;

// The desktop's theme first (the system's own symbols); its icon wins wherever it has one.
std::optional<QIcon> symbolIcon(const QString& symbolName) {
    const auto name = BrandSymbols::iconName(symbolName);
    if (!name)
        return std::nullopt;
    QIcon icon = QIcon::fromTheme(*name);
    if (icon.isNull() && builtInCopies)
        icon = QIcon(*BrandSymbols::builtInPath(symbolName));
    if (icon.isNull())
        return std::nullopt;
    return icon;
}

} // namespace

namespace BrandSymbols {

std::optional<QString> iconName(const QString& symbolName) {
    for (const Row& row : kRows)
        if (symbolName == QLatin1String(row.symbol))
            return QString::fromLatin1(row.icon);
    return std::nullopt;
}

std::optional<QString> builtInPath(const QString& symbolName) {
    const auto name = iconName(symbolName);
    if (!name)
        return std::nullopt;
    return QStringLiteral(":/symbols/") + *name + QStringLiteral(".svg");
}

void setBuiltInCopiesForTesting(bool available) {
    builtInCopies = available;
}

QStringList names() {
    QStringList out;
    for (const Row& row : kRows)
        out << QString::fromLatin1(row.symbol);
    return out;
}

bool has(const QString& symbolName) {
    return symbolIcon(symbolName).has_value();
}

std::optional<QImage> image(const QString& symbolName, const QColor& tint, double pointSize,
                            qreal devicePixelRatio) {
    if (!(pointSize > 0) || !(devicePixelRatio > 0) || !std::isfinite(pointSize * devicePixelRatio))
        return std::nullopt;
    const auto icon = symbolIcon(symbolName);
    if (!icon)
        return std::nullopt;
    const int side = std::max(1, int(std::lround(pointSize * devicePixelRatio)));
    // Asked for in device pixels at ratio 1, so the theme's SVG is rendered at the final size.
    const QPixmap pixmap = icon->pixmap(QSize(side, side), 1.0);
    if (pixmap.isNull())
        return std::nullopt;

    QImage out(side, side, QImage::Format_ARGB32_Premultiplied);
    out.fill(Qt::transparent);
    QPainter painter(&out);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // A theme with bitmaps only may hand back a smaller picture: scale it into the square.
    const QSize fitted = pixmap.size().scaled(side, side, Qt::KeepAspectRatio);
    const QRect target(QPoint((side - fitted.width()) / 2, (side - fitted.height()) / 2), fitted);
    painter.drawPixmap(target, pixmap);
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    painter.fillRect(out.rect(), tint);
    painter.end();
    out.setDevicePixelRatio(devicePixelRatio);
    return out;
}

} // namespace BrandSymbols
