#include "ui/reports/DayBlockView.h"

#include "analysis/PatternLabelCatalog.h"
#include "ui/design/AppAppearance.h"
#include "ui/design/QuorrinBrand.h"

#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>
#include <algorithm>
#include <cmath>

namespace {

QColor tileColor(const TileRenderState& state, const EffectiveAppearance& appearance) {
    return std::visit(
        [&](const auto& s) -> QColor {
            using S = std::decay_t<decltype(s)>;
            if constexpr (std::is_same_v<S, TileRenderState::ScoredLit>) {
                QColor c = QuorrinBrand::measureColor(s.dim).resolve(appearance);
                c.setAlphaF(float(PatternLabelCatalog::scoreOpacity(std::clamp(s.score, 1, 5))));
                return c;
            } else if constexpr (std::is_same_v<S, TileRenderState::Rewrite>) {
                return QuorrinBrand::primary().resolve(appearance);
            } else if constexpr (std::is_same_v<S, TileRenderState::Pending>) {
                return QuorrinBrand::primarySoft().resolve(appearance);
            } else {
                return QuorrinBrand::gray200().resolve(appearance);
            }
        },
        state.value);
}

// A text of a block and the font it is drawn in.
struct BlockText {
    PaintedText text;
    QFont font;
};

// The texts of a block W wide and H high: the label's two runs (drawn from their baselines), the dash
// of a day without tiles and the count (centred in their rooms).
std::vector<BlockText> blockTexts(const RecapWeeklyMuralView::Block& block, const QString& count, double w,
                                  double h, const EffectiveAppearance& appearance) {
    std::vector<BlockText> texts;
    const auto add = [&](PaintedText text, const QFont& font) { texts.push_back({std::move(text), font}); };
    const double tileHeight = std::max(h - 52, 0.0);

    // Weekday and date, one centred line.
    QFont weekday = QuorrinBrand::systemFont(QuorrinBrand::scaled(11), 500);
    weekday.setLetterSpacing(QFont::AbsoluteSpacing, 1.2);
    const QFont date = QuorrinBrand::systemFont(QuorrinBrand::scaled(13), 600);
    const QFontMetricsF wm(weekday), dm(date);
    const double spaces = wm.horizontalAdvance(QStringLiteral("  "));
    const double total =
        wm.horizontalAdvance(block.weekdayShort) + spaces + dm.horizontalAdvance(block.dateShort);
    const double textHeight = std::max(wm.height(), dm.height());
    const double top = (DayBlockView::labelHeight - textHeight) / 2;
    const double baseline = top + std::max(wm.ascent(), dm.ascent());
    const double x = (w - total) / 2;
    add(paintedLine(block.weekdayShort, QPointF(x, baseline), weekday,
                    QuorrinBrand::textMuted().resolve(appearance)),
        weekday);
    add(paintedLine(block.dateShort, QPointF(x + wm.horizontalAdvance(block.weekdayShort) + spaces, baseline),
                    date, QuorrinBrand::textOnLight().resolve(appearance)),
        date);

    const QRectF panel(0, DayBlockView::labelHeight + DayBlockView::labelGap, w, tileHeight);
    if (block.isOffDay || block.tiles.isEmpty()) {
        const QFont dash = QuorrinBrand::systemFont(QuorrinBrand::scaled(17), 600);
        add(paintedIn(QStringLiteral("\u2014"), panel, Qt::AlignCenter, dash,
                      QuorrinBrand::gray300().resolve(appearance)),
            dash);
    }

    const QRectF countRect(0, tileHeight + 34, w, DayBlockView::countHeight);
    if (block.isOffDay) {
        const QFont off = QuorrinBrand::namedFont(QStringLiteral("Lato-Italic"), 11)
                              .value_or(QuorrinBrand::systemFont(QuorrinBrand::scaled(11)));
        add(paintedIn(count, countRect, Qt::AlignCenter, off, QuorrinBrand::gray500().resolve(appearance)),
            off);
    } else {
        const QFont number = QuorrinBrand::systemFont(QuorrinBrand::scaled(13), 600);
        add(paintedIn(count, countRect, Qt::AlignCenter, number,
                      QuorrinBrand::textOnLight().resolve(appearance)),
            number);
    }
    return texts;
}

} // namespace

DayBlockView::DayBlockView(RecapWeeklyMuralView::Block block, QWidget* parent)
    : QWidget(parent), block_(std::move(block)) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

QString DayBlockView::countText() const {
    return block_.isOffDay ? QStringLiteral("off") : QString::number(block_.promptCount);
}

DayBlockView::Grid DayBlockView::grid(qsizetype count, const QRectF& panel) {
    Grid g;
    g.columns = std::max(1, int(std::ceil(std::sqrt(double(count)))));
    g.rows = std::max(1, int(std::ceil(double(count) / g.columns)));
    const double cellW =
        std::max((panel.width() - 2 * innerPad - tileGap * (g.columns - 1)) / g.columns, 2.0);
    const double cellH = std::max((panel.height() - 2 * innerPad - tileGap * (g.rows - 1)) / g.rows, 2.0);
    g.side = std::min(cellW, cellH);
    const double gridW = g.side * g.columns + tileGap * (g.columns - 1);
    const double gridH = g.side * g.rows + tileGap * (g.rows - 1);
    const QPointF origin(panel.x() + (panel.width() - gridW) / 2, panel.y() + (panel.height() - gridH) / 2);
    for (qsizetype i = 0; i < count; ++i) {
        const int column = int(i % g.columns), row = int(i / g.columns);
        g.frames.append(QRectF(origin.x() + column * (g.side + tileGap),
                               origin.y() + row * (g.side + tileGap), g.side, g.side));
    }
    return g;
}

std::vector<PaintedText> DayBlockView::paintedTexts() const {
    std::vector<PaintedText> texts;
    for (const BlockText& t :
         blockTexts(block_, countText(), width(), height(), AppAppearance::effectiveAppearance(this)))
        texts.push_back(t.text);
    return texts;
}

void DayBlockView::paintEvent(QPaintEvent*) {
    const double w = width(), h = height();
    if (w <= 0 || h <= 0)
        return;
    const EffectiveAppearance appearance = AppAppearance::effectiveAppearance(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const double tileHeight = std::max(h - 52, 0.0);

    // The panel.
    const QRectF panel(0, labelHeight + labelGap, w, tileHeight);
    QPainterPath path;
    path.addRoundedRect(panel.adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
    painter.fillPath(path, QuorrinBrand::surface().resolve(appearance));
    painter.setPen(QPen(QuorrinBrand::gray200().resolve(appearance), 1));
    painter.drawPath(path);

    if (!block_.isOffDay && !block_.tiles.isEmpty()) {
        const Grid g = grid(block_.tiles.size(), panel);
        const double radius = std::max(0.15 * g.side, 1.0);
        painter.setPen(Qt::NoPen);
        for (qsizetype i = 0; i < block_.tiles.size(); ++i) {
            painter.setBrush(tileColor(block_.tiles[i].state, appearance));
            painter.drawRoundedRect(g.frames[i], radius, radius);
        }
    }

    for (const auto& [text, font] : blockTexts(block_, countText(), w, h, appearance)) {
        painter.setFont(font);
        painter.setPen(text.color);
        if (text.room.isEmpty())
            painter.drawText(QPointF(text.rect.left(), text.rect.top() + QFontMetricsF(font).ascent()),
                             text.text);
        else
            painter.drawText(text.room, Qt::AlignCenter, text.text);
    }
}
