#include "RewriteSuggestionCard.h"

#include "Platform/foundation/Localization.h"
#include "Platform/foundation/Text.h"
#include "Platform/input/Pasteboard.h"
#include "core/Logger.h"
#include "ui/design/AILabelPill.h"
#include "ui/design/AppAppearance.h"
#include "ui/design/BrandButton.h"
#include "ui/design/BrandLabel.h"
#include "ui/design/QuorrinBrand.h"
#include "ui/mentor/FadingLabel.h"
#include "ui/mentor/MentorViewStyle.h"

#include <QEvent>
#include <QLabel>
#include <QPointer>

#include <algorithm>

namespace {

constexpr int inset = 14, headerTop = 12, pillGap = 4,
              fullWidth = RewriteSuggestionCard::cardWidth - 2 * inset;

QFont small() {
    return QuorrinBrand::systemFont(QuorrinBrand::scaled(11));
}
QFont emphasis() {
    return QuorrinBrand::systemFont(QuorrinBrand::scaled(13), 600);
}

BrandLabel* wrapping(const QFont& font, const BrandColor& color, int lines, QWidget* parent) {
    auto* label = new BrandLabel(QString(), font, color, parent);
    label->setWordWrap(true);
    label->setMaximumLines(lines);
    return label;
}

} // namespace

RewriteSuggestionCard::RewriteSuggestionCard(QWidget* parent, std::shared_ptr<Clock> clock)
    : QWidget(parent), clock_(clock ? std::move(clock) : Clock::system()) {
    using namespace QuorrinBrand;
    resize(cardWidth, 180);
    setFixedWidth(cardWidth);
    styleCard(this, 8);

    header_ = MentorViewStyle::label(headerText(), 11, 500, gray500(), this);
    header_->setAccessibleName(headerText());
    aiPill_ = new AILabelPill(this);
    original_ = wrapping(small(), gray500(), 3, this);
    original_->setPreferredMaxLayoutWidth(292);
    arrow_ = MentorViewStyle::label(QStringLiteral("\u2192"), 13, 600, primary(), this);
    rewritten_ = wrapping(emphasis(), textOnLight(), 4, this);
    rewritten_->setPreferredMaxLayoutWidth(264);
    explanation_ = wrapping(small(), textMuted(), 3, this);
    explanation_->setPreferredMaxLayoutWidth(292);

    copyButton_ = new BrandButton(copyButtonTitle(), this);
    stylePrimaryButton(copyButton_, 30);
    connect(copyButton_, &BrandButton::clicked, this, &RewriteSuggestionCard::copyToClipboard);

    toast_ = new FadingLabel(this);
    toast_->setFont(small());
    // Success green itself is too light to read on the card; its text shade.
    setAdaptiveTextColor(toast_, textShade(success()));
    toast_->setOpacity(0);
    relayout();
}

QString RewriteSuggestionCard::headerText() {
    return QStringLiteral("SHOW ME A BETTER VERSION");
}

QString RewriteSuggestionCard::copyButtonTitle() {
    return L10n::text(
        "rewrite.copyButton", "Copy better version",
        "Button on the rewrite suggestion card that copies the improved prompt to the clipboard");
}

void RewriteSuggestionCard::setOriginalText(const QString& text) {
    original_->setText(text, small(), QuorrinBrand::gray500());
    relayout();
}

void RewriteSuggestionCard::setRewrittenText(const QString& text) {
    rewritten_->setText(text, emphasis(), QuorrinBrand::textOnLight());
    relayout();
}

void RewriteSuggestionCard::setExplanationText(const QString& text) {
    explanation_->setText(text, small(), QuorrinBrand::textMuted());
    relayout();
}

void RewriteSuggestionCard::copyToClipboard() {
    if (!suggestion_)
        return;
    const QString text = suggestion_->rewrittenPrompt;
    const qsizetype characters = Text::graphemeCount(text);
    Pasteboard& board = Pasteboard::shared();
    if (!board.clear() || !board.setString(text)) {
        // Saying "Copied" here would send the user off to paste something that is not there.
        Logger::log(QStringLiteral("rewrite suggestion copy failed (%1 chars)").arg(characters));
        return;
    }
    showCopiedToast();
    Logger::log(QStringLiteral("rewrite suggestion copied to clipboard (%1 chars)").arg(characters));
}

void RewriteSuggestionCard::showCopiedToast() {
    toast_->setText(QStringLiteral("\u2713 Copied"));
    relayout();
    QPointer<RewriteSuggestionCard> self(this);
    toast_->fadeTo(1, toastInSeconds, [self] {
        if (!self)
            return;
        self->clock_->schedule(toastHoldSeconds, [self] {
            if (self)
                self->toast_->fadeTo(0, toastOutSeconds);
        });
    });
}

bool RewriteSuggestionCard::event(QEvent* event) {
    if (event->type() == QEvent::LayoutRequest)
        relayout();
    return QWidget::event(event);
}

void RewriteSuggestionCard::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    relayout();
}

void RewriteSuggestionCard::relayout() {
    if (laying_)
        return;
    laying_ = true;
    const QSize pillSize = aiPill_->sizeHint();
    // The heading keeps 8 points before the pill. Where the two do not fit side by side (Inter is
    // wider than the font this card was drawn for) the pill goes to its own line under the
    // heading, so the heading stays whole.
    const QFontMetrics headerMetrics(header_->font());
    const int headerNatural = headerMetrics.horizontalAdvance(headerText());
    const bool sideBySide = headerNatural + 8 + pillSize.width() <= fullWidth;
    const int headerRoom = sideBySide ? fullWidth - pillSize.width() - 8 : fullWidth;
    header_->setText(headerMetrics.elidedText(headerText(), Qt::ElideRight, headerRoom));
    const QSize headerSize = header_->sizeHint();
    header_->setGeometry(inset, headerTop, std::min(headerSize.width(), headerRoom), headerSize.height());
    int y = headerTop + headerSize.height() + 8;
    if (sideBySide) {
        aiPill_->setGeometry(cardWidth - inset - pillSize.width(),
                             headerTop + (headerSize.height() - pillSize.height()) / 2, pillSize.width(),
                             pillSize.height());
    } else {
        const int pillTop = headerTop + headerSize.height() + pillGap;
        aiPill_->setGeometry(inset, pillTop, std::min(pillSize.width(), fullWidth), pillSize.height());
        y = pillTop + pillSize.height() + 8;
    }
    const int originalHeight = original_->heightForWidth(fullWidth);
    original_->setGeometry(inset, y, fullWidth, originalHeight);
    y += originalHeight + 6;
    const QSize arrowSize = arrow_->sizeHint();
    arrow_->setGeometry(inset, y, arrowSize.width(), arrowSize.height());
    const int rewrittenLeft = inset + arrowSize.width() + 8;
    const int rewrittenWidth = cardWidth - inset - rewrittenLeft;
    const int rewrittenHeight = rewritten_->heightForWidth(rewrittenWidth);
    rewritten_->setGeometry(rewrittenLeft, y, rewrittenWidth, rewrittenHeight);
    y += std::max(arrowSize.height(), rewrittenHeight) + 10;
    const int explanationHeight = explanation_->heightForWidth(fullWidth);
    explanation_->setGeometry(inset, y, fullWidth, explanationHeight);
    y += explanationHeight + 12;
    const QSize buttonSize(std::max(170, copyButton_->minimumWidth()), copyButton_->minimumHeight());
    copyButton_->setGeometry(inset, y, buttonSize.width(), buttonSize.height());
    const QSize toastSize = toast_->sizeHint();
    const int toastLeft = inset + buttonSize.width() + 10;
    toast_->setGeometry(toastLeft, y + (buttonSize.height() - toastSize.height()) / 2,
                        std::max(0, std::min(toastSize.width(), cardWidth - toastLeft - 4)),
                        toastSize.height());
    const int height = y + buttonSize.height() + 14;
    if (this->height() != height)
        setFixedHeight(height);
    laying_ = false;
}
