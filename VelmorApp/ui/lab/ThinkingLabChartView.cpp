#include "ThinkingLabChartView.h"

#include "lab/ThinkingLabCopy.h"
#include "ui/design/AppAppearance.h"
#include "ui/design/QuorrinBrand.h"
#include "ui/lab/LabLens.h"
#include "ui/lab/LabPainting.h"

#include <QEvent>
#include <QImage>
#include <QLocale>
#include <QPainter>
#include <QPainterPath>
#include <QStringList>

#include <algorithm>
#include <array>
#include <optional>
#include <cmath>

using namespace ThinkingLabComputer;
using LabPainting::HAlign;
using LabPainting::Run;
using LabPainting::VAlign;

namespace {

// What every chart draws with: the painter, the width and the colours of one appearance.
struct Canvas {
    QPainter& p;
    double W;
    EffectiveAppearance appearance;

    QColor token(const BrandColor& c) const { return c.resolve(appearance); }
    QColor lens(Lens l) const { return token(LabLens::color(l)); }
    // A lens's or a token's colour as text: its shade that reads on the card (the tints do not).
    QColor lensText(Lens l) const { return token(LabLens::textColor(l)); }
    QColor textShade(const BrandColor& c) const { return token(QuorrinBrand::textShade(c)); }
    // What the chart is drawn over: the card's surface.
    QColor ground() const { return token(QuorrinBrand::surface()); }
    static QFont font(double base, bool semibold) {
        return QuorrinBrand::systemFont(QuorrinBrand::scaled(base), semibold ? 600 : 400);
    }
    QRectF text(const QString& s, double base, bool semibold, const QColor& color, double x, double y,
                HAlign h, VAlign v = VAlign::centre) const {
        return LabPainting::drawLine(p, {Run{s, font(base, semibold), color}}, x, y, h, v);
    }
    void line(const QPointF& a, const QPointF& b, const QColor& color, double width) const {
        p.setPen(QPen(color, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.drawLine(a, b);
    }
    void disc(const QPointF& centre, double diameter, const QColor& fill) const {
        p.setPen(Qt::NoPen);
        p.setBrush(fill);
        p.drawEllipse(LabPainting::circle(centre, diameter));
    }
    void ring(const QPointF& centre, double diameter, const QColor& fill, const QColor& stroke,
              double width) const {
        p.setPen(QPen(stroke, width));
        p.setBrush(fill);
        p.drawEllipse(LabPainting::circle(centre, diameter));
    }
};

template <typename T> T valueOr(const std::map<Lens, T>& map, Lens lens, T fallback = T{}) {
    const auto found = map.find(lens);
    return found == map.end() ? fallback : found->second;
}

QColor withAlpha(QColor c, double alpha) {
    c.setAlphaF(float(c.alphaF() * alpha));
    return c;
}

void drawMix(const Canvas& c, const ThinkingLabChartView::Mix& m) {
    const double trackW = c.W - 110 - 200;
    const auto x = [&](double v) { return 110 + v / 100 * trackW; };
    for (std::size_t i = 0; i < allLenses.size(); ++i) {
        const Lens lens = allLenses[i];
        const double y = 22 + 40.0 * double(i);
        const double g = valueOr(m.guess, lens, 0.0);
        const double a = valueOr(m.actual, lens, 0.0);
        c.text(LabLens::longLabel(lens), 12, true, c.lensText(lens), 100, y, HAlign::right);
        c.line({std::min(x(g), x(a)), y}, {std::max(x(g), x(a)), y}, c.token(QuorrinBrand::gray200()), 3);
        c.ring({x(g), y}, 12, c.token(QuorrinBrand::surface()), c.token(QuorrinBrand::gray500()), 2);
        c.disc({x(a), y}, 14, c.lens(lens));
        c.text(QStringLiteral("you guessed ") + ThinkingLabCopy::rounded(g) + QStringLiteral("% · actual ") +
                   ThinkingLabCopy::rounded(a) + QStringLiteral("%"),
               11, false, c.token(QuorrinBrand::gray500()), std::max(x(g), x(a)) + 12, y, HAlign::left);
    }
}

void drawCeiling(const Canvas& c, const ThinkingLabChartView::Ceiling& m) {
    const double trackW = c.W - 110 - 30;
    const auto x = [&](double s) { return 110 + s * trackW / 5; };
    for (std::size_t i = 0; i < allLenses.size(); ++i) {
        const Lens lens = allLenses[i];
        const auto found = m.lenses.find(lens);
        if (found == m.lenses.end())
            continue; // the row keeps its place
        const double y = 30 + 50.0 * double(i);
        const double best = double(found->second.best);
        const double usual = double(found->second.usual);
        const QColor colour = c.lens(lens);
        c.text(LabLens::longLabel(lens), 12, true, c.lensText(lens), 100, y, HAlign::right);
        c.line({x(0), y}, {x(5), y}, c.token(QuorrinBrand::gray100()), 8);
        c.line({x(usual), y}, {x(best), y}, withAlpha(colour, 0.35), 8);
        c.ring({x(usual), y}, 12, c.token(QuorrinBrand::surface()), colour, 2.5);
        c.disc({x(best), y}, 14, colour);
        c.text(QStringLiteral("usual ") + QString::number(found->second.usual), 9.5, false,
               c.token(QuorrinBrand::gray500()), x(usual), y - 13, HAlign::centre);
        c.text(QStringLiteral("best ") + QString::number(found->second.best), 9.5, true, c.lensText(lens),
               x(best), y - 13, HAlign::centre);
    }
}

void drawPairs(const Canvas& c, const ThinkingLabChartView::Pairs& m) {
    if (m.pairs.isEmpty())
        return;
    double maxPct = 0;
    qsizetype quiet = 0;
    for (const Pair& pair : m.pairs) {
        maxPct = std::max(maxPct, pair.pct);
        quiet += pair.count == m.rare.count ? 1 : 0;
    }
    if (maxPct < 1)
        maxPct = 1;
    const QString suffix =
        quiet >= 2 ? QStringLiteral(" · tied for quietest") : QStringLiteral(" · your quietest");
    const double trackW = c.W - 150 - 190;
    const QColor muted = c.token(QuorrinBrand::gray500());
    for (qsizetype k = 0; k < m.pairs.size(); ++k) {
        const Pair& pair = m.pairs[k];
        const bool isQuiet = pair.count == m.rare.count;
        const double top = 8 + 30.0 * double(k);
        const double mid = top + 13;
        LabPainting::drawLine(
            c.p,
            {Run{LabLens::shortLabel(pair.a), Canvas::font(11.5, true), c.lensText(pair.a)},
             Run{QStringLiteral(" + "), Canvas::font(11.5, false), muted},
             Run{LabLens::shortLabel(pair.b), Canvas::font(11.5, true), c.lensText(pair.b)}},
            140, mid, HAlign::right, VAlign::centre);
        const double length = pair.pct / maxPct * trackW;
        LabPainting::fillRoundedRect(
            c.p, QRectF(150, top + 4, std::max(length, 2.0), 18), 5,
            c.token(isQuiet ? QuorrinBrand::gray200() : QuorrinBrand::primarySoft()));
        QString value = ThinkingLabCopy::oneDecimal(pair.pct) + QStringLiteral("%");
        if (isQuiet)
            value += suffix;
        c.text(value, 11, isQuiet, isQuiet ? c.textShade(QuorrinBrand::pink()) : muted, 150 + length + 8, mid,
               HAlign::left);
    }
}

void drawHistograms(const Canvas& c, const ThinkingLabChartView::Histograms& m) {
    const double colW = std::max((c.W - 18) / 2, 200.0);
    const QColor muted = c.token(QuorrinBrand::gray500());
    for (std::size_t i = 0; i < allLenses.size(); ++i) {
        const Lens lens = allLenses[i];
        const auto found = m.counts.find(lens);
        if (found == m.counts.end())
            continue;
        const double x0 = double(i % 2) * colW;
        const double top = 112.0 * double(i / 2);
        const QColor colour = c.lens(lens);
        std::array<std::int64_t, 6> counts{};
        for (std::size_t b = 0; b < counts.size() && b < found->second.size(); ++b)
            counts[b] = found->second[b];
        std::int64_t maxCount = *std::max_element(counts.begin(), counts.end());
        if (maxCount <= 0)
            maxCount = 1;
        c.text(LabLens::longLabel(lens), 11.5, true, c.lensText(lens), x0, top + 8, HAlign::left);
        for (std::size_t b = 0; b < counts.size(); ++b) {
            const double h = double(counts[b]) * 48 / double(maxCount);
            const double barX = x0 + 9 + double(b) * 94 / 3;
            LabPainting::fillRoundedRect(c.p, QRectF(barX, top + 74 - h, 76.0 / 3, h), 3,
                                         withAlpha(colour, b < 3 ? 0.45 : 0.95));
            c.text(QString::number(b), 8.5, false, muted, barX + 38.0 / 3, top + 84, HAlign::centre);
        }
        double low = 0;
        double high = 0;
        if (m.total >= 1) {
            low = double(counts[0] + counts[1]) * 100 / double(m.total);
            high = double(counts[4] + counts[5]) * 100 / double(m.total);
        }
        QString summary = ThinkingLabCopy::rounded(low) + QStringLiteral("% at 0–1 · ") +
                          ThinkingLabCopy::oneDecimal(high) + QStringLiteral("% at 4–5");
        if (high > 1 && low > 60)
            summary += QStringLiteral(" · rarely used, strong when it is");
        c.text(summary, 10.5, false, muted, x0, top + 100, HAlign::left);
    }
}

// A whole decimal integer with an optional sign, nothing else.
std::optional<int> decimal(const QString& text) {
    if (text.isEmpty() || text.size() > 9)
        return std::nullopt;
    qsizetype i = text[0] == QLatin1Char('-') || text[0] == QLatin1Char('+') ? 1 : 0;
    if (i == text.size())
        return std::nullopt;
    for (qsizetype j = i; j < text.size(); ++j)
        if (text[j] < QLatin1Char('0') || text[j] > QLatin1Char('9'))
            return std::nullopt;
    return text.toInt();
}

void drawRhythm(const Canvas& c, const ThinkingLabChartView::Rhythm& m) {
    int minHour = 23;
    int maxHour = 0;
    double maxMean = 0;
    for (const auto& [key, cell] : m.weekCells) {
        const QStringList parts = key.split(QLatin1Char('|'), Qt::SkipEmptyParts);
        if (!parts.isEmpty()) {
            if (const auto hour = decimal(parts.last())) {
                minHour = std::min(minHour, *hour);
                maxHour = std::max(maxHour, *hour);
            }
        }
        if (cell.n >= 3)
            maxMean = std::max(maxMean, cell.sum / double(cell.n));
    }
    if (maxHour < minHour)
        return;
    const int cols = maxHour - minHour + 1;
    const double cell = std::clamp((c.W - 36 - 3.0 * (cols - 1)) / cols, 0.0, 20.0);
    const double pitch = cell + 3;
    const QColor muted = c.token(QuorrinBrand::gray500());
    for (int j = 0; j < cols; ++j) {
        const int hour = minHour + j;
        if (hour % 3 == 0)
            c.text(QString::number(hour), 8.5, false, muted, 36 + j * pitch + cell / 2, 9, HAlign::centre);
    }
    static const char* const dayNames[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static const int weekdays[] = {1, 2, 3, 4, 5, 6, 0};
    const QColor empty = c.token(QuorrinBrand::gray100());
    for (int r = 0; r < 7; ++r) {
        const int weekday = weekdays[r];
        const double top = 18 + r * pitch;
        c.text(QString::fromLatin1(dayNames[weekday]), 9.5, false, muted, 30, top + cell / 2, HAlign::right);
        for (int j = 0; j < cols; ++j) {
            const auto found =
                m.weekCells.find(QString::number(weekday) + QLatin1Char('|') + QString::number(minHour + j));
            QColor fill = empty;
            if (found != m.weekCells.end()) {
                const Cell& e = found->second;
                const double t =
                    e.n < 2 || !(maxMean > 0) ? 0.06 : std::clamp(e.sum / double(e.n) / maxMean, 0.0, 1.0);
                fill = ThinkingLabChartView::heat(t);
            }
            LabPainting::fillRoundedRect(c.p, QRectF(36 + j * pitch, top, cell, cell), 4, fill);
        }
    }
}

void drawSessions(const Canvas& c, const ThinkingLabChartView::Sessions& m) {
    const double cell = (c.W - 36) / 4;
    if (!(cell > 12))
        return;
    const double pitch = cell + 12;
    const double plotW = cell - 12;
    const QLocale locale = QLocale::system();
    const QColor muted = c.token(QuorrinBrand::gray500());
    for (qsizetype k = 0; k < m.sessions.size(); ++k) {
        const Session& s = m.sessions[k];
        const qsizetype n = s.overall.size();
        if (n < 2)
            continue; // its slot stays empty
        const double x0 = double(k % 4) * pitch;
        const double top = 80.0 * double(k / 4);
        const QColor colour = s.shape == SessionShape::climbs  ? c.token(QuorrinBrand::teal())
                              : s.shape == SessionShape::fades ? c.token(QuorrinBrand::pink())
                                                               : muted;
        const auto point = [&](qsizetype p) {
            return QPointF(x0 + 6 + double(p) * plotW / double(n - 1), top + 6 + (1 - s.overall[p] / 5) * 44);
        };
        c.p.setBrush(Qt::NoBrush);
        c.p.setPen(QPen(colour, 2, Qt::SolidLine, Qt::FlatCap, Qt::RoundJoin));
        // A long conversation zigzags over few pixels: stroked as one path its outline crosses itself
        // thousands of times and costs the rasteriser several times more than short runs do. Runs
        // of eight segments, each starting on the last segment of the one before, keep every join.
        constexpr qsizetype run = 8;
        for (qsizetype from = 0; from + 1 < n; from += run) {
            QPainterPath path(point(from));
            for (qsizetype p = from + 1; p < std::min(n, from + run + 2); ++p)
                path.lineTo(point(p));
            c.p.drawPath(path);
        }
        const QString verb = s.shape == SessionShape::climbs  ? QStringLiteral("climb")
                             : s.shape == SessionShape::fades ? QStringLiteral("fade")
                                                              : QStringLiteral("hold steady");
        const QString date = locale.toString(s.start.toTimeZone(m.zone).date(), QStringLiteral("MMM d"));
        LabPainting::drawLine(c.p,
                              {Run{date + QStringLiteral(" · ") + QString::number(n) + QStringLiteral(" · "),
                                   Canvas::font(10, false), muted},
                               Run{verb, Canvas::font(10, true),
                                   s.shape == SessionShape::climbs  ? c.textShade(QuorrinBrand::teal())
                                   : s.shape == SessionShape::fades ? c.textShade(QuorrinBrand::pink())
                                                                    : muted}},
                              x0, top + 60, HAlign::left, VAlign::top);
    }
}

QColor over(const QColor& top, const QColor& bottom) {
    const double a = top.alphaF();
    const auto mix = [a](double t, double b) { return t * a + b * (1 - a); };
    return QColor::fromRgbF(float(mix(top.redF(), bottom.redF())), float(mix(top.greenF(), bottom.greenF())),
                            float(mix(top.blueF(), bottom.blueF())), 1.0f);
}

// The percentage's colour on a heat cell as it shows (`fill`, dimmed rows included): white on the
// deep end and the muted grey on the pale end where those stand 3:1; where they do not (the 30 %
// boundary, and every dimmed cell in dark mode, which sinks into the dark card), whichever of white
// and the ramp's dark ink stands higher.
QColor heatInk(const QColor& fill, bool deep) {
    const QColor white(Qt::white);
    const QColor muted = QuorrinBrand::gray500().light;
    const QColor ink = QuorrinBrand::textOnLight().light;
    const QColor preferred = deep ? white : muted;
    if (QuorrinBrand::contrastRatio(preferred, fill) >= 3.0)
        return preferred;
    return QuorrinBrand::contrastRatio(white, fill) >= QuorrinBrand::contrastRatio(ink, fill) ? white : ink;
}

void drawGrammar(const Canvas& c, const ThinkingLabChartView::Grammar& m) {
    const QColor muted = c.token(QuorrinBrand::gray500());
    const auto rowLabel = [](Lens row) { return QStringLiteral("after ") + LabLens::shortLabel(row); };
    // The row labels end 8 before the grid, which stands 92 in; where the widest needs more room than
    // that leaves (the larger text sizes) the grid moves right, the labels 4 in from the leading edge.
    double widest = 0;
    for (const Lens row : allLenses)
        widest =
            std::max(widest, LabPainting::measure({Run{rowLabel(row), Canvas::font(11, true), {}}}).width());
    const double labelsEnd = std::max(84.0, std::ceil(widest) + 4);
    const double left = labelsEnd + 8;
    c.text(QStringLiteral("next prompt leads with \u2192"), 10, false, muted, left, 20, HAlign::left);
    for (std::size_t col = 0; col < allLenses.size(); ++col)
        c.text(LabLens::shortLabel(allLenses[col]), 11, true, c.lensText(allLenses[col]),
               left + 57.0 * double(col) + 26, 44, HAlign::centre);
    for (std::size_t r = 0; r < allLenses.size(); ++r) {
        const Lens row = allLenses[r];
        const double top = 56 + 57.0 * double(r);
        c.text(rowLabel(row), 11, true, c.lensText(row), labelsEnd, top + 26, HAlign::right);
        const std::int64_t total = valueOr(m.rowTotals, row, std::int64_t(0));
        const auto transitions = m.transitions.find(row);
        const bool highlighted = row == m.highlight;
        const double alpha = highlighted ? 1 : 0.55;
        for (std::size_t col = 0; col < allLenses.size(); ++col) {
            double share = 0;
            if (total >= 1 && transitions != m.transitions.end())
                share = double(valueOr(transitions->second, allLenses[col], std::int64_t(0))) / double(total);
            const QRectF square(left + 57.0 * double(col), top, 52, 52);
            const QColor fill = ThinkingLabChartView::heat(std::clamp(2 * share, 0.0, 1.0));
            // A row other than the highlight is dimmed, its fill and outline; its percentage is drawn
            // whole in the colour that reads on the dimmed fill, or it would fade with it.
            c.p.save();
            c.p.setOpacity(alpha);
            LabPainting::fillRoundedRect(c.p, square, 8, fill);
            if (highlighted)
                LabPainting::strokeRoundedRect(c.p, square, 8, c.token(QuorrinBrand::textOnLight()), 1.5);
            c.p.restore();
            QColor shown = fill;
            shown.setAlphaF(float(alpha));
            const QString label = total >= 5 ? ThinkingLabCopy::rounded(share * 100) + QStringLiteral("%")
                                             : QStringLiteral("\u2013");
            c.text(label, 12, true, heatInk(over(shown, c.ground()), share > 0.3), square.center().x(),
                   top + 26, HAlign::centre);
        }
    }
}

} // namespace

ThinkingLabChartView::ThinkingLabChartView(Kind kind, QWidget* parent)
    : QWidget(parent), kind_(std::move(kind)) {
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    setAttribute(Qt::WA_OpaquePaintEvent, false);
}

namespace {

template <typename T> std::map<Lens, T> asMap(const LensMap<T>& values) {
    std::map<Lens, T> out;
    for (Lens lens : allLenses)
        out[lens] = values[lens];
    return out;
}

} // namespace

ThinkingLabChartView::Kind ThinkingLabChartView::forStep(Step step, const Facts& facts, const Answer& answer,
                                                         const QTimeZone& zone) {
    switch (step) {
    case Step::mix:
        return Mix{answer.kind == Answer::Kind::mix ? asMap(normalisedMix(answer.mix))
                                                    : std::map<Lens, double>{},
                   asMap(facts.mixPct)};
    case Step::grammar: {
        Grammar g;
        for (Lens row : allLenses)
            g.transitions[row] = asMap(facts.transitions[row]);
        g.rowTotals = asMap(facts.rowTotals);
        g.highlight = Lens::im;
        return g;
    }
    case Step::ceiling:
        return Ceiling{asMap(facts.ceiling)};
    case Step::pairs:
        return Pairs{facts.pairs, facts.rarePair};
    case Step::strength: {
        Histograms h;
        for (Lens lens : allLenses)
            h.counts[lens] =
                std::vector<std::int64_t>(facts.histogram[lens].begin(), facts.histogram[lens].end());
        h.total = facts.count;
        return h;
    }
    case Step::rhythm:
        return Rhythm{facts.weekCells};
    case Step::session:
        return Sessions{facts.sessions, zone};
    }
    return Mix{};
}

QColor ThinkingLabChartView::heat(double t) {
    return QColor::fromRgbF(float((245 - 159 * t) / 255), float((246 - 171 * t) / 255),
                            float((252 - 60 * t) / 255), 1.0f);
}

int ThinkingLabChartView::chartHeight() const {
    struct Heights {
        int operator()(const Mix&) const { return 180; }
        int operator()(const Grammar&) const { return 292; }
        int operator()(const Ceiling&) const { return 226; }
        int operator()(const Pairs&) const { return 194; }
        int operator()(const Histograms&) const { return 236; }
        int operator()(const Rhythm&) const { return 185; }
        int operator()(const Sessions& s) const {
            const qsizetype n = std::max<qsizetype>(s.sessions.size(), 1);
            return int(80 * ((n + 3) / 4));
        }
    };
    return std::visit(Heights{}, kind_);
}

QSize ThinkingLabChartView::sizeHint() const {
    return {0, chartHeight()};
}

void ThinkingLabChartView::draw(QPainter& p, double width, const EffectiveAppearance& appearance) const {
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    const Canvas canvas{p, width, appearance};
    std::visit(
        [&](const auto& payload) {
            using T = std::decay_t<decltype(payload)>;
            if constexpr (std::is_same_v<T, Mix>)
                drawMix(canvas, payload);
            else if constexpr (std::is_same_v<T, Grammar>)
                drawGrammar(canvas, payload);
            else if constexpr (std::is_same_v<T, Ceiling>)
                drawCeiling(canvas, payload);
            else if constexpr (std::is_same_v<T, Pairs>)
                drawPairs(canvas, payload);
            else if constexpr (std::is_same_v<T, Histograms>)
                drawHistograms(canvas, payload);
            else if constexpr (std::is_same_v<T, Rhythm>)
                drawRhythm(canvas, payload);
            else
                drawSessions(canvas, payload);
        },
        kind_);
    p.restore();
}

std::vector<PaintedText> ThinkingLabChartView::paintedTexts() const {
    QImage scratch(std::max(width(), 1), std::max(height(), 1), QImage::Format_ARGB32_Premultiplied);
    scratch.fill(Qt::transparent);
    QPainter p(&scratch);
    LabPainting::TextLog log;
    draw(p, width(), AppAppearance::effectiveAppearance(this));
    return log.texts;
}

void ThinkingLabChartView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    draw(p, width(), AppAppearance::effectiveAppearance(this));
}

void ThinkingLabChartView::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // An appearance switch sets the palette: the tokens resolve anew.
    if (event->type() == QEvent::PaletteChange)
        update();
}

void ThinkingLabChartView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (width() != cachedWidth_) {
        cachedWidth_ = width();
        update();
    }
}
