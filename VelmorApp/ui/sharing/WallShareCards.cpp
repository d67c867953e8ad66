#include "ui/sharing/ShareText.h"
#include "ui/sharing/WallShareDrawing.h"
#include "ui/sharing/WallSharePill.h"
#include "ui/sharing/WallShareTileLook.h"

#include "ui/design/QuorrinBrand.h"

#include "recaps/MilestonePillCopy.h"

#include <QPainter>
#include <QPainterPathStroker>

#include <algorithm>

namespace WallShareRenderer {

namespace {

using ShareText::Line;

void drawIcon(QPainter& painter, const QRectF& rect) {
    if (const std::optional<QImage> icon = brandIcon()) {
        painter.save();
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(rect, *icon);
        painter.restore();
    }
}

QString firstUpper(const QString& text) {
    if (text.isEmpty())
        return text;
    return text.left(1).toUpper() + text.mid(1);
}

} // namespace

void drawDailyOGTextColumn(QPainter& painter, int w, int h, const WallComposition& composition) {
    drawIcon(painter, QRectF(56, 52, 48, 48));
    const QColor ink = QuorrinBrand::textOnLight().light;
    const Line wordmark(QStringLiteral("Quorrin"), ShareText::font(28, 700), ink, -0.2);
    wordmark.draw(painter, 118, wordmark.topCentredIn(52, 48));

    const bool named = composition.displayName && !composition.displayName->isEmpty();
    const QString kickerText = (named ? *composition.displayName + QStringLiteral("'s thinking · ")
                                      : QStringLiteral("Today's thinking · ")) +
                               composition.dateText;
    const Line kicker(kickerText.toUpper(), ShareText::font(14, 700), QuorrinBrand::primary().light, 2.0);
    const Line headline(
        PatternLabelCatalog::label(composition.pattern).value_or(QStringLiteral("STILL RESOLVING")),
        ShareText::font(56, 800), ink, -1.0);
    const std::vector<Line> lines = ShareText::wrap(headline, 0.45 * w - 56);
    const std::optional<QString> gloss = PatternLabelCatalog::gloss(composition.pattern);
    const Line glossLine(gloss ? firstUpper(*gloss) + QLatin1Char('.') : QString(), ShareText::font(20, 500),
                         QuorrinBrand::textMuted().light);

    const double n = double(lines.size());
    const double block = kicker.height() + 14 + 60 * n + (gloss ? 16 + glossLine.height() : 0);
    const double top = 100 + (h - 180 - block) / 2;
    kicker.draw(painter, 56, top);
    for (std::size_t i = 0; i < lines.size(); ++i)
        lines[i].draw(painter, 56, top + kicker.height() + 14 + 60 * double(i));
    if (gloss)
        glossLine.draw(painter, 56, top + kicker.height() + 14 + 60 * n + 16);

    const Line landing(landingPageDisplay() + QStringLiteral(" →"), ShareText::font(18, 600),
                       QuorrinBrand::primary().light, 0.2);
    landing.draw(painter, 56, h - 52 - landing.height());
}

void drawDailyOGWallColumn(QPainter& painter, int w, int h, const WallComposition& composition,
                           ShareCache& cache) {
    if (composition.tiles.isEmpty())
        return;
    const Plan plan = buildPlan(composition.tiles);
    const TileGrid grid = dailyCardGrid(w, h, plan.tileCount);
    const double side = grid.side;
    const TileLook::Corners corners{std::min(0.2 * side, 8.0), 6.0};
    QPainterPathStroker stroker(TileLook::outlinePen(1));
    for (int i = 0; i < plan.tileCount; ++i) {
        const QRectF rect = grid.tile(i);
        const TileRenderState& state = plan.states[i];
        const QPainterPath body = TileLook::body(rect, corners.body);
        const QColor fill = TileLook::finalFill(state, 1);
        // What casts the shadow is what is drawn: the body and, for a pending tile, its outline.
        cache.drawShadow(painter, body, QPointF(0, 2), 4, 0.1 * fill.alphaF());
        cache.fillRoundedRect(painter, rect, corners.body, fill);
        if (std::holds_alternative<TileRenderState::Pending>(state.value)) {
            cache.drawShadow(painter, stroker.createStroke(TileLook::outline(rect, corners.outline)),
                             QPointF(0, 2), 4, 0.1 * 0.45);
            cache.strokeDashedOutline(painter, rect, corners.outline, withAlpha(pendingStroke(), 0.45));
        }
    }
}

void drawMilestonePill(QPainter& painter, int w, int h, const PendingMilestone& milestone, double opacity,
                       ShareCache& cache) {
    const MilestonePillCopy::Strings copy = MilestonePillCopy::copy(milestone.kind);
    const double o = std::clamp(opacity, 0.0, 1.0);
    const Line eyebrow(copy.kicker, ShareText::font(11, 700), withAlpha(milestoneKickerColor(), o), 1.6);
    const Line headline(copy.verdict, ShareText::font(32, 800), withAlpha(Qt::white, o), 0.8);
    const Line sub(copy.subtitle, ShareText::font(13), withAlpha(Qt::white, 0.75 * o));
    const double widest = std::max({eyebrow.width(), headline.width(), sub.width()});
    const double width = std::min(widest + 64, 0.86 * w);
    const double height = eyebrow.height() + 18 + 8 + headline.height() + 10 + sub.height() + 18;
    const bool firstPattern = std::holds_alternative<MilestoneKind::FirstPatternHit>(milestone.kind.value);
    const QRectF pill((w - width) / 2, firstPattern ? 0.62 * h : (h - height) / 2, width, height);
    drawPillFill(painter, pill, 14, o, cache);
    const double centre = w / 2.0;
    const double eyebrowTop = pill.top() + 18;
    const double headlineTop = eyebrowTop + eyebrow.height() + 8;
    eyebrow.drawCentredOn(painter, centre, eyebrowTop);
    headline.drawCentredOn(painter, centre, headlineTop);
    sub.drawCentredOn(painter, centre, headlineTop + headline.height() + 10);
}

} // namespace WallShareRenderer
