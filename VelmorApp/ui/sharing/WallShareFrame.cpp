#include "ui/sharing/ShareText.h"
#include "ui/sharing/WallShareDrawing.h"
#include "ui/sharing/WallSharePill.h"

#include "ui/design/QuorrinBrand.h"

#include "core/Logger.h"

#include <QLinearGradient>
#include <QPainter>

#include <algorithm>

namespace WallShareRenderer {

namespace {

using ShareText::Line;

double clamp01(double v) {
    return std::clamp(v, 0.0, 1.0);
}

constexpr int headerBand = 110;
constexpr int footerBand = 140;

} // namespace

void fillPortraitBackground(QPainter& painter, int w, int h) {
    painter.fillRect(QRectF(0, 0, w, h), frameBackground());
}

void fillCardBackground(QPainter& painter, int w, int h) {
    // Upper left to lower right; every point of the card falls between the two ends.
    QLinearGradient gradient(QPointF(0, 0), QPointF(w, h));
    gradient.setColorAt(0, QColor(251, 252, 254));
    gradient.setColorAt(1, QColor(238, 241, 246));
    painter.fillRect(QRectF(0, 0, w, h), gradient);
}

QString headerText(const std::optional<QString>& displayName, const QString& text) {
    const QString name = displayName ? displayName->toUpper() : QString();
    if (name.isEmpty())
        return text.toUpper();
    return name + QStringLiteral(" · ") + text.toUpper();
}

void drawHeaderLine(QPainter& painter, const QString& text, double alpha) {
    const Line line(text, ShareText::font(26, 600),
                    withAlpha(QuorrinBrand::textOnLight().light, 0.85 * alpha), 1.4);
    line.draw(painter, 72, (headerBand - line.height()) / 2);
}

void drawPillFill(QPainter& painter, const QRectF& rect, double radius, double opacity, ShareCache& cache) {
    if (opacity <= 0)
        return;
    QPainterPath path;
    path.addRoundedRect(rect, radius, radius);
    cache.drawShadow(painter, path, QPointF(0, 6), 18, 0.25 * opacity * opacity);
    painter.fillPath(path, withAlpha(pillBackground(), opacity));
}

void drawFrame(QPainter& painter, int w, int h, double t, const Plan& plan,
               const WallComposition& composition, ShareCache& cache) {
    const double fade = clamp01(t / 0.3);
    painter.fillRect(QRectF(0, 0, w, h), withAlpha(frameBackground(), fade));
    drawHeaderLine(painter, headerText(composition.displayName, composition.dateText), fade);
    if (plan.tileCount > 0) {
        const TileGrid grid = frameGrid(w, h, plan.tileCount);
        for (int i = 0; i < plan.tileCount; ++i)
            drawTile(painter, grid.tile(i), t, i, plan, &cache);
    }
    drawPatternPill(painter, w, h, composition.pattern, composition.subtitleOverride,
                    clamp01((t - 0.4) / 0.4), cache);
    drawLegend(painter, w, h, fade);
    drawFooter(painter, w, h, fade);
}

void drawPatternPill(QPainter& painter, int w, int h, const PatternLabelCatalog::PatternCode& pattern,
                     const std::optional<QString>& subtitleOverride, double opacity, ShareCache& cache) {
    const std::optional<QString> label = PatternLabelCatalog::label(pattern);
    if (!label)
        return;
    const std::optional<QString> subtitle =
        subtitleOverride ? subtitleOverride : PatternLabelCatalog::subtitle(pattern);
    const double o = clamp01(opacity);
    const Line kicker(QStringLiteral("TODAY'S THINKING"), ShareText::font(22, 700),
                      withAlpha(pillKickerColor(), o), 2.4);
    const Line title(*label, ShareText::font(58, 800), withAlpha(Qt::white, o), 1.2);
    const Line sub(subtitle.value_or(QString()), ShareText::font(22), withAlpha(Qt::white, 0.8 * o));
    double widest = std::max(kicker.width(), title.width());
    if (subtitle)
        widest = std::max(widest, sub.width());
    const double width = std::min(widest + 112, 0.86 * w);
    const double height =
        28 + kicker.height() + 12 + title.height() + (subtitle ? 12 + sub.height() + 28 : 32);
    const QRectF pill((w - width) / 2, 0.53 * h, width, height);
    drawPillFill(painter, pill, 24, o, cache);
    const double centre = w / 2.0;
    const double kickerTop = pill.top() + 28;
    const double titleTop = kickerTop + kicker.height() + 12;
    kicker.drawCentredOn(painter, centre, kickerTop);
    title.drawCentredOn(painter, centre, titleTop);
    if (subtitle)
        sub.drawCentredOn(painter, centre, titleTop + title.height() + 12);
}

void drawLegend(QPainter& painter, int w, int h, double opacity) {
    static const char* const names[] = {"BREADTH", "INFORMATION", "TASKS", "QUANTITATIVE"};
    std::vector<Line> texts;
    double row = 108; // three gaps of 36
    for (const char* name : names) {
        texts.emplace_back(QString::fromLatin1(name), ShareText::font(18, 700),
                           withAlpha(QuorrinBrand::textMuted().light, 0.85 * opacity), 1.4);
        row += texts.back().width() + 26;
    }
    double x = (w - row) / 2;
    const double centreLine = h - 168;
    for (std::size_t i = 0; i < texts.size(); ++i) {
        QPainterPath swatch;
        swatch.addRoundedRect(QRectF(x, centreLine - 8, 16, 16), 4, 4);
        painter.fillPath(swatch, withAlpha(QuorrinBrand::measureColor(blockLensOrder()[i]).light, opacity));
        texts[i].draw(painter, x + 26, centreLine - texts[i].height() / 2);
        x += texts[i].width() + 26 + 36;
    }
}

void drawFooter(QPainter& painter, int w, int h, double opacity) {
    const double bandTop = h - footerBand;
    painter.fillRect(QRectF(0, bandTop, w, footerBand), withAlpha(frameBackground(), 0.6 * opacity));
    // A 2 px rule centred on the band's top edge.
    painter.fillRect(QRectF(72, bandTop - 1, w - 144, 2), withAlpha(QuorrinBrand::gray200().light, opacity));
    if (const std::optional<QImage> icon = brandIcon()) {
        painter.save();
        painter.setOpacity(clamp01(opacity) * painter.opacity());
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(QRectF(72, bandTop + 38, 64, 64), *icon);
        painter.restore();
    } else {
        Logger::log(QStringLiteral("WallShareRenderer: brain-color icon missing from bundle"));
        const Line word(QStringLiteral("quorrin"), ShareText::font(24, 700),
                        withAlpha(QuorrinBrand::dark().light, opacity), 0.6);
        word.draw(painter, 72, word.topCentredIn(bandTop, footerBand));
    }
    const Line action(QStringLiteral("find your pattern →"), ShareText::font(28, 600),
                      withAlpha(QuorrinBrand::primary().light, opacity), 0.4);
    action.drawRightAlignedAt(painter, w - 72, action.topCentredIn(bandTop, footerBand));
}

} // namespace WallShareRenderer
