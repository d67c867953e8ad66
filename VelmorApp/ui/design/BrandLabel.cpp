#include "BrandLabel.h"

#include "ui/design/AppAppearance.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QEvent>
#include <QPainter>
#include <QTextBoundaryFinder>
#include <QTextLayout>

#include <algorithm>
#include <cmath>
#include <mutex>

namespace {

const QChar ellipsis(0x2026);
// Width for measuring without a limit.
constexpr qreal unbounded = 1e7;

class LabelAccessible final : public QAccessibleWidget {
public:
    explicit LabelAccessible(BrandLabel* label) : QAccessibleWidget(label, QAccessible::StaticText) {}
    QString text(QAccessible::Text t) const override {
        const auto* label = static_cast<const BrandLabel*>(widget());
        if (t == QAccessible::Name && label->accessibleName().isEmpty())
            return label->text();
        return QAccessibleWidget::text(t);
    }
};

QAccessibleInterface* labelFactory(const QString& className, QObject* object) {
    if (className == QLatin1String("BrandLabel") && object && object->isWidgetType())
        return new LabelAccessible(static_cast<BrandLabel*>(object));
    return nullptr;
}

void installLabelAccessibility() {
    static std::once_flag once;
    std::call_once(once, [] { QAccessible::installFactory(labelFactory); });
}

// The runs as one text (line feeds become the layout's line separators, one unit each, so run
// offsets hold) with one format per run.
struct Flow {
    QString text;
    QFont baseFont;
    QList<QTextLayout::FormatRange> formats;
};

Flow makeFlow(const std::vector<BrandLabel::Run>& runs, const QFont& fallback, const EffectiveAppearance& a) {
    Flow flow;
    flow.baseFont = runs.empty() ? fallback : runs.front().font;
    for (const BrandLabel::Run& run : runs) {
        if (run.text.isEmpty())
            continue;
        QTextCharFormat format;
        format.setFont(run.font);
        if (run.letterSpacing != 0) {
            format.setFontLetterSpacingType(QFont::AbsoluteSpacing);
            format.setFontLetterSpacing(run.letterSpacing);
        }
        format.setForeground(run.color.resolve(a));
        flow.formats.append({int(flow.text.size()), int(run.text.size()), format});
        flow.text += run.text;
    }
    flow.text.replace(QLatin1Char('\n'), QChar::LineSeparator);
    return flow;
}

// The formats of [start, end), moved to begin at 0.
QList<QTextLayout::FormatRange> slice(const QList<QTextLayout::FormatRange>& formats, int start, int end) {
    QList<QTextLayout::FormatRange> out;
    for (const auto& f : formats) {
        const int from = std::max(start, f.start);
        const int to = std::min(end, f.start + f.length);
        if (from < to)
            out.append({from - start, to - from, f.format});
    }
    return out;
}

// The format in effect at `position`: the run covering it, else the nearest run before it.
QTextCharFormat formatAt(const QList<QTextLayout::FormatRange>& formats, int position) {
    QTextCharFormat found;
    for (const auto& f : formats) {
        if (f.start > position)
            break;
        found = f.format;
        if (position < f.start + f.length)
            break;
    }
    return found;
}

std::unique_ptr<QTextLayout> singleLine(const QString& text, const QFont& font,
                                        const QList<QTextLayout::FormatRange>& formats, qreal width,
                                        Qt::Alignment alignment) {
    auto layout = std::make_unique<QTextLayout>(text, font);
    QTextOption option(alignment & Qt::AlignHorizontal_Mask);
    option.setWrapMode(QTextOption::NoWrap);
    layout->setTextOption(option);
    layout->setFormats(formats);
    layout->setCacheEnabled(true);
    layout->beginLayout();
    QTextLine line = layout->createLine();
    if (line.isValid()) {
        line.setLeadingIncluded(true);
        line.setLineWidth(width);
        line.setPosition(QPointF(0, 0));
    }
    layout->endLayout();
    return layout;
}

qreal singleLineWidth(const QString& text, const QFont& font,
                      const QList<QTextLayout::FormatRange>& formats) {
    const auto layout = singleLine(text, font, formats, unbounded, Qt::AlignLeft);
    return layout->lineCount() ? layout->lineAt(0).naturalTextWidth() : 0;
}

} // namespace

struct BrandLabel::Laid {
    int width = 0; // the content width laid out for; -1: unbounded
    EffectiveAppearance appearance;
    Flow flow;
    std::unique_ptr<QTextLayout> layout;
    int lines = 0; // rows shown
    // Per row shown: its replacement ending in "…", or none when the row shows as laid out.
    std::vector<std::unique_ptr<QTextLayout>> cut;
    bool truncated = false;
    qreal height = 0;
    qreal naturalWidth = 0;
};

namespace {

// The longest prefix of the paragraph from `start` that fits `width` with "…" after it (trailing
// white space dropped), cut at a grapheme boundary; laid out as one row.
std::unique_ptr<QTextLayout> elidedRow(const Flow& flow, int start, qreal width, Qt::Alignment alignment) {
    int paragraphEnd = int(flow.text.indexOf(QChar::LineSeparator, start));
    if (paragraphEnd < 0)
        paragraphEnd = int(flow.text.size());
    // No prefix longer than what fits the row without the ellipsis: a long text (a whole prompt)
    // is searched over one row's worth of characters only.
    int end = paragraphEnd;
    {
        QTextLayout row(flow.text.mid(start, paragraphEnd - start), flow.baseFont);
        QTextOption option;
        option.setWrapMode(QTextOption::WrapAnywhere);
        row.setTextOption(option);
        row.setFormats(slice(flow.formats, start, paragraphEnd));
        row.beginLayout();
        QTextLine line = row.createLine();
        if (line.isValid()) {
            line.setLineWidth(width);
            end = std::min(paragraphEnd, start + line.textLength());
        }
        row.endLayout();
    }
    const QString span = flow.text.mid(start, end - start);
    std::vector<int> stops{start};
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, span);
    for (qsizetype p = finder.toNextBoundary(); p > 0; p = finder.toNextBoundary())
        stops.push_back(start + int(p));

    const auto candidate = [&](int end, QString& text, QList<QTextLayout::FormatRange>& formats) {
        int kept = end;
        while (kept > start && flow.text.at(kept - 1).isSpace())
            --kept;
        text = flow.text.mid(start, kept - start) + ellipsis;
        formats = slice(flow.formats, start, kept);
        QTextCharFormat last = formatAt(flow.formats, std::max(start, kept - 1));
        formats.append({int(text.size()) - 1, 1, last});
    };
    QString text;
    QList<QTextLayout::FormatRange> formats;
    // Binary search over the stops: the widest prefix that still fits.
    size_t low = 0, high = stops.size() - 1;
    while (low < high) {
        const size_t mid = (low + high + 1) / 2;
        candidate(stops[mid], text, formats);
        if (singleLineWidth(text, flow.baseFont, formats) <= width)
            low = mid;
        else
            high = mid - 1;
    }
    candidate(stops[low], text, formats);
    return singleLine(text, flow.baseFont, formats, width, alignment);
}

} // namespace

BrandLabel::BrandLabel(QWidget* parent) : QWidget(parent) {
    installLabelAccessibility();
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
}

BrandLabel::BrandLabel(const QString& text, const QFont& font, const BrandColor& color, QWidget* parent)
    : BrandLabel(parent) {
    setText(text, font, color);
}

BrandLabel::~BrandLabel() = default;

void BrandLabel::setRuns(std::vector<Run> runs) {
    runs_ = std::move(runs);
    changed();
    if (QAccessible::isActive()) {
        QAccessibleEvent event(this, QAccessible::NameChanged);
        QAccessible::updateAccessibility(&event);
    }
}

void BrandLabel::setText(const QString& text, const QFont& font, const BrandColor& color) {
    setRuns({Run{text, font, color, 0}});
}

QString BrandLabel::text() const {
    QString joined;
    for (const Run& run : runs_)
        joined += run.text;
    return joined;
}

void BrandLabel::setAlignment(Qt::Alignment alignment) {
    alignment_ = alignment;
    changed();
}

void BrandLabel::setWordWrap(bool on) {
    if (wordWrap_ == on)
        return;
    wordWrap_ = on;
    QSizePolicy policy = sizePolicy();
    policy.setHeightForWidth(on);
    setSizePolicy(policy);
    changed();
}

void BrandLabel::setMaximumLines(int lines) {
    maximumLines_ = std::max(0, lines);
    changed();
}

void BrandLabel::setPreferredMaxLayoutWidth(int width) {
    preferredMaxLayoutWidth_ = std::max(0, width);
    changed();
}

void BrandLabel::changed() {
    laid_.clear();
    updateGeometry();
    update();
}

const BrandLabel::Laid& BrandLabel::laidOut(int contentWidth) const {
    const EffectiveAppearance appearance = AppAppearance::effectiveAppearance(this);
    for (size_t i = 0; i < laid_.size(); ++i) {
        if (laid_[i]->width == contentWidth && laid_[i]->appearance == appearance) {
            // Most recent first.
            std::rotate(laid_.begin(), laid_.begin() + long(i), laid_.begin() + long(i) + 1);
            return *laid_.front();
        }
    }
    auto laid = std::make_unique<Laid>();
    laid->width = contentWidth;
    laid->appearance = appearance;
    laid->flow = makeFlow(runs_, font(), appearance);
    const qreal width = contentWidth < 0 ? unbounded : qreal(contentWidth);

    laid->layout = std::make_unique<QTextLayout>(laid->flow.text, laid->flow.baseFont);
    QTextOption option(alignment_ & Qt::AlignHorizontal_Mask);
    option.setWrapMode(wordWrap_ && contentWidth >= 0 ? QTextOption::WrapAtWordBoundaryOrAnywhere
                                                      : QTextOption::NoWrap);
    laid->layout->setTextOption(option);
    laid->layout->setFormats(laid->flow.formats);
    laid->layout->setCacheEnabled(true);
    laid->layout->beginLayout();
    qreal y = 0;
    const int textLength = int(laid->flow.text.size());
    for (;;) {
        QTextLine line = laid->layout->createLine();
        if (!line.isValid())
            break;
        line.setLeadingIncluded(true);
        line.setLineWidth(width);
        line.setPosition(QPointF(0, y));
        y += line.height();
        ++laid->lines;
        const bool more = line.textStart() + line.textLength() < textLength;
        const bool last = maximumLines_ > 0 && laid->lines == maximumLines_;
        // The last row allowed while text remains, or (without wrapping) a row wider than the label.
        const bool overflows = !wordWrap_ && contentWidth >= 0 && line.naturalTextWidth() > width;
        std::unique_ptr<QTextLayout> cut;
        if ((last && more) || overflows) {
            laid->truncated = true;
            cut = elidedRow(laid->flow, line.textStart(), width, alignment_);
        }
        laid->naturalWidth =
            std::max(laid->naturalWidth, cut ? cut->lineAt(0).naturalTextWidth() : line.naturalTextWidth());
        laid->cut.push_back(std::move(cut));
        if (last)
            break;
    }
    laid->layout->endLayout();
    laid->height = y;
    // A few widths stay laid out: a layout asks for several before it settles.
    laid_.insert(laid_.begin(), std::move(laid));
    if (laid_.size() > 4)
        laid_.pop_back();
    return *laid_.front();
}

QString BrandLabel::displayedText() const {
    const Laid& laid = laidOut(contentsRect().width());
    QStringList rows;
    for (int i = 0; i < laid.lines; ++i) {
        if (laid.cut[size_t(i)]) {
            rows << laid.cut[size_t(i)]->text();
            continue;
        }
        const QTextLine line = laid.layout->lineAt(i);
        QString row = laid.flow.text.mid(line.textStart(), line.textLength());
        while (!row.isEmpty() && (row.back() == QChar::LineSeparator || row.back().isSpace()))
            row.chop(1);
        rows << row;
    }
    return rows.join(QLatin1Char('\n'));
}

int BrandLabel::displayedLineCount() const {
    return laidOut(contentsRect().width()).lines;
}

bool BrandLabel::isTruncated() const {
    return laidOut(contentsRect().width()).truncated;
}

namespace {

int up(qreal value) {
    return int(std::ceil(value - 1e-6));
}

} // namespace

bool BrandLabel::hasHeightForWidth() const {
    return wordWrap_;
}

int BrandLabel::heightForWidth(int width) const {
    const QMargins m = contentsMargins();
    const int content = std::max(0, width - m.left() - m.right());
    return up(laidOut(content).height) + m.top() + m.bottom();
}

QSize BrandLabel::sizeHint() const {
    const QMargins m = contentsMargins();
    int width = up(laidOut(-1).naturalWidth);
    if (wordWrap_ && preferredMaxLayoutWidth_ > 0)
        width = std::min(width, preferredMaxLayoutWidth_);
    return {width + m.left() + m.right(), up(laidOut(width).height) + m.top() + m.bottom()};
}

QSize BrandLabel::minimumSizeHint() const {
    const QMargins m = contentsMargins();
    const Laid& natural = laidOut(-1);
    const int naturalWidth = up(natural.naturalWidth);
    const qreal firstRow = natural.lines ? natural.layout->lineAt(0).height() : 0;
    if (!wordWrap_) {
        // Narrower than its text, the label cuts it: as narrow as the ellipsis.
        const QFont base = natural.flow.baseFont;
        const int cutWidth = up(singleLineWidth(QString(ellipsis), base, {}));
        return {std::min(naturalWidth, cutWidth) + m.left() + m.right(),
                up(natural.height) + m.top() + m.bottom()};
    }
    // Wrapping: as narrow as its widest word, one row high (the rest comes from height for width).
    QTextLayout words(natural.flow.text, natural.flow.baseFont);
    QTextOption option;
    option.setWrapMode(QTextOption::WordWrap);
    words.setTextOption(option);
    words.setFormats(natural.flow.formats);
    words.beginLayout();
    qreal widest = 0;
    for (QTextLine line = words.createLine(); line.isValid(); line = words.createLine()) {
        line.setLineWidth(0);
        widest = std::max(widest, line.naturalTextWidth());
    }
    words.endLayout();
    return {std::min(naturalWidth, up(widest)) + m.left() + m.right(), up(firstRow) + m.top() + m.bottom()};
}

void BrandLabel::paintEvent(QPaintEvent*) {
    const QRect area = contentsRect();
    const Laid& laid = laidOut(area.width());
    QPainter painter(this);
    painter.setClipRect(area);
    qreal top = area.top();
    if (alignment_ & Qt::AlignBottom)
        top += area.height() - laid.height;
    else if (alignment_ & Qt::AlignVCenter)
        top += (area.height() - laid.height) / 2;
    const QPointF origin(area.left(), top);
    for (int i = 0; i < laid.lines; ++i) {
        const QTextLine line = laid.layout->lineAt(i);
        if (const auto& cut = laid.cut[size_t(i)]) {
            // Baselines meet: the cut row may lack the row's tallest run.
            const QTextLine row = cut->lineAt(0);
            cut->draw(&painter, origin + QPointF(0, line.y() + line.ascent() - row.ascent()));
        } else {
            line.draw(&painter, origin);
        }
    }
}

void BrandLabel::changeEvent(QEvent* event) {
    switch (event->type()) {
    case QEvent::FontChange:
    case QEvent::StyleChange:
    case QEvent::LayoutDirectionChange:
        changed();
        break;
    case QEvent::PaletteChange:
        // The appearance may have changed: colours resolve again at the next paint.
        update();
        break;
    default:
        break;
    }
    QWidget::changeEvent(event);
}
