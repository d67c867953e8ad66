#include "GalleryCheck.h"

#include "ui/design/AppAppearance.h"
#include "ui/design/BrandButton.h"
#include "ui/design/BrandLabel.h"

#include "core/Config.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractScrollArea>
#include <QAction>
#include <QDir>
#include <QFile>
#include <QFontMetrics>
#include <QFontMetricsF>
#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>
#include <QSet>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QTextLayout>
#include <gtest/gtest.h>

#include <cxxabi.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <iostream>

namespace {

const QChar ellipsis(0x2026);
constexpr double minimumContrast = 3.0;
// Pixels a line's box may run past its label before ink is lost (a line's box includes leading).
constexpr int heightSlack = 2;
constexpr int widthSlack = 1;

// One text as the check sees it.
struct Text {
    QString whole;
    QString shown;
    QRect area;                 // in the picture, clipped to what shows
    std::vector<QColor> colors; // what it is drawn in, when known
    QColor backdrop;            // what shows through transparent pixels
    bool disabled = false;
    QString cut;  // how it is cut; empty: whole
    QString kind; // the widget's class, for messages
};

// A text on one line, for messages.
QString flat(QString text) {
    text.replace(QChar::LineSeparator, QLatin1Char(' '));
    text.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return text.simplified();
}

// A text on one line, its start kept when long.
QString oneLine(const QString& text) {
    const QString line = flat(text);
    return line.size() > 70 ? line.left(67) + QStringLiteral("...") : line;
}

// The widget's class as written (Q_OBJECT or not).
QString kindOf(const QWidget* w) {
    int status = 0;
    char* name = abi::__cxa_demangle(typeid(*w).name(), nullptr, nullptr, &status);
    QString kind =
        status == 0 && name ? QString::fromLatin1(name) : QString::fromLatin1(w->metaObject()->className());
    std::free(name);
    const int scope = kind.lastIndexOf(QLatin1String("::"));
    return scope < 0 ? kind : kind.mid(scope + 2);
}

// Where a text was cut: what it shows, its end kept when long.
QString shows(const QString& shown) {
    QString text = flat(shown);
    if (text.size() > 48)
        text = QStringLiteral("...") + text.right(45);
    return QStringLiteral("shows \"%1\"").arg(text);
}

bool endsCut(const QString& shown) {
    return shown.trimmed().endsWith(ellipsis);
}

bool isRich(const QLabel* label) {
    return label->textFormat() == Qt::RichText ||
           (label->textFormat() == Qt::AutoText && Qt::mightBeRichText(label->text()));
}

// What a label shows: its plain text (markup stripped).
QString plainText(const QLabel* label) {
    if (!isRich(label))
        return label->text();
    QTextDocument document;
    document.setHtml(label->text());
    return document.toPlainText();
}

// The whole text behind a label showing `shown` that ends in "…": its accessible name, or that of its
// nearest named ancestor, when it begins with what is shown (case aside) and goes on.
std::optional<QString> wholeBehind(const QWidget* label, const QWidget* root, const QString& shown) {
    const QString stem = shown.trimmed().chopped(1).trimmed();
    for (const QWidget* w = label; w; w = w->parentWidget()) {
        const QString name = w->accessibleName();
        if (!name.isEmpty()) {
            const QString trimmed = name.trimmed();
            if (trimmed.size() > stem.size() && trimmed.startsWith(stem, Qt::CaseInsensitive) &&
                trimmed.mid(stem.size()).trimmed() != QString(ellipsis))
                return name;
            if (w == label)
                return std::nullopt; // named itself: the name is what it says
        }
        if (w == root)
            break;
    }
    return std::nullopt;
}

QPoint offsetIn(const QWidget* w, const QWidget* root) {
    return w == root ? QPoint() : w->mapTo(root, QPoint());
}

// The ways a scroll area's viewport lets what it holds move (none for any other widget). A bar turned
// off means the area does not scroll that way, unless the area keeps its content at a size of its own
// and there is somewhere to go: its owner moves it, as a carousel does.
struct Scrolling {
    bool across = false, down = false;
};
std::optional<Scrolling> scrollingOf(const QWidget* w) {
    const auto* area = qobject_cast<const QAbstractScrollArea*>(w->parentWidget());
    if (!area || area->viewport() != w)
        return std::nullopt;
    const auto* scroll = qobject_cast<const QScrollArea*>(area);
    const bool ownSize = scroll && !scroll->widgetResizable();
    const auto ways = [ownSize](Qt::ScrollBarPolicy policy, const QScrollBar* bar) {
        return policy != Qt::ScrollBarAlwaysOff || (ownSize && bar->maximum() > bar->minimum());
    };
    return Scrolling{ways(area->horizontalScrollBarPolicy(), area->horizontalScrollBar()),
                     ways(area->verticalScrollBarPolicy(), area->verticalScrollBar())};
}

struct Placed {
    QRect shown; // in the root, what is left of it
    QString cut; // what hid part of it, when something did; empty: nothing (or only scrolling)
};

// Where `local` (in `w`'s coordinates) shows in the root: clipped by `w` itself when `byItself` (a
// view clips what it paints), by every ancestor and the root. Whatever hides part of it beyond a pixel
// cuts it, except a scroll area's viewport that hides it only in directions the area scrolls.
Placed placeIn(const QWidget* w, const QWidget* root, const QRect& local, bool byItself) {
    Placed placed;
    QRect r = local.translated(offsetIn(w, root));
    const QWidget* first = byItself || w == root ? w : w->parentWidget();
    for (const QWidget* a = first; a; a = a->parentWidget()) {
        const QRect bounds(offsetIn(a, root), a->size());
        const QRect slack = bounds.adjusted(-widthSlack, -heightSlack, widthSlack, heightSlack);
        // Which ways it runs past `a` (wholly or in part).
        const bool across = r.left() < slack.left() || r.right() > slack.right();
        const bool down = r.top() < slack.top() || r.bottom() > slack.bottom();
        if (!r.isEmpty() && (across || down)) {
            const std::optional<Scrolling> scrolling = scrollingOf(a);
            const bool scrolledAway =
                scrolling && (!across || scrolling->across) && (!down || scrolling->down);
            if (!scrolledAway && placed.cut.isEmpty())
                placed.cut = QStringLiteral("cut off by %1")
                                 .arg(scrolling ? kindOf(a->parentWidget()) +
                                                      QStringLiteral(", which does not scroll there")
                                                : kindOf(a));
        }
        r &= bounds;
        if (a == root)
            break;
    }
    placed.shown = r & root->rect();
    return placed;
}

double opacityOf(const QWidget* w, const QWidget* root) {
    double opacity = 1;
    for (; w; w = w->parentWidget()) {
        if (const auto* effect = qobject_cast<const QGraphicsOpacityEffect*>(w->graphicsEffect());
            effect && effect->isEnabled())
            opacity *= effect->opacity();
        if (w == root)
            break;
    }
    return opacity;
}

// Whether `w` is drawn in root's picture: shown, in root's window, inside ancestors that have a size
// (a collapsed one shows nothing of it).
bool pictured(const QWidget* w, const QWidget* root) {
    if (w != root && !w->isVisibleTo(root))
        return false;
    for (const QWidget* a = w; a && a != root; a = a->parentWidget())
        if (a->isWindow() || a->width() <= 0 || a->height() <= 0)
            return false;
    return w->width() > 0 && w->height() > 0 && opacityOf(w, root) > 0.05;
}

QColor resolved(const BrandColor& color, const QWidget* w) {
    return color.resolve(AppAppearance::effectiveAppearance(w));
}

QRect aligned(const QRect& within, QSize size, Qt::Alignment alignment) {
    return QStyle::alignedRect(Qt::LeftToRight, alignment, size, within);
}

void fromLabel(const QLabel* label, const QWidget* root, Text& t) {
    t.whole = t.shown = plainText(label);
    const int m = label->margin();
    const QRect contents = label->contentsRect().adjusted(m, m, -m, -m);
    QRect box;
    QSize need;
    if (isRich(label)) {
        need = label->wordWrap() ? QSize(label->width(), label->heightForWidth(label->width()))
                                 : label->sizeHint();
        box = aligned(contents, need.boundedTo(contents.size()), label->alignment());
    } else {
        const int flags =
            int(label->alignment()) | (label->wordWrap() ? Qt::TextWordWrap : 0) | Qt::TextShowMnemonic;
        box = label->fontMetrics().boundingRect(contents, flags, t.shown);
        need = box.size() + QSize(label->width() - contents.width(), label->height() - contents.height());
    }
    if (endsCut(t.shown)) {
        if (const auto whole = wholeBehind(label, root, t.shown)) {
            t.whole = *whole;
            t.cut = shows(t.shown);
        }
    }
    if (t.cut.isEmpty()) {
        if (need.width() > label->width() + widthSlack && !label->wordWrap())
            t.cut = QStringLiteral("needs %1 px, has %2").arg(need.width()).arg(label->width());
        else if (need.height() > label->height() + heightSlack)
            t.cut = QStringLiteral("needs %1 px high, has %2").arg(need.height()).arg(label->height());
    }
    t.area = box & label->rect();
    t.colors = {label->palette().color(QPalette::WindowText)};
}

void fromBrandLabel(const BrandLabel* label, Text& t) {
    t.whole = label->text();
    t.shown = label->displayedText();
    if (label->isTruncated())
        t.cut = shows(t.shown);
    const QRect contents = label->contentsRect();
    const int needHeight =
        label->wordWrap() ? label->heightForWidth(label->width()) : label->sizeHint().height();
    if (t.cut.isEmpty() && needHeight > label->height() + heightSlack)
        t.cut = QStringLiteral("needs %1 px high, has %2").arg(needHeight).arg(label->height());
    const QSize text(std::min(label->sizeHint().width(), contents.width()),
                     std::min(needHeight, contents.height()));
    t.area = aligned(contents, text, label->alignment());
    for (const BrandLabel::Run& run : label->runs())
        if (!run.text.trimmed().isEmpty())
            t.colors.push_back(resolved(run.color, label));
}

void fromBrandButton(const BrandButton* button, Text& t) {
    t.whole = button->text();
    t.shown = button->displayedTitle();
    if (t.shown != t.whole)
        t.cut = shows(t.shown);
    const auto& title = button->brandedTitle();
    const QFontMetricsF metrics(title ? title->font : button->font());
    const double textWidth = metrics.horizontalAdvance(t.shown);
    const double image = button->image() ? button->imageSize().width() + 6 : 0;
    const double left = (button->width() - image - textWidth) / 2 + image;
    const QRectF box(left, (button->height() - metrics.height()) / 2, textWidth, metrics.height());
    if (t.cut.isEmpty() && metrics.height() > button->height() + heightSlack)
        t.cut =
            QStringLiteral("needs %1 px high, has %2").arg(std::ceil(metrics.height())).arg(button->height());
    t.area = box.toAlignedRect() & button->rect();
    t.colors = {title ? resolved(title->color, button) : button->palette().color(QPalette::ButtonText)};
}

void fromButton(const QAbstractButton* button, Text& t) {
    t.whole = t.shown = button->text();
    t.whole.remove(QLatin1Char('&'));
    t.shown = t.whole;
    if (button->sizeHint().width() > button->width() + widthSlack)
        t.cut = QStringLiteral("needs %1 px, has %2").arg(button->sizeHint().width()).arg(button->width());
    t.area = button->rect();
    t.colors = {button->palette().color(QPalette::ButtonText), button->palette().color(QPalette::WindowText)};
}

// Each action's text in a menu.
void fromMenu(const QMenu* menu, const QWidget* root, const QColor& backdrop, std::vector<Text>& out) {
    for (QAction* action : menu->actions()) {
        if (!action->isVisible() || action->isSeparator() || action->text().isEmpty())
            continue;
        Text t;
        t.whole = t.shown = action->text().remove(QLatin1Char('&'));
        t.kind = QStringLiteral("menu item");
        t.disabled = !action->isEnabled() || !menu->isEnabled();
        const Placed placed = placeIn(menu, root, menu->actionGeometry(action), true);
        t.area = placed.shown;
        if (!placed.cut.isEmpty())
            t.cut = QStringLiteral("cut off by its menu");
        const QPalette::ColorGroup group = t.disabled ? QPalette::Disabled : QPalette::Active;
        t.colors = {menu->palette().color(group, QPalette::Text),
                    menu->palette().color(group, QPalette::ButtonText),
                    menu->palette().color(group, QPalette::WindowText)};
        if (menu->activeAction() == action)
            t.colors.push_back(menu->palette().color(group, QPalette::HighlightedText));
        t.backdrop = backdrop;
        out.push_back(t);
    }
}

// A text field's text (never its placeholder), where the field's style puts it.
void fromLineEdit(const QLineEdit* edit, Text& t) {
    t.whole = t.shown = edit->displayText();
    QStyleOptionFrame option;
    option.initFrom(edit);
    option.rect = edit->contentsRect();
    option.lineWidth =
        edit->hasFrame() ? edit->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, edit) : 0;
    option.midLineWidth = 0;
    option.state |= QStyle::State_Sunken;
    option.features = QStyleOptionFrame::None;
    const QRect room = edit->style()
                           ->subElementRect(QStyle::SE_LineEditContents, &option, edit)
                           .marginsRemoved(edit->textMargins())
                           .adjusted(2, 1, -2, -1); // the field's own margins around its text
    const QFontMetrics metrics(edit->font());
    const int need = metrics.horizontalAdvance(t.shown);
    if (need > room.width() + widthSlack)
        t.cut = QStringLiteral("needs %1 px, has %2").arg(need).arg(room.width());
    t.area = aligned(room, QSize(std::min(need, room.width()), std::min(metrics.height(), room.height())),
                     QStyle::visualAlignment(edit->layoutDirection(), edit->alignment()));
    // Selected text is drawn in the selection's colour.
    const QPalette::ColorGroup group = edit->isEnabled() ? QPalette::Active : QPalette::Disabled;
    if (edit->selectedText() != t.whole || t.whole.isEmpty())
        t.colors.push_back(edit->palette().color(group, QPalette::Text));
    if (edit->hasSelectedText())
        t.colors.push_back(edit->palette().color(group, QPalette::HighlightedText));
}

// The lines of a text edit (QTextEdit or QPlainTextEdit) from the first in sight, each a text in its
// viewport's coordinates in its own colour where it has one: to the last in sight where the edit
// scrolls down, to the end where it does not.
template <class Edit> std::vector<PaintedText> editLines(const Edit* edit) {
    std::vector<PaintedText> out;
    const QWidget* viewport = edit->viewport();
    const QPalette::ColorGroup group = edit->isEnabled() ? QPalette::Active : QPalette::Disabled;
    const QColor ink = edit->palette().color(group, QPalette::Text);
    QTextCursor cursor = edit->cursorForPosition(QPoint(0, 0));
    for (QTextBlock block = cursor.block(); block.isValid(); block = block.next()) {
        const QTextLayout* layout = block.layout();
        if (!layout || !block.isVisible())
            continue;
        bool below = false;
        for (int i = 0; i < layout->lineCount(); ++i) {
            const QTextLine line = layout->lineAt(i);
            cursor.setPosition(block.position() + line.textStart());
            const QRect at = edit->cursorRect(cursor);
            // Below the viewport is scrolled away where the edit scrolls, and hidden where it does not.
            if (at.top() >= viewport->height() && edit->verticalScrollBarPolicy() != Qt::ScrollBarAlwaysOff) {
                below = true;
                break;
            }
            const QString text = block.text().mid(line.textStart(), line.textLength());
            if (text.trimmed().isEmpty())
                continue;
            QColor color = ink;
            for (auto fragment = block.begin(); !fragment.atEnd(); ++fragment) {
                const QTextFragment f = fragment.fragment();
                if (f.position() + f.length() <= block.position() + line.textStart())
                    continue;
                if (f.charFormat().foreground().style() != Qt::NoBrush)
                    color = f.charFormat().foreground().color();
                break;
            }
            const QRectF rect(at.left(), at.top(), line.naturalTextWidth(),
                              std::max(qreal(at.height()), line.height()));
            out.push_back({text, text, rect, color, {}});
        }
        if (below)
            break;
    }
    return out;
}

// How the room a text is drawn in cuts it, when it needs more than the room (beyond a pixel).
QString cutByRoom(const PaintedText& painted) {
    if (painted.room.isEmpty())
        return {};
    const QRectF slack = painted.room.adjusted(-widthSlack, -heightSlack, widthSlack, heightSlack);
    if ((slack & painted.rect) == painted.rect)
        return {};
    return QStringLiteral("needs %1 x %2 px, has %3 x %4")
        .arg(std::ceil(painted.rect.width()))
        .arg(std::ceil(painted.rect.height()))
        .arg(std::floor(painted.room.width()))
        .arg(std::floor(painted.room.height()));
}

// A text a view lists, as the check sees it: placed in the root through `in` (the view, or its
// viewport), clipped there and by the room it is drawn in.
std::optional<Text> fromPainted(const PaintedText& painted, const QWidget* in, const QWidget* root,
                                const QString& kind, bool disabled, const QColor& backdrop) {
    if (painted.text.trimmed().isEmpty())
        return std::nullopt;
    Text t;
    t.whole = painted.text;
    t.shown = painted.shown.isNull() ? painted.text : painted.shown;
    if (t.shown != t.whole)
        t.cut = shows(t.shown);
    QRectF drawn = painted.rect;
    if (t.cut.isEmpty())
        t.cut = cutByRoom(painted);
    if (!painted.room.isEmpty())
        drawn &= painted.room;
    const QRect full = drawn.toAlignedRect();
    const Placed placed = placeIn(in, root, full, true);
    t.area = placed.shown;
    if (placed.cut.isEmpty()) {
        if (t.area.isEmpty())
            return std::nullopt; // scrolled out of sight
        // Mostly scrolled away: too little of it shows to read, or to measure.
        if (t.area.height() * 2 < full.height() || t.area.width() * 2 < full.width())
            return std::nullopt;
    } else if (t.cut.isEmpty()) {
        t.cut = placed.cut;
    }
    t.colors = {painted.color};
    t.kind = kind;
    t.disabled = disabled;
    t.backdrop = backdrop;
    return t;
}

std::vector<Text> collect(const QWidget* root, const QColor& backdrop) {
    std::vector<Text> out;
    QList<const QWidget*> widgets{root};
    for (const QWidget* w : root->findChildren<QWidget*>())
        widgets.append(w);
    const auto addPainted = [&](const std::vector<PaintedText>& texts, const QWidget* in, const QWidget* w) {
        for (const PaintedText& painted : texts)
            if (auto t = fromPainted(painted, in, root, kindOf(w), !w->isEnabled(), backdrop))
                out.push_back(*t);
    };
    for (const QWidget* w : widgets) {
        if (!pictured(w, root))
            continue;
        if (const auto* menu = qobject_cast<const QMenu*>(w)) {
            fromMenu(menu, root, backdrop, out);
            continue;
        }
        // A view that lists its texts may hold labels too.
        if (const auto* source = dynamic_cast<const PaintedTextSource*>(w))
            addPainted(source->paintedTexts(), w, w);
        if (const auto* edit = qobject_cast<const QTextEdit*>(w)) {
            addPainted(editLines(edit), edit->viewport(), w);
            continue;
        }
        if (const auto* edit = qobject_cast<const QPlainTextEdit*>(w)) {
            addPainted(editLines(edit), edit->viewport(), w);
            continue;
        }
        if (const auto* view = qobject_cast<const QAbstractItemView*>(w)) {
            const auto* delegate = dynamic_cast<const PaintedItemTextSource*>(view->itemDelegate());
            const QAbstractItemModel* model = view->model();
            if (delegate && model) {
                const QRect sight = view->viewport()->rect();
                for (int row = 0; row < model->rowCount(view->rootIndex()); ++row) {
                    const QModelIndex index = model->index(row, 0, view->rootIndex());
                    const QRect rect = view->visualRect(index);
                    if (!rect.intersects(sight))
                        continue;
                    addPainted(delegate->paintedTexts(view, rect, index), view->viewport(), w);
                }
            }
            continue;
        }
        Text t;
        if (const auto* label = qobject_cast<const QLabel*>(w)) {
            if (label->text().isEmpty())
                continue;
            fromLabel(label, root, t);
        } else if (const auto* brand = qobject_cast<const BrandLabel*>(w)) {
            fromBrandLabel(brand, t);
        } else if (const auto* brandButton = qobject_cast<const BrandButton*>(w)) {
            if (brandButton->imagePosition() == BrandButton::ImagePosition::imageOnly)
                continue;
            fromBrandButton(brandButton, t);
        } else if (const auto* button = qobject_cast<const QAbstractButton*>(w)) {
            if (button->text().isEmpty())
                continue;
            fromButton(button, t);
        } else if (const auto* edit = qobject_cast<const QLineEdit*>(w)) {
            if (edit->text().isEmpty())
                continue;
            fromLineEdit(edit, t);
        } else {
            continue;
        }
        if (t.whole.trimmed().isEmpty())
            continue;
        const QSize full = t.area.size();
        const Placed placed = placeIn(w, root, t.area, false);
        t.area = placed.shown;
        if (placed.cut.isEmpty()) {
            if (t.area.isEmpty())
                continue; // scrolled out of sight
            // Mostly scrolled away: too little of it shows to read, or to measure.
            if (t.area.height() * 2 < full.height() || t.area.width() * 2 < full.width())
                continue;
        } else if (t.cut.isEmpty()) {
            t.cut = placed.cut;
        }
        t.kind = kindOf(w);
        t.disabled = !w->isEnabled();
        t.backdrop = backdrop;
        out.push_back(t);
    }
    return out;
}

// Contrast.

// A channel's linear value, by its 8-bit value.
const std::array<double, 256>& linearChannels() {
    static const std::array<double, 256> table = [] {
        std::array<double, 256> t{};
        for (int v = 0; v < 256; ++v) {
            const double c = v / 255.0;
            t[size_t(v)] = c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
        }
        return t;
    }();
    return table;
}

double luminance(QRgb c) {
    const auto& linear = linearChannels();
    return 0.2126 * linear[size_t(qRed(c))] + 0.7152 * linear[size_t(qGreen(c))] +
           0.0722 * linear[size_t(qBlue(c))];
}

double ratioOf(double la, double lb) {
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QRgb over(QRgb top, QRgb bottom) {
    const double a = qAlpha(top) / 255.0;
    auto mix = [a](int t, int b) { return int(std::lround(t * a + b * (1 - a))); };
    return qRgb(mix(qRed(top), qRed(bottom)), mix(qGreen(top), qGreen(bottom)),
                mix(qBlue(top), qBlue(bottom)));
}

int distance(QRgb a, QRgb b) {
    return std::max(
        {std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)), std::abs(qBlue(a) - qBlue(b))});
}

int bin(QRgb c) {
    return (qRed(c) >> 3) << 10 | (qGreen(c) >> 3) << 5 | (qBlue(c) >> 3);
}

struct Reading {
    double ratio = 21;
    QColor text, background;
};

// The colour most of `area` shows (the commonest colour of the commonest 5-bit bin), and the text's
// colour: the known colour the area shows (at least 3 pixels near it outside the background's bin;
// the lowest ratio when several do), else its ink farthest from the background.
std::optional<Reading> readContrast(const QImage& picture, const QRect& area,
                                    const std::vector<QColor>& colors, const QColor& backdrop) {
    const QRect r = area & picture.rect();
    if (r.isEmpty())
        return std::nullopt;
    const QRgb behind = backdrop.rgb();
    std::vector<QRgb> pixels;
    pixels.reserve(size_t(r.width()) * size_t(r.height()));
    for (int y = r.top(); y <= r.bottom(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(picture.constScanLine(y));
        for (int x = r.left(); x <= r.right(); ++x)
            pixels.push_back(qAlpha(line[x]) == 255 ? line[x] : over(line[x], behind));
    }
    // Bins counted in one array kept between calls (only the bins touched are cleared).
    static std::vector<int> counts(1 << 15, 0);
    std::vector<int> touched;
    int dominant = 0, most = 0;
    for (QRgb c : pixels) {
        const int b = bin(c);
        if (counts[size_t(b)]++ == 0)
            touched.push_back(b);
        if (counts[size_t(b)] > most || (counts[size_t(b)] == most && b < dominant)) {
            most = counts[size_t(b)];
            dominant = b;
        }
    }
    for (int b : touched)
        counts[size_t(b)] = 0;
    // Within that bin, its commonest colour (a bin holds few).
    std::vector<std::pair<QRgb, int>> exact;
    for (QRgb c : pixels) {
        if (bin(c) != dominant)
            continue;
        auto it = std::find_if(exact.begin(), exact.end(), [c](const auto& e) { return e.first == c; });
        if (it == exact.end())
            exact.emplace_back(c, 1);
        else
            ++it->second;
    }
    QRgb ground = 0;
    most = 0;
    for (const auto& [colour, count] : exact)
        if (count > most || (count == most && colour < ground)) {
            most = count;
            ground = colour;
        }
    const double groundLuminance = luminance(ground);
    Reading reading;
    reading.background = QColor::fromRgb(ground);

    std::optional<Reading> known;
    for (const QColor& color : colors) {
        if (!color.isValid() || color.alpha() == 0)
            continue;
        const QRgb drawn = color.alpha() == 255 ? color.rgb() : over(color.rgba(), ground);
        int matching = 0;
        for (QRgb c : pixels)
            matching += bin(c) != dominant && distance(c, drawn) <= 20;
        if (matching < 3)
            continue;
        const double ratio = ratioOf(luminance(drawn), groundLuminance);
        if (!known || ratio < known->ratio)
            known = Reading{ratio, QColor::fromRgb(drawn), reading.background};
    }
    if (known)
        return known;
    reading.ratio = 1;
    QRgb ink = ground;
    for (QRgb c : pixels) {
        const double ratio = ratioOf(luminance(c), groundLuminance);
        if (ratio > reading.ratio) {
            reading.ratio = ratio;
            ink = c;
        }
    }
    reading.text = QColor::fromRgb(ink);
    return reading;
}

QString figure(double ratio) {
    return QString::number(std::floor(ratio * 10) / 10, 'f', 1);
}

bool matches(const QString& pattern, const QString& value) {
    if (pattern.isEmpty() || pattern == QLatin1String("*"))
        return true;
    const QRegularExpression re(QRegularExpression::wildcardToRegularExpression(
        pattern, QRegularExpression::UnanchoredWildcardConversion));
    return QRegularExpression(QLatin1Char('^') + re.pattern() + QLatin1Char('$')).match(value).hasMatch();
}

const GalleryExcuse* excuseFor(GalleryFault fault, const Text& t, const QString& area, const QString& name,
                               const std::vector<GalleryExcuse>& excuses) {
    for (const GalleryExcuse& e : excuses) {
        if (e.fault != fault || (e.disabledOnly && !t.disabled))
            continue;
        if (matches(e.area, area) && matches(e.picture, name) && matches(e.kind, t.kind) &&
            (matches(e.text, t.whole) || matches(e.text, t.shown)))
            return &e;
    }
    return nullptr;
}

QString variantName(const QWidget* root) {
    const EffectiveAppearance a =
        root ? AppAppearance::effectiveAppearance(root) : AppAppearance::applicationAppearance();
    QString name = a.dark ? QStringLiteral("dark") : QStringLiteral("light");
    // As the views decide it: the application's override over the desktop's setting.
    if (Config::effectiveSetting(Config::shared().increaseContrastOverride(), a.highContrast))
        name += QStringLiteral(", contrast");
    switch (Config::shared().textScaleOverride()) {
    case Config::TextScaleOverride::larger:
        name += QStringLiteral(", larger text");
        break;
    case Config::TextScaleOverride::largest:
        name += QStringLiteral(", largest text");
        break;
    case Config::TextScaleOverride::default_:
        break;
    }
    return name;
}

GalleryCheckResult judge(const std::vector<Text>& texts, const QImage& picture, const QString& area,
                         const QString& name, const QString& variant,
                         const std::vector<GalleryExcuse>& excuses) {
    const QImage pixels = picture.convertToFormat(QImage::Format_ARGB32);
    const double dpr = picture.devicePixelRatio();
    GalleryCheckResult result;
    const QString where = QStringLiteral("%1/%2 (%3)").arg(area, name, variant);
    for (const Text& t : texts) {
        bool excused = false;
        if (!t.cut.isEmpty()) {
            if (excuseFor(GalleryFault::elided, t, area, name, excuses)) {
                excused = true;
            } else {
                ++result.elided;
                result.failures << QStringLiteral("gallery check: %1: %2 \"%3\" is cut: %4")
                                       .arg(where, t.kind, oneLine(t.whole), t.cut);
            }
        }
        const QRect device(QPoint(int(std::floor(t.area.left() * dpr)), int(std::floor(t.area.top() * dpr))),
                           QPoint(int(std::ceil((t.area.right() + 1) * dpr)) - 1,
                                  int(std::ceil((t.area.bottom() + 1) * dpr)) - 1));
        if (const auto reading = readContrast(pixels, device, t.colors, t.backdrop)) {
            if (reading->ratio < minimumContrast && excuseFor(GalleryFault::faint, t, area, name, excuses)) {
                excused = true;
            } else {
                if (!result.lowestContrast || reading->ratio < *result.lowestContrast)
                    result.lowestContrast = reading->ratio;
                if (reading->ratio < minimumContrast)
                    result.failures << QStringLiteral("gallery check: %1: %2 \"%3\" is %4:1 against its "
                                                      "background (%5 on %6), under 3:1")
                                           .arg(where, t.kind, oneLine(t.whole), figure(reading->ratio),
                                                reading->text.name(), reading->background.name());
            }
        }
        if (!excused)
            ++result.labels;
    }
    result.line = QStringLiteral("gallery check: %1/%2: %3 labels, %4 elided, lowest contrast %5")
                      .arg(area, name)
                      .arg(result.labels)
                      .arg(result.elided)
                      .arg(result.lowestContrast ? figure(*result.lowestContrast) + QStringLiteral(":1")
                                                 : QStringLiteral("none"));
    return result;
}

} // namespace

double contrastRatio(const QColor& a, const QColor& b) {
    return ratioOf(luminance(a.rgb()), luminance(b.rgb()));
}

GalleryCheckResult inspectGalleryPicture(const QWidget* root, const QImage& picture, const QString& area,
                                         const QString& name, const std::vector<GalleryExcuse>& excuses) {
    const QColor backdrop = root->palette().color(QPalette::Window);
    return judge(collect(root, backdrop), picture, area, name, variantName(root), excuses);
}

GalleryCheckResult inspectGalleryTexts(const std::vector<PaintedText>& painted, const QImage& picture,
                                       const QString& area, const QString& name,
                                       const std::vector<GalleryExcuse>& excuses) {
    std::vector<Text> texts;
    const QRect bounds(QPoint(), picture.deviceIndependentSize().toSize());
    for (const PaintedText& p : painted) {
        if (p.text.trimmed().isEmpty())
            continue;
        Text t;
        t.whole = p.text;
        t.shown = p.shown.isNull() ? p.text : p.shown;
        if (t.shown != t.whole)
            t.cut = shows(t.shown);
        if (t.cut.isEmpty())
            t.cut = cutByRoom(p);
        const QRect r = (p.room.isEmpty() ? p.rect : p.rect & p.room).toAlignedRect();
        if ((r & bounds) != r && t.cut.isEmpty())
            t.cut = QStringLiteral("runs past the picture");
        t.area = r & bounds;
        t.colors = {p.color};
        t.backdrop = Qt::black;
        t.kind = QStringLiteral("text");
        texts.push_back(t);
    }
    return judge(texts, picture, area, name, variantName(nullptr), excuses);
}

namespace {

QString galleryRoot() {
    QString build = qEnvironmentVariable("PONDREL_BUILD_DIR");
    if (build.isEmpty())
        build = QStringLiteral(PONDREL_BUILD_DIR);
    return build + QStringLiteral("/ui-gallery");
}

// The ctest run this process belongs to ("<pid> <start time>" of the ctest that started it), or
// none when no ctest did: a process started by hand is a run of its own.
std::optional<QString> ctestRun() {
    const QString parent = QStringLiteral("/proc/%1/").arg(getppid());
    QFile comm(parent + QStringLiteral("comm"));
    if (!comm.open(QIODevice::ReadOnly) || comm.readAll().trimmed() != "ctest")
        return std::nullopt;
    QFile stat(parent + QStringLiteral("stat"));
    if (!stat.open(QIODevice::ReadOnly))
        return std::nullopt;
    // The fields after the command's closing parenthesis; the start time is the 22nd of the line.
    const QByteArray line = stat.readAll();
    const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
    if (fields.size() < 20)
        return std::nullopt;
    return QStringLiteral("%1 %2").arg(getppid()).arg(QString::fromLatin1(fields[19]));
}

QString runningTest() {
    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    return test ? QStringLiteral("%1.%2").arg(QLatin1String(test->test_suite_name()),
                                              QLatin1String(test->name()))
                : QString();
}

} // namespace

QString galleryPicturePath(const QString& area, const QString& name) {
    const QString root = galleryRoot();
    QDir().mkpath(root + QLatin1Char('/') + area);
    const QString path = root + QLatin1Char('/') + area + QLatin1Char('/') + name + QStringLiteral(".png");
    static QSet<QString> written;
    if (written.contains(path))
        ADD_FAILURE() << "gallery: " << (area + QLatin1Char('/') + name).toStdString()
                      << " is written twice; each picture needs a name of its own";
    written.insert(path);
    // Across the run's test processes: each picture notes the run and the test that wrote it.
    static const std::optional<QString> run = ctestRun();
    if (run) {
        const QString ledger = root + QStringLiteral("/.writers/") + area;
        QDir().mkpath(ledger);
        QFile note(ledger + QLatin1Char('/') + name);
        const QString test = runningTest();
        if (note.open(QIODevice::ReadOnly)) {
            const QStringList before = QString::fromUtf8(note.readAll()).split(QLatin1Char('\n'));
            note.close();
            if (before.size() >= 2 && before[0] == *run && before[1] != test)
                ADD_FAILURE() << "gallery: " << (area + QLatin1Char('/') + name).toStdString()
                              << " is written by " << before[1].toStdString() << " too; each picture needs a "
                              << "name of its own";
        }
        if (note.open(QIODevice::WriteOnly | QIODevice::Truncate))
            note.write((*run + QLatin1Char('\n') + test + QLatin1Char('\n')).toUtf8());
    }
    return path;
}

void reportGalleryCheck(const GalleryCheckResult& result) {
    std::cout << result.line.toStdString() << std::endl;
    for (const QString& failure : result.failures)
        ADD_FAILURE() << failure.toStdString();
}

void reportUncheckedGalleryPicture(const QString& area, const QString& name, const QString& reason) {
    std::cout << QStringLiteral("gallery check: %1/%2: not checked: %3").arg(area, name, reason).toStdString()
              << std::endl;
}
