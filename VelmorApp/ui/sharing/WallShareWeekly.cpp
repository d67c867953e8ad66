#include "ui/sharing/ShareText.h"
#include "ui/sharing/WallShareDrawing.h"
#include "ui/sharing/WallSharePill.h"

#include "ui/design/QuorrinBrand.h"

#include "core/Config.h"

#include <QDate>
#include <QPainter>

namespace WallShareRenderer {

namespace {

using ShareText::Line;

const QString dayFormat = QStringLiteral("yyyy-MM-dd");
const QString rangeSeparator = QStringLiteral(" – ");
const QString weekKicker = QStringLiteral("THIS WEEK'S THINKING");
const QString weekFallbackLabel = QStringLiteral("BUILDING YOUR WEEK");

QDate readDay(const QString& text) {
    return QDate::fromString(text, dayFormat);
}

QString weekdayText(const QString& isoDate) {
    const QDate date = readDay(isoDate);
    return date.isValid() ? QLocale::system().toString(date, QStringLiteral("ddd")).toUpper() : QString();
}

QString weekLabel(const WeeklyRecap& recap) {
    return PatternLabelCatalog::label(recap.weeklyPattern).value_or(weekFallbackLabel);
}

} // namespace

QString formatWeekRange(const QString& start, const QString& end, const QLocale& locale) {
    const QDate first = readDay(start);
    const QDate last = readDay(end);
    const QString prefix = QStringLiteral("WEEK OF ");
    if (!first.isValid() || !last.isValid())
        return prefix + start + rangeSeparator + end;
    const QString month = QStringLiteral("MMM");
    const QString opening = locale.toString(first, QStringLiteral("MMM d")).toUpper();
    if (locale.toString(first, month) == locale.toString(last, month))
        return prefix + opening + rangeSeparator + locale.toString(last, QStringLiteral("d"));
    return prefix + opening + rangeSeparator + locale.toString(last, QStringLiteral("MMM d")).toUpper();
}

QString weeklyStatistics(const WeeklyRecap& recap) {
    QString shift;
    switch (recap.shift.kind) {
    case WeeklyShiftAnnotation::Kind::increase:
        shift = QStringLiteral("+") + QString::number(recap.shift.deltaPP) + QStringLiteral("% ") +
                PatternLabelCatalog::lensName(recap.shift.dim);
        break;
    case WeeklyShiftAnnotation::Kind::steady:
        shift = QStringLiteral("steady");
        break;
    case WeeklyShiftAnnotation::Kind::firstWeek:
        shift = QStringLiteral("first week");
        break;
    }
    return shift + QStringLiteral(" · ") + QString::number(recap.totalScoredTiles) +
           (recap.totalScoredTiles == 1 ? QStringLiteral(" prompt") : QStringLiteral(" prompts"));
}

void drawWeeklyMiniBlock(QPainter& painter, const QRectF& rect, const WeeklyDayCell& day) {
    QPainterPath block;
    block.addRoundedRect(rect, 10, 10);
    painter.fillPath(block, Qt::white);
    painter.strokePath(block, QPen(QuorrinBrand::gray200().light, 1));
    const qint64 n = day.scoredTileCount;
    if (n <= 0 || !day.shares) {
        const Line dash(QStringLiteral("—"), ShareText::font(28), QuorrinBrand::gray300().light);
        dash.drawCentredOn(painter, rect.center().x(), dash.topCentredIn(rect.top(), rect.height()));
        return;
    }
    const int count = int(std::min<qint64>(n, 100000));
    const TileGrid grid = miniBlockGrid(rect, count);
    const std::array<int, 4> counts = miniBlockCounts(count, day.shares);
    const double radius = std::max(0.18 * grid.side, 1.0);
    int index = 0;
    for (std::size_t lens = 0; lens < counts.size(); ++lens) {
        const QColor color = withAlpha(QuorrinBrand::measureColor(blockLensOrder()[lens]).light, 0.85);
        for (int i = 0; i < counts[lens]; ++i, ++index) {
            QPainterPath tile;
            tile.addRoundedRect(grid.tile(index), radius, radius);
            painter.fillPath(tile, color);
        }
    }
}

void drawMiniWallStrip(QPainter& painter, int w, int h, const WeeklyRecap& recap) {
    Q_UNUSED(h);
    if (recap.dailyCells.isEmpty())
        return;
    const double column = (w - 144 - 60) / 7.0;
    const QFont plain = ShareText::plainFont();
    for (int k = 0; k < recap.dailyCells.size(); ++k) {
        const WeeklyDayCell& cell = recap.dailyCells[k];
        const double x = 72 + k * (column + 10);
        const double centre = x + column / 2;
        const QDate date = readDay(cell.isoDate);
        QFont weekdayFont = ShareText::font(16, 600);
        weekdayFont.setLetterSpacing(QFont::AbsoluteSpacing, 1.6);
        const Line label(std::vector<ShareText::Run>{
            {weekdayText(cell.isoDate), weekdayFont, QuorrinBrand::textMuted().light},
            {QStringLiteral("  "), plain, Qt::black},
            {date.isValid() ? QString::number(date.day()) : QString(), ShareText::font(18, 700),
             QuorrinBrand::textOnLight().light},
        });
        label.drawCentredOn(painter, centre, label.topCentredIn(128, 28));
        const QRectF block(x, 164, column, 3.4 * column);
        drawWeeklyMiniBlock(painter, block, cell);
        const Line count =
            cell.scoredTileCount > 0
                ? Line(QString::number(cell.scoredTileCount), ShareText::font(20, 700),
                       QuorrinBrand::textOnLight().light)
                // The italic face of the other platform is not ours: its fallback.
                : Line(QStringLiteral("off"), ShareText::font(16), QuorrinBrand::gray500().light);
        count.drawCentredOn(painter, centre, count.topCentredIn(block.bottom() + 8, 26));
    }
}

double drawWeeklyPill(QPainter& painter, int w, int h, const WeeklyRecap& recap, ShareCache& cache) {
    Q_UNUSED(h);
    const Line kicker(weekKicker, ShareText::font(22, 700), pillKickerColor(), 2.4);
    const Line label(weekLabel(recap), ShareText::font(54, 800), Qt::white, 1.0);
    const double width = std::min(std::max(kicker.width(), label.width()) + 112, 0.86 * w);
    const double height = 26 + kicker.height() + 12 + label.height() + 30;
    const QRectF pill((w - width) / 2, 680, width, height);
    drawPillFill(painter, pill, 22, 1, cache);
    kicker.drawCentredOn(painter, w / 2.0, 706);
    label.drawCentredOn(painter, w / 2.0, 706 + kicker.height() + 12);
    return 680 + height;
}

void drawWeeklyOGBrandStrip(QPainter& painter, int w, int h, const WeeklyRecap& recap) {
    Q_UNUSED(h);
    if (const std::optional<QImage> icon = brandIcon()) {
        painter.save();
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(QRectF(48, 36, 40, 40), *icon);
        painter.restore();
    }
    const std::optional<QString> name = Config::shared().shareDisplayName();
    const QString title = name && !name->isEmpty()
                              ? QStringLiteral("A week of ") + *name + QStringLiteral("'s thinking")
                              : QStringLiteral("A week on Quorrin");
    const Line titleLine(title, ShareText::font(22, 600), QuorrinBrand::textOnLight().light, -0.1);
    titleLine.draw(painter, 102, titleLine.topCentredIn(36, 40));
    const Line range(formatWeekRange(recap.weekStartISO, recap.weekEndISO), ShareText::font(14, 700),
                     QuorrinBrand::gray500().light, 2.0);
    range.drawRightAlignedAt(painter, w - 48, range.topCentredIn(36, 40));
}

void drawWeeklyOGMuralBand(QPainter& painter, int w, int h, const WeeklyRecap& recap) {
    if (recap.dailyCells.isEmpty())
        return;
    const double column = (w - 96 - 48) / 7.0;
    for (int k = 0; k < recap.dailyCells.size(); ++k) {
        const WeeklyDayCell& cell = recap.dailyCells[k];
        const double x = 48 + k * (column + 8);
        const Line weekday(weekdayText(cell.isoDate), ShareText::font(12, 600), QuorrinBrand::gray500().light,
                           1.4);
        weekday.drawCentredOn(painter, x + column / 2, weekday.topCentredIn(110, 22));
        drawWeeklyMiniBlock(painter, QRectF(x, 138, column, h - 248), cell);
    }
}

void drawWeeklyOGFooterRow(QPainter& painter, int w, int h, const WeeklyRecap& recap) {
    const Line kicker(weekKicker, ShareText::font(12, 700), QuorrinBrand::primary().light, 2.0);
    kicker.draw(painter, 48, h - 78);
    const Line label(weekLabel(recap), ShareText::font(32, 800), QuorrinBrand::textOnLight().light, -0.4);
    label.draw(painter, 48, h - 78 + kicker.height() + 4);
    const Line landing(landingPageDisplay() + QStringLiteral(" →"), ShareText::font(18, 600),
                       QuorrinBrand::primary().light);
    landing.drawRightAlignedAt(painter, w - 48, landing.topCentredIn(h - 78, 50));
}

} // namespace WallShareRenderer
