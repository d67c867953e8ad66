// The glyph's cards: what each one says and where its parts stand, how the chosen card is sized and
// installed in the panel, and the container that keeps a standalone glyph's mark under its card.
#include "PromptWidgetController.h"

#include "GlyphActionRow.h"
#include "GlyphCardView.h"
#include "GlyphMarkView.h"
#include "GlyphMorph.h"
#include "GlyphPanel.h"
#include "GlyphTapLabel.h"
#include "MeasureIconView.h"

#include "ui/design/AppAppearance.h"
#include "ui/design/BrandButton.h"
#include "ui/design/BrandLabel.h"
#include "ui/design/Layer.h"
#include "ui/design/QuorrinBrand.h"

#include "core/Config.h"
#include "core/HotkeyManager.h"

#include <QFontMetrics>
#include <QPointer>

#include <algorithm>
#include <cmath>

namespace {

using namespace QuorrinBrand;

constexpr int closeSide = 18, closeInset = 10, closeGap = 6;
// Where the intro card's texts beside its 34 pt icon start: 15 in, the icon, 10 after it.
constexpr int introTextLeft = 15 + 34 + 10;
constexpr double markMargin = 6.5;

BrandLabel* makeLabel(QWidget* parent, const QString& text, const QFont& font, const BrandColor& color,
                      int lines, bool wrap, int preferredWidth = 0) {
    auto* label = new BrandLabel(text, font, color, parent);
    label->setWordWrap(wrap);
    label->setMaximumLines(lines);
    if (preferredWidth > 0)
        label->setPreferredMaxLayoutWidth(preferredWidth);
    return label;
}

BrandLabel* paragraph(QWidget* parent, const QString& text, const QFont& font, const BrandColor& color) {
    return makeLabel(parent, text, font, color, 12, true, 170);
}

BrandLabel* singleLine(QWidget* parent, const QString& text, const QFont& font, const BrandColor& color) {
    return makeLabel(parent, text, font, color, 1, false);
}

// A wrapping label takes the width it is given up to its preferred one; a single line the width it
// has room for.
int widthFor(const QWidget* view, int room) {
    const auto* label = qobject_cast<const BrandLabel*>(view);
    if (label && label->wordWrap() && label->preferredMaxLayoutWidth() > 0)
        return std::min(room, label->preferredMaxLayoutWidth());
    return std::max(room, 0);
}

int heightFor(const QWidget* view, int width) {
    return view->hasHeightForWidth() ? view->heightForWidth(width) : view->sizeHint().height();
}

void setFrame(QWidget* view, const QRect& frame) {
    view->setGeometry(frame);
    if (auto* pressable = qobject_cast<GlyphPressableView*>(view))
        pressable->layoutParts(); // no resize event reaches it while the card is hidden
}

// Puts `view` at (x, y) `width` wide when `apply`; answers its bottom edge.
int place(QWidget* view, int x, int y, int width, bool apply) {
    const int height = heightFor(view, width);
    if (apply)
        setFrame(view, QRect(x, y, width, height));
    return y + height;
}

QWidget* dot(QWidget* parent, const BrandColor& color) {
    auto* view = new QWidget(parent);
    view->setFixedSize(8, 8);
    Layer::ensure(view)->setCornerRadius(4);
    setAdaptiveColors(view, color, std::nullopt);
    return view;
}

QString capitalisedFirst(const QString& text) {
    return text.isEmpty() ? text : text.left(1).toUpper() + text.mid(1);
}

// The measure's first sentence as a tooltip: "the habit of …".
QString titleTip(const QString& measure) {
    const auto& intros = GlyphMorph::intro();
    const auto it = intros.find(measure);
    if (it == intros.end())
        return {};
    const QString& what = it->second.what;
    const qsizetype end = what.indexOf(QStringLiteral(". "));
    QString first = end < 0 ? what : what.left(end);
    first.remove(QStringLiteral("That's "));
    return first + u'.';
}

} // namespace

QString PromptWidgetController::mentorChordChip() const {
    const std::optional<Config::Hotkey> stored = env_.config->mentorHotkey();
    return HotkeyManager::compactDisplayString(stored ? stored->keyCode : HotkeyManager::defaultKeyCode,
                                               stored ? stored->modifierFlags
                                                      : HotkeyManager::defaultModifiers);
}

PromptWidgetController::CardShell
PromptWidgetController::makeCardShell(void (PromptWidgetController::*closeAction)(),
                                      const QString& closeLabel, const QString& closeTip) {
    auto* root = new GlyphCardView;
    root->setFixedWidth(int(cardWidth));
    root->resize(int(cardWidth), int(minimumCardHeight));
    QPointer<PromptWidgetController> self(this);
    root->onHoverChange = [self](bool inside) {
        if (self)
            self->onHoverChange(inside);
    };
    Layer* layer = Layer::ensure(root);
    layer->setCornerRadius(16);
    layer->setMasksToBounds(true);
    setAdaptiveColors(root, surface(), gray200());

    auto* close = new BrandButton(QStringLiteral("\u2715"), root);
    // Inter has no U+2715; DejaVu Sans draws it.
    QFont font;
    font.setFamilies({QStringLiteral("DejaVu Sans")});
    setFontSize(font, 12);
    close->setBrandedTitle(BrandButton::Title{QStringLiteral("\u2715"), font, gray500(), {}});
    close->setFocusPolicy(Qt::NoFocus);
    close->setCursor(Qt::ArrowCursor);
    close->setAccessibleName(closeLabel);
    close->setToolTip(closeTip);
    close->setGeometry(int(cardWidth) - closeInset - closeSide, closeInset, closeSide, closeSide);
    connect(close, &QAbstractButton::clicked, this, [this, closeAction] { (this->*closeAction)(); });
    return {root, close};
}

GlyphCardView* PromptWidgetController::makeIntroCard(const QString& measure, bool firstReading) {
    const CardShell shell =
        makeCardShell(&PromptWidgetController::closeTapped, QStringLiteral("Close"), QStringLiteral("Close"));
    GlyphCardView* root = shell.root;
    const BrandColor& color = measureColor(measure);
    const auto& intros = GlyphMorph::intro();
    const auto found = intros.find(measure);
    const GlyphMorph::Intro intro = found == intros.end() ? GlyphMorph::Intro{} : found->second;
    const QString title = winTitle(measure);

    BrandLabel* heading = nullptr;
    BrandLabel* explanation = nullptr;
    if (firstReading) {
        heading = paragraph(root, QStringLiteral("Your first reading!"), systemFont(scaled(15), 600),
                            textOnLight());
        explanation =
            paragraph(root,
                      QStringLiteral("Each time you send a prompt, the brain turns into the lens it "
                                     "led with, and the sparkles show how strong it was."),
                      systemFont(12), textOnLight());
    }
    auto* icon = new MeasureIconView(measure, color, root);
    BrandLabel* ledWith = makeLabel(
        root, firstReading ? QStringLiteral("This one led with") : QStringLiteral("Your prompt led with"),
        systemFont(scaled(10), 500), gray500(), 2, true, firstReading ? 126 : 106);
    // In the colour's text shade (the light tints do not read on the card). The name may run to 6 pt
    // from the card's edge, as the led-with line does on a first reading, so that at the largest text
    // "Strategic quant reasoning" still takes two lines and the card stays under its height limit;
    // a name that needs more lines gets them rather than being cut.
    BrandLabel* measureTitle = makeLabel(root, title, systemFont(scaled(14), 600), textShade(color), 0, true,
                                         int(cardWidth) - closeGap - introTextLeft);
    BrandLabel* what = paragraph(root, intro.what, systemFont(12), textOnLight());
    BrandLabel* sentence = paragraph(
        root, intro.icon + QStringLiteral(" You'll see it whenever a prompt of yours leads this way."),
        systemFont(11), gray500());
    auto* gotIt = new BrandButton(QStringLiteral("Got it"), root);
    styleSecondaryButton(gotIt, 24);
    gotIt->setBrandedTitle(
        BrandButton::Title{QStringLiteral("Got it"), systemFont(12, 600), textOnLight(), {}});
    gotIt->setFocusPolicy(Qt::NoFocus);
    connect(gotIt, &QAbstractButton::clicked, this, [this] { closeTapped(); });

    const int closeLeft = int(cardWidth) - closeInset - closeSide;
    root->setArrange([=](int w, bool apply) {
        int iconTop = 15;
        if (heading) {
            const int bottom = place(heading, 15, 15, widthFor(heading, closeLeft - closeGap - 15), apply);
            iconTop = place(explanation, 15, bottom + 6, widthFor(explanation, w - 30), apply) + 10;
        }
        if (apply)
            icon->move(15, iconTop);
        const int textLeft = 15 + icon->width() + 10;
        const int ledRight = firstReading ? w - closeGap : closeLeft - closeGap;
        const int ledBottom =
            place(ledWith, textLeft, iconTop, widthFor(ledWith, ledRight - textLeft), apply);
        const int titleBottom = place(measureTitle, textLeft, ledBottom + 3,
                                      widthFor(measureTitle, w - closeGap - textLeft), apply);
        const int whatTop = std::max(titleBottom + 8, iconTop + icon->height() + 8);
        const int whatBottom = place(what, 15, whatTop, widthFor(what, w - 30), apply);
        const int sentenceBottom = place(sentence, 15, whatBottom + 6, widthFor(sentence, w - 30), apply);
        const QSize button(std::max(gotIt->minimumWidth(), gotIt->sizeHint().width()), 24);
        if (apply)
            gotIt->setGeometry(15, sentenceBottom + 10, button.width(), button.height());
        return sentenceBottom + 10 + button.height() + 15;
    });

    QString spoken;
    if (firstReading)
        spoken = QStringLiteral(
            "Your first reading! Each time you send a prompt, the brain turns into the lens it "
            "led with, and the sparkles show how strong it was. ");
    spoken += QStringLiteral("Your prompt led with ") + title + QStringLiteral(". ") + intro.what + u' ' +
              intro.icon;
    root->setAccessibleName(spoken);
    return root;
}

GlyphCardView* PromptWidgetController::makeExceptionalCard(const QMap<QString, int>& scores) {
    const CardShell shell =
        makeCardShell(&PromptWidgetController::closeTapped, QStringLiteral("Close"), QStringLiteral("Close"));
    GlyphCardView* root = shell.root;
    QWidget* marker = dot(root, lastScored_ ? measureColor(lastScored_->measure) : primary());
    // Two lines at most: Inter runs wider than the system font the card was drawn for, and one line
    // would cut the title even at the default size.
    BrandLabel* title = makeLabel(root, QStringLiteral("Exceptional prompt"), systemFont(scaled(15), 600),
                                  textOnLight(), 2, true);
    const QString body = capitalisedFirst(GlyphMorph::strongLensLine(scores)) + QStringLiteral(" at once.");
    BrandLabel* bodyLabel = makeLabel(root, body, systemFont(12), textOnLight(), 4, true, 170);

    const int closeLeft = int(cardWidth) - closeInset - closeSide;
    root->setArrange([=](int w, bool apply) {
        const int titleLeft = 15 + 8 + 7;
        const int titleBottom =
            place(title, titleLeft, 15, widthFor(title, closeLeft - closeGap - titleLeft), apply);
        // Centred on the title's first line.
        const int firstLine = QFontMetrics(title->runs().front().font).height();
        if (apply)
            marker->move(15, 15 + (firstLine - marker->height()) / 2);
        return place(bodyLabel, 15, titleBottom + 6, widthFor(bodyLabel, w - 30), apply) + 15;
    });
    root->setAccessibleName(QStringLiteral("Exceptional prompt. ") + body);
    return root;
}

GlyphCardView* PromptWidgetController::makeNudgeCard(const QString& lens) {
    const CardShell shell = makeCardShell(&PromptWidgetController::nudgeCloseTapped,
                                          QStringLiteral("Hide this reminder for a week"),
                                          QStringLiteral("Hide this reminder for a week"));
    GlyphCardView* root = shell.root;
    QPointer<PromptWidgetController> self(this);
    const auto improve = [self] {
        if (self)
            self->invoke(QStringLiteral("next_draft_nudge"));
    };
    root->onClick = improve;
    QWidget* marker = dot(root, measureColor(lens));
    BrandLabel* eyebrow =
        singleLine(root, QStringLiteral("Quorrin Pondrel"), systemFont(scaled(10), 500), gray500());
    const QString body = QStringLiteral("Your last prompt was light on ") + winTitle(lens).toLower() +
                         QStringLiteral(". Press ") + mentorChord() +
                         QStringLiteral(" before you send this one.");
    BrandLabel* bodyLabel = makeLabel(root, body, systemFont(scaled(13), 600), textOnLight(), 10, true, 170);
    auto* row = new GlyphActionRow(QStringLiteral("Strengthen this prompt"), mentorChordChip(), mentorChord(),
                                   GlyphActionRow::Style::soft, root);
    row->onClick = improve;

    const int closeLeft = int(cardWidth) - closeInset - closeSide;
    root->setArrange([=](int w, bool apply) {
        if (apply)
            marker->move(15, 16);
        const int eyebrowLeft = 15 + 8 + 7;
        const int eyebrowWidth = widthFor(eyebrow, closeLeft - closeGap - eyebrowLeft);
        const int eyebrowHeight = heightFor(eyebrow, eyebrowWidth);
        if (apply)
            eyebrow->setGeometry(eyebrowLeft, 20 - eyebrowHeight / 2, eyebrowWidth, eyebrowHeight);
        const int bodyBottom = place(bodyLabel, 15, 16 + 8 + 10, widthFor(bodyLabel, w - 30), apply);
        return place(row, 15, bodyBottom + 8, w - 30, apply) + 15;
    });
    root->setToolTip(body);
    root->setAccessibleName(body + QStringLiteral(" Strengthen this prompt."));
    return root;
}

GlyphCardView* PromptWidgetController::makeUnifiedCard(const std::optional<Readout>& score,
                                                       bool showsHeaderGlyph) {
    const CardShell shell = makeCardShell(&PromptWidgetController::closeTapped, QStringLiteral("Close"),
                                          QStringLiteral("Close (hide the glyph itself in Settings)"));
    GlyphCardView* root = shell.root;
    BrandButton* close = shell.close;
    // Quieter than the other cards' close, yet still to be found: gray300's shade that reads.
    if (auto title = close->brandedTitle()) {
        title->color = textShade(gray300());
        close->setBrandedTitle(title);
    }
    QPointer<PromptWidgetController> self(this);
    const auto improve = [self] {
        if (self)
            self->invoke(QStringLiteral("unified_card"));
    };
    const QString chord = mentorChord();
    const BrandColor color = score ? measureColor(score->measure) : primary();
    const int closeLeft = int(cardWidth) - closeInset - closeSide;
    constexpr int margin = 14;

    // The header: what stands above the row; answers its bottom edge.
    std::function<int(int, bool)> header;
    if (score) {
        auto* icon = new MeasureIconView(score->measure, color, root);
        icon->setFixedSize(26, 26);
        // Two lines at most: at the largest text one would cut it beside the close button.
        BrandLabel* eyebrow = makeLabel(root, QStringLiteral("YOUR LAST PROMPT"), systemFont(scaled(11), 500),
                                        gray500(), 2, true);
        BrandLabel* title = makeLabel(root, winTitle(score->measure), systemFont(scaled(15), 600),
                                      textShade(color), 0, true, 136);
        title->setToolTip(titleTip(score->measure));
        const std::optional<QString> detail = readoutDetail(*score);
        BrandLabel* detailLabel = nullptr;
        if (detail)
            detailLabel = makeLabel(root, *detail, systemFont(scaled(13)), textOnLight(), 10, true);
        header = [=](int w, bool apply) {
            if (apply)
                icon->move(margin, margin);
            const int textLeft = margin + icon->width() + 10;
            const int eyebrowBottom =
                place(eyebrow, textLeft, 15, widthFor(eyebrow, closeLeft - closeGap - textLeft), apply);
            const int titleBottom =
                place(title, textLeft, eyebrowBottom + 2, widthFor(title, w - margin - textLeft), apply);
            if (!detailLabel)
                return titleBottom;
            const int top = std::max(titleBottom + 8, margin + icon->height() + 8);
            return place(detailLabel, margin, top, w - 2 * margin, apply);
        };
        root->setToolTip(QStringLiteral("Your last prompt's read, and ") + chord +
                         QStringLiteral(" for the next one"));
        root->setAccessibleName(readoutAccessibilityLabel(score->measure, detail));
    } else {
        root->onClick = improve;
        GlyphMarkView* mark = nullptr;
        if (showsHeaderGlyph) {
            mark = new GlyphMarkView(menuBarIcon(), root);
            mark->setTint(primary());
            mark->setFixedSize(18, 18);
        }
        BrandLabel* eyebrow =
            singleLine(root, QStringLiteral("PONDREL"), systemFont(scaled(11), 500), gray500());
        BrandLabel* title = makeLabel(root, QStringLiteral("Make this prompt stronger"),
                                      systemFont(scaled(15), 600), textOnLight(), 2, true);
        BrandLabel* body =
            makeLabel(root,
                      QStringLiteral("Pondrel rewrites it through the lens it's lightest on. You edit "
                                     "before you use it."),
                      systemFont(scaled(11)), gray500(), 4, true);
        header = [=](int w, bool apply) {
            int below = 0;
            if (mark) {
                if (apply)
                    mark->move(margin, margin);
                const int left = margin + mark->width() + 8;
                const int width = widthFor(eyebrow, closeLeft - closeGap - left);
                const int height = heightFor(eyebrow, width);
                if (apply)
                    eyebrow->setGeometry(left, margin + (mark->height() - height) / 2, width, height);
                below = margin + mark->height();
            } else {
                below =
                    place(eyebrow, margin, margin, widthFor(eyebrow, closeLeft - closeGap - margin), apply);
            }
            const int titleBottom = place(title, margin, below + 10, w - 2 * margin, apply);
            return place(body, margin, titleBottom + 4, w - 2 * margin, apply);
        };
        root->setToolTip(QStringLiteral("Strengthen this prompt (") + chord + u')');
        root->setAccessibleName(QStringLiteral("Make this prompt stronger. Strengthen with ") + chord +
                                QStringLiteral(". See more on the wall."));
    }

    auto* row = new GlyphActionRow(QStringLiteral("Strengthen"), mentorChordChip(), chord,
                                   GlyphActionRow::Style::filled, root);
    row->onClick = improve;
    auto* link = new GlyphTapLabel(QStringLiteral("See more \u203A"), textShade(color), root);
    link->onClick = [self] {
        if (self)
            self->openWall();
    };
    root->setArrange([=](int w, bool apply) {
        const int rowTop = header(w, apply) + 12;
        if (apply)
            setFrame(row, QRect(margin, rowTop, w - 2 * margin, 32));
        const QSize linkSize = link->sizeHint();
        if (apply)
            setFrame(link, QRect(QPoint(margin, rowTop + 32 + 10), linkSize));
        return rowTop + 32 + 10 + linkSize.height() + margin;
    });
    return root;
}

GlyphCardView* PromptWidgetController::makeCardView() {
    if (scoreCards_.shown) {
        if (const auto* exceptional = std::get_if<GlyphScoreCards::Exceptional>(&*scoreCards_.shown))
            return makeExceptionalCard(exceptional->scores);
        const auto& intro = std::get<GlyphScoreCards::Intro>(*scoreCards_.shown);
        return makeIntroCard(intro.measure, intro.firstReading);
    }
    if (nudgeLens_)
        return makeNudgeCard(*nudgeLens_);
    return makeUnifiedCard(lastScored_, !currentField_ || !currentField_->usesStandaloneGlyph);
}

double PromptWidgetController::fittedCardHeight(double fitting, bool exceptional) {
    const double minimum = exceptional ? 0 : minimumCardHeight;
    const double whole = std::isfinite(fitting) ? std::ceil(fitting) : 0;
    return std::min(std::max(whole, minimum), maximumCardHeight);
}

void PromptWidgetController::installCard() {
    GlyphCardView* view = makeCardView();
    const double fitting = view->heightForWidth(int(cardWidth));
    const bool exceptional =
        scoreCards_.shown && std::holds_alternative<GlyphScoreCards::Exceptional>(*scoreCards_.shown);
    currentCardHeight_ = fittedCardHeight(fitting, exceptional);

    if (currentField_) {
        const auto placement = anchoredCardPlacement(*currentField_, visibleFrame());
        cardAnchoredToGlyph_ = placement.has_value();
        if (placement) {
            panel_->setFrame(placement->frame);
            panel_->setContentView(host(cardWithGlyph(view, placement->glyphInset), placement->frame.size()));
            reposition();
            return;
        }
    } else {
        cardAnchoredToGlyph_ = false;
    }
    const QSizeF size(cardWidth, currentCardHeight_);
    panel_->setContentSize(size);
    panel_->setContentView(host(view, size));
    reposition();
}

QWidget* PromptWidgetController::cardWithGlyph(QWidget* card, double bottomInset) {
    auto* container = new GlyphCardView;
    QPointer<PromptWidgetController> self(this);
    container->onHoverChange = [self](bool inside) {
        if (self)
            self->onHoverChange(inside);
    };
    Layer* layer = Layer::ensure(container);
    layer->setCornerRadius(16);
    layer->setMasksToBounds(true);
    setAdaptiveColors(container, surface(), std::nullopt);
    if (auto* root = qobject_cast<HintRootView*>(card))
        root->onHoverChange = nullptr;
    card->setParent(container);
    card->setMinimumWidth(0);
    card->setMaximumWidth(QWIDGETSIZE_MAX);

    // The mark stands where the glyph's stood: a 30-point glyph row, its 17-point mark 6.5 in.
    auto* mark = new GlyphMarkView(menuBarIcon(), container);
    mark->setMarkSize(17);
    mark->setTint(lastScored_ ? measureColor(lastScored_->measure) : dark());
    mark->setProperty("glyphInset", bottomInset);
    mark->setAttribute(Qt::WA_TransparentForMouseEvents);
    anchoredGlyphBottom_ = mark;
    const int glyphRow = int(2 * markMargin + 17);
    container->setArrange([container, card, mark](int w, bool apply) {
        const int h = container->height();
        const int inset = qRound(mark->property("glyphInset").toDouble());
        const int markRowTop = h - inset - glyphRow;
        if (apply) {
            card->setGeometry(0, 0, w, std::max(markRowTop, 0));
            mark->setGeometry(0, markRowTop, glyphRow, glyphRow);
        }
        return h;
    });
    return container;
}

void PromptWidgetController::moveAnchoredMark(double glyphInset) {
    if (!anchoredGlyphBottom_)
        return;
    anchoredGlyphBottom_->setProperty("glyphInset", glyphInset);
    if (auto* container = qobject_cast<GlyphCardView*>(anchoredGlyphBottom_->parentWidget()))
        container->rearrange();
}
