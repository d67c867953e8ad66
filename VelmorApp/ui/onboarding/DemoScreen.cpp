#include "ui/onboarding/DemoScreen.h"

#include "core/Logger.h"
#include "ui/design/AppAppearance.h"
#include "ui/design/BrandButton.h"
#include "ui/design/BrandLabel.h"
#include "ui/design/Layer.h"
#include "ui/design/QuorrinBrand.h"
#include "ui/mentor/MentorRewriteView.h"
#include "ui/onboarding/DemoChipButton.h"
#include "ui/onboarding/OnboardingDemoRewrite.h"
#include "ui/onboarding/OnboardingStyle.h"

#include <QAbstractTextDocumentLayout>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextDocument>
#include <QVBoxLayout>

namespace {

using namespace OnboardingStyle;

const BrandColor lightBlue = BrandColor::fixed(QColor(185, 230, 254));
const BrandColor white = BrandColor::fixed(Qt::white);
const QString sampleChord = QString::fromUtf8("⌘⇧M");

// The chord as a key cap.
QWidget* keyPill(const QString& text) {
    auto* pill = new QWidget;
    panel(pill, QuorrinBrand::gray100(), &QuorrinBrand::gray200(), 5);
    auto* row = new QHBoxLayout(pill);
    row->setContentsMargins(7, 1, 7, 1);
    QFont f = QuorrinBrand::monospacedFont(QuorrinBrand::scaled(14), 600);
    row->addWidget(label(text, f, QuorrinBrand::dark()));
    pill->setAccessibleName(text);
    return pill;
}

std::vector<BrandLabel::Run> suggestionRuns(OnboardingLens lens, const QString& suffix) {
    return {{QStringLiteral("Suggested: "), brandFont(13), lightBlue},
            {OnboardingLenses::chipLabel(lens), brandFont(13, 600), white},
            {suffix, brandFont(13), lightBlue}};
}

} // namespace

DemoScreen::DemoScreen(OnboardingLens selectedLens, const QString& chord, OnboardingDemoRewrite* rewrite,
                       QWidget* parent)
    : QWidget(parent), selected_(selectedLens), chord_(chord), rewrite_(rewrite),
      demo_(OnboardingContent::demo(selectedLens)), picked_(demo_.suggestedLens) {
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(0);

    auto* title = new QHBoxLayout;
    title->setSpacing(8);
    title->addWidget(
        label(QStringLiteral("Sharpen a prompt."), brandFont(22, 600), QuorrinBrand::textOnLight()), 0,
        Qt::AlignVCenter);
    title->addWidget(keyPill(chord_), 0, Qt::AlignVCenter);
    title->addWidget(label(QStringLiteral("."), brandFont(22, 600), QuorrinBrand::textOnLight()), 0,
                     Qt::AlignVCenter);
    title->addStretch(1);
    stack->addLayout(title);
    stack->addSpacing(12);

    stack->addWidget(label(withChord(demo_.hint), brandFont(13), QuorrinBrand::textMuted(), 460));
    stack->addSpacing(16);

    auto* box = new QWidget;
    panel(box, QuorrinBrand::surface(), &QuorrinBrand::gray300(), 8);
    auto* boxLayout = new QVBoxLayout(box);
    boxLayout->setContentsMargins(14, 12, 14, 12);
    promptBox_ = new QPlainTextEdit;
    promptBox_->setAccessibleName(QStringLiteral("Prompt"));
    promptBox_->setFrameShape(QFrame::NoFrame);
    promptBox_->setFont(brandFont(13));
    promptBox_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    promptBox_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    promptBox_->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    promptBox_->setBackgroundVisible(false);
    promptBox_->viewport()->setAutoFillBackground(false);
    promptBox_->setStyleSheet(QStringLiteral("QPlainTextEdit { background: transparent; }"));
    promptBox_->document()->setDocumentMargin(0);
    setAdaptiveTextColor(promptBox_, QuorrinBrand::textMuted());
    promptBox_->viewport()->installEventFilter(this);
    setPromptInCode(demo_.samplePrompt);
    connect(promptBox_, &QPlainTextEdit::textChanged, this, [this] {
        fitPromptBox();
        if (!editingInCode_)
            handlePromptEdited();
    });
    boxLayout->addWidget(promptBox_);
    stack->addWidget(box);
    stack->addSpacing(7);

    stack->addWidget(
        label(withChord(QStringLiteral(
                  "This is a sample — edit it to your own. In Pondrel, ⌘⇧M rewrites whatever you "
                  "type, live.")),
              brandFont(13, 400, true), QuorrinBrand::gray500(), 460, 2));
    stack->addSpacing(14);

    auto* dark = new QWidget;
    panel(dark, QuorrinBrand::darkAccent(), nullptr, 8);
    auto* darkStack = new QVBoxLayout(dark);
    darkStack->setContentsMargins(18, 16, 18, 16);
    darkStack->setSpacing(0);
    darkStack->addWidget(label(QStringLiteral("PONDREL · ") + chord_, brandFont(11, 500), white));
    darkStack->addSpacing(4);
    suggestion_ = label({}, brandFont(13), lightBlue, 440, 2);
    suggestion_->setRuns(
        suggestionRuns(demo_.suggestedLens, QStringLiteral(". Take it, or pick another lens.")));
    darkStack->addWidget(suggestion_);
    darkStack->addSpacing(12);
    // Chips from the leading edge; a chip that would pass the panel's inner width (the largest
    // text size) starts a second row instead of widening the window.
    const int rowWidth = 520;
    auto* chipRows = new QVBoxLayout;
    chipRows->setSpacing(8);
    QHBoxLayout* chipRow = nullptr;
    int used = 0;
    for (OnboardingLens lens : OnboardingContent::chipOrder(demo_.suggestedLens)) {
        auto* chip = new DemoChipButton(lens, OnboardingLenses::chipLabel(lens), lens == demo_.suggestedLens);
        connect(chip, &QAbstractButton::clicked, this, [this, chip] { chipTapped(chip); });
        const int width = chip->sizeHint().width();
        if (!chipRow || used + 8 + width > rowWidth) {
            if (chipRow)
                chipRow->addStretch(1);
            chipRow = new QHBoxLayout;
            chipRow->setSpacing(8);
            chipRows->addLayout(chipRow);
            used = 0;
        } else {
            used += 8;
        }
        chipRow->addWidget(chip);
        used += width;
        chips_.push_back(chip);
    }
    chipRow->addStretch(1);
    darkStack->addLayout(chipRows);
    stack->addWidget(dark);
    stack->addSpacing(14);

    card_ = new QWidget;
    panel(card_, QuorrinBrand::surface(), &QuorrinBrand::gray200(), 8);
    auto* cardStack = new QVBoxLayout(card_);
    cardStack->setContentsMargins(18, 16, 18, 16);
    cardStack->setSpacing(8);
    const QString suggestedKey = OnboardingLenses::rawValue(demo_.suggestedLens);
    // In the lens's text shade: the measure colours themselves are too light to read on white.
    lensLabel_ =
        label(QStringLiteral("LENS · ") + OnboardingLenses::displayName(demo_.suggestedLens).toUpper(),
              brandFont(11, 500), QuorrinBrand::measureTextColor(suggestedKey));
    cardStack->addWidget(lensLabel_);
    const auto text = demo_.rewrites.find(demo_.suggestedLens);
    rewriteLabel_ = label(text == demo_.rewrites.end() ? QString() : text->second, brandFont(13),
                          QuorrinBrand::textOnLight(), 460);
    cardStack->addWidget(rewriteLabel_);
    cardStack->addSpacing(6);
    accept_ = new BrandButton(QStringLiteral("Accept this rewrite →"));
    QuorrinBrand::stylePrimaryButton(accept_, 30);
    connect(accept_, &QAbstractButton::clicked, this, [this] { acceptRewrite(); });
    cardStack->addWidget(accept_, 0, Qt::AlignLeft);
    card_->setVisible(false);
    stack->addWidget(card_);
    stack->addSpacing(12);

    status_ = label(QStringLiteral("Take the suggestion, or pick another to see how Pondrel would frame it."),
                    brandFont(13, 400, true), QuorrinBrand::gray500(), 460, 2);
    stack->addWidget(status_);
    stack->addStretch(1);
}

QString DemoScreen::withChord(QString text) const {
    return text.replace(sampleChord, chord_);
}

void DemoScreen::setPromptInCode(const QString& text) {
    editingInCode_ = true;
    promptBox_->setPlainText(text);
    editingInCode_ = false;
    fitPromptBox();
}

void DemoScreen::fitPromptBox() {
    // The box grows with its text instead of scrolling; refitted when its width changes.
    const int width = promptBox_->viewport()->width() > 40 ? promptBox_->viewport()->width() : 540;
    const QFontMetrics metrics(promptBox_->font());
    const QString text =
        promptBox_->toPlainText().isEmpty() ? QStringLiteral(" ") : promptBox_->toPlainText();
    const QRect bounds = metrics.boundingRect(
        QRect(0, 0, width - 2 * int(promptBox_->document()->documentMargin()) - 4, 1 << 20), Qt::TextWordWrap,
        text);
    const int height = std::max(metrics.lineSpacing(), bounds.height()) + 6;
    if (promptBox_->height() != height)
        promptBox_->setFixedHeight(height);
}

bool DemoScreen::eventFilter(QObject* watched, QEvent* event) {
    if (promptBox_ && watched == promptBox_->viewport() && event->type() == QEvent::Resize)
        fitPromptBox();
    return QWidget::eventFilter(watched, event);
}

void DemoScreen::setStatus(const QString& text) {
    if (status_)
        status_->setText(text, brandFont(13, 400, true), QuorrinBrand::gray500());
}

bool DemoScreen::isPromptPersonalized() const {
    if (!promptBox_)
        return false;
    return promptBox_->toPlainText().trimmed() != demo_.samplePrompt.trimmed();
}

void DemoScreen::handlePromptEdited() {
    if (!suggestion_)
        return;
    if (isPromptPersonalized())
        suggestion_->setText(
            withChord(QStringLiteral("Press ⌘⇧M and Pondrel will sharpen your prompt with the "
                                     "right lens.")),
            brandFont(13), lightBlue);
    else
        suggestion_->setText(QStringLiteral("Suggested: ") +
                                 OnboardingLenses::chipLabel(demo_.suggestedLens) +
                                 QStringLiteral(". Take it, or pick another lens."),
                             brandFont(13), lightBlue);
}

void DemoScreen::handleChordFired() {
    if (!isPromptPersonalized()) {
        Logger::log(QStringLiteral("onboarding_demo_chord (sample path, lens=") +
                    OnboardingLenses::rawValue(demo_.suggestedLens) + u')');
        renderPrebuiltRewrite(demo_.suggestedLens);
        return;
    }
    if (!rewrite_ || rewrite_->inFlight())
        return;
    const QString prompt = promptBox_->toPlainText().trimmed();
    if (prompt.isEmpty())
        return;
    Logger::log(QStringLiteral("onboarding_demo_chord (typed path, real engine)"));
    setStatus(QString::fromUtf8("Reading your prompt…"));
    rewrite_->start(prompt, OnboardingLenses::rawValue(demo_.suggestedLens));
}

void DemoScreen::chipTapped(DemoChipButton* chip) {
    const bool took = chip->lens() == demo_.suggestedLens;
    Logger::log(QStringLiteral("onboarding_demo_lens_picked ") + OnboardingLenses::rawValue(chip->lens()) +
                QStringLiteral(" (suggested=") + OnboardingLenses::rawValue(demo_.suggestedLens) +
                QStringLiteral(", took=") + (took ? QStringLiteral("true") : QStringLiteral("false")) + u')');
    if (isPromptPersonalized())
        return; // chips compare the sample's prebuilt rewrites only
    renderPrebuiltRewrite(chip->lens());
    setStatus(took ? QStringLiteral("That's the suggestion. Pick another to compare.")
                   : QStringLiteral("Same prompt, sharpened a different way."));
}

void DemoScreen::renderPrebuiltRewrite(OnboardingLens lens) {
    const auto demo = OnboardingContent::demo(selected_);
    const auto text = demo.rewrites.find(lens);
    if (rewriteLabel_)
        rewriteLabel_->setText(text == demo.rewrites.end() ? QString() : text->second, brandFont(13),
                               QuorrinBrand::textOnLight());
    applyLensSelectionVisuals(lens);
}

void DemoScreen::applyLensSelectionVisuals(OnboardingLens lens) {
    picked_ = lens;
    lensLabel_->setText(QStringLiteral("LENS · ") + OnboardingLenses::displayName(lens).toUpper(),
                        brandFont(11, 500), QuorrinBrand::measureTextColor(OnboardingLenses::rawValue(lens)));
    for (DemoChipButton* chip : chips_)
        chip->setSelected(chip->lens() == lens);
    card_->setVisible(true);
}

void DemoScreen::acceptRewrite() {
    if (!rewriteLabel_ || rewriteLabel_->text().isEmpty())
        return;
    setPromptInCode(rewriteLabel_->text());
    setAdaptiveTextColor(promptBox_, QuorrinBrand::textOnLight());
    setStatus(
        withChord(QStringLiteral("Accepted — that's the sharper version, now in your prompt box. ⌘⇧M does "
                                 "this inline, in any app.")));
}

void DemoScreen::showLiveMeasure(const QString& measure) {
    setStatus(QStringLiteral("Considering the ") + MentorRewriteView::prettyName(measure).toLower() +
              QString::fromUtf8(" lens…"));
    if (const auto lens = OnboardingLenses::fromRawValue(measure)) {
        applyLensSelectionVisuals(*lens);
        if (suggestion_)
            suggestion_->setText(QStringLiteral("Suggested: ") + OnboardingLenses::chipLabel(*lens) +
                                     QStringLiteral(" — based on your prompt."),
                                 brandFont(13), lightBlue);
    }
}

void DemoScreen::showLiveRewrite(const QString& rewritten) {
    if (rewriteLabel_)
        rewriteLabel_->setText(rewritten, brandFont(13), QuorrinBrand::textOnLight());
    setStatus(QStringLiteral("Same prompt, sharpened with the right lens."));
}

void DemoScreen::showLiveFailure() {
    setStatus(QString::fromUtf8("Couldn't reach the rewrite engine — sign in and try again."));
}
