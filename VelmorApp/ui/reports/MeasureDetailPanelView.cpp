#include "MeasureDetailPanelView.h"

#include "ui/design/AppAppearance.h"
#include "ui/design/ArrangedStack.h"
#include "ui/design/BrandButton.h"
#include "ui/design/BrandLabel.h"
#include "ui/design/Layer.h"
#include "ui/design/QuorrinBrand.h"
#include "ui/reports/MeasurePageText.h"

#include "recaps/RecapInsights.h"

#include "Platform/foundation/Localization.h"

#include <QHBoxLayout>
#include <algorithm>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

namespace {

using namespace QuorrinBrand;

constexpr int columnWidth = 320;
constexpr int exampleTextWidth = 296;
const QString openQuote = QStringLiteral("\u201C");
const QString closeQuote = QStringLiteral("\u201D");

struct MeasureTexts {
    const char* key;
    const char* definition;
    const char* promptSignals;
    const char* practice;
};

// The panel's own wording; the Measures page's guides say some of it differently.
const MeasureTexts measureTexts[] = {
    {"information_management",
     "How you source, verify, and integrate information before forming a conclusion \u2014 checking claims, "
     "asking for citations, and weighing evidence rather than accepting first answers.",
     "Asking the model for sources, challenging confident claims, comparing across references, and "
     "flagging when an answer feels too clean to trust.",
     "Next prompt: ask the model where its answer comes from, and what evidence would change it."},
    {"task_management",
     "Turns work into structured progress \u2014 scoping before acting, breaking tasks into ordered steps, "
     "batching related asks, keeping a session coherent rather than dribbling fragments.",
     "Naming the outcome up front, sequencing sub-tasks, grouping related requests into one prompt, and "
     "returning to earlier threads with context rather than restarting.",
     "Next prompt: name the outcome you want and the constraints before asking for help \u2014 then pick "
     "the first concrete step."},
    {"breadth_of_approach",
     "How widely you consider alternatives before committing \u2014 generating multiple framings, "
     "stress-testing assumptions, and resisting the pull of the first workable answer.",
     "Asking for multiple options before picking one, reframing the problem partway through, comparing "
     "trade-offs across approaches, and resisting the first workable answer when the stakes justify it.",
     "Next prompt: ask for three different approaches before picking one, and name what each one "
     "optimises for."},
    {"quantitative",
     "Using numbers, estimates, and orders of magnitude to pressure-test decisions \u2014 asking how big, "
     "how often, how much it costs, and whether the math supports the claim.",
     "Requesting estimates with ranges, asking for unit economics, sanity-checking figures against known "
     "benchmarks, and flagging when a number is asserted without basis.",
     "Next prompt: before acting on a recommendation, ask what the numbers would need to be for it to be "
     "wrong."},
};

const MeasureTexts* textsFor(const QString& key) {
    for (const MeasureTexts& texts : measureTexts)
        if (key == QLatin1String(texts.key))
            return &texts;
    return nullptr;
}

BrandLabel* paragraph(const BrandColor& color, int width, bool italic = false) {
    QFont font = systemFont(scaled(13));
    font.setItalic(italic); // Inter Italic, compiled in
    auto* label = new BrandLabel(QString(), font, color);
    label->setWordWrap(true);
    label->setPreferredMaxLayoutWidth(width);
    label->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    return label;
}

BrandButton* ghostButton(const QString& title, const BrandColor& tint) {
    auto* button = new BrandButton(title);
    styleGhostButton(button, tint);
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

QString quoted(const QString& text) {
    return openQuote + text.trimmed() + closeQuote;
}

void setLabelText(BrandLabel* label, const QString& text) {
    const std::vector<BrandLabel::Run>& runs = label->runs();
    label->setText(text, runs.empty() ? label->font() : runs.front().font,
                   runs.empty() ? textOnLight() : runs.front().color);
}

} // namespace

MeasureDetailPanelView::MeasureDetailPanelView(QWidget* parent) : QWidget(parent) {
    build();
}

QString MeasureDetailPanelView::displayName(const QString& key) {
    return RecapInsights::displayName(key);
}

QString MeasureDetailPanelView::definition(const QString& key) {
    const MeasureTexts* texts = textsFor(key);
    return texts ? QString::fromUtf8(texts->definition) : QString();
}

QString MeasureDetailPanelView::signalsText(const QString& key) {
    const MeasureTexts* texts = textsFor(key);
    return texts ? QString::fromUtf8(texts->promptSignals) : QString();
}

QString MeasureDetailPanelView::practice(const QString& key) {
    const MeasureTexts* texts = textsFor(key);
    return texts ? QString::fromUtf8(texts->practice) : QString();
}

void MeasureDetailPanelView::build() {
    // The page is a column in a scroll area of its own: a long example stays reachable.
    scroll_ = new QScrollArea(this);
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    scroll_->setWidgetResizable(true);
    scroll_->setAutoFillBackground(false);
    scroll_->viewport()->setAutoFillBackground(false);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(scroll_);

    auto* document = new QWidget;
    auto* column = new QVBoxLayout(document);
    column->setContentsMargins(20, 28, 20, 14);
    stack_ = new ArrangedStack(column, 10);

    // 1. Back.
    backButton_ = ghostButton(L10n::text("measure.back", "\u2039  Back",
                                         "Back button on the measure detail panel \u2014 returns to the main "
                                         "popover"),
                              textMuted());
    connect(backButton_, &BrandButton::clicked, this, &MeasureDetailPanelView::handleBack);
    auto* backRow = new QWidget;
    backRow->setFixedWidth(columnWidth);
    auto* backLayout = new QHBoxLayout(backRow);
    backLayout->setContentsMargins(0, 0, 0, 0);
    backLayout->addWidget(backButton_, 0, Qt::AlignLeft | Qt::AlignVCenter);
    backLayout->addStretch(1);
    stack_->addArrangedView(backRow, 0, Qt::AlignLeft);

    // 2. The separator.
    auto* separator = new QWidget;
    separator->setFixedSize(columnWidth, 1);
    setAdaptiveColors(separator, gray200(), std::nullopt);
    stack_->addArrangedView(separator, 0, Qt::AlignLeft);

    // 3. The measure's dot and name.
    dot_ = new QWidget;
    dot_->setFixedSize(8, 8);
    Layer::ensure(dot_)->setCornerRadius(4);
    // One line where the name fits; at the largest text "Strategic quantitative reasoning" does not,
    // and wraps rather than losing its last word. The dot stays centred on the first line.
    titleLabel_ = new BrandLabel(QString(), systemFont(scaled(15), 600), textOnLight());
    titleLabel_->setWordWrap(true);
    titleLabel_->setPreferredMaxLayoutWidth(columnWidth - 8 - 8);
    QSizePolicy titlePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    titlePolicy.setHeightForWidth(true);
    titleLabel_->setSizePolicy(titlePolicy);
    auto* dotLine = new QWidget;
    dotLine->setFixedSize(8, titleLabel_->sizeHint().height());
    dot_->setParent(dotLine);
    dot_->move(0, (dotLine->height() - dot_->height()) / 2);
    auto* header = new QWidget;
    header->setMaximumWidth(columnWidth);
    auto* headerLayout = new QHBoxLayout(header);
    headerLayout->setContentsMargins(0, 0, 0, 0);
    headerLayout->setSpacing(8);
    headerLayout->addWidget(dotLine, 0, Qt::AlignTop);
    headerLayout->addWidget(titleLabel_, 1, Qt::AlignTop);
    stack_->addArrangedView(header, 0, Qt::AlignLeft);

    // 4 to 10. What it means, what it looks like, how to practise it, what we see.
    definitionLabel_ = paragraph(textOnLight(), columnWidth);
    stack_->addArrangedView(definitionLabel_, 0, Qt::AlignLeft);
    signalsEyebrow_ = MeasurePageText::eyebrow(QStringLiteral("WHAT THIS LOOKS LIKE IN PROMPTS"));
    stack_->addArrangedView(signalsEyebrow_, 0, Qt::AlignLeft);
    stack_->setCustomSpacing(6, signalsEyebrow_);
    signalsLabel_ = paragraph(textMuted(), columnWidth);
    stack_->addArrangedView(signalsLabel_, 0, Qt::AlignLeft);
    practiceEyebrow_ = MeasurePageText::eyebrow(QStringLiteral("HOW TO PRACTICE IT"));
    stack_->addArrangedView(practiceEyebrow_, 0, Qt::AlignLeft);
    stack_->setCustomSpacing(6, practiceEyebrow_);
    practiceLabel_ = paragraph(textMuted(), columnWidth);
    stack_->addArrangedView(practiceLabel_, 0, Qt::AlignLeft);
    readoutEyebrow_ = MeasurePageText::eyebrow(QStringLiteral("WHAT WE SEE"));
    stack_->addArrangedView(readoutEyebrow_, 0, Qt::AlignLeft);
    stack_->setCustomSpacing(6, readoutEyebrow_);
    readoutLabel_ = paragraph(textOnLight(), columnWidth);
    stack_->addArrangedView(readoutLabel_, 0, Qt::AlignLeft);
    stack_->setCustomSpacing(6, readoutLabel_);

    // 11 and 12. The example: a button that asks for one, and the card that shows it.
    // Its title is a wrapping label inside the ghost button: at the largest text "Show me a moment
    // where this could grow  ›" is wider than the column and takes a second line instead of running
    // past the margin.
    exampleButton_ = ghostButton(QString(), textOnLight());
    exampleButtonTitle_ =
        new BrandLabel(QString(), systemFont(scaled(12), 500), textOnLight(), exampleButton_);
    exampleButtonTitle_->setWordWrap(true);
    exampleButtonTitle_->setAttribute(Qt::WA_TransparentForMouseEvents);
    connect(exampleButton_, &BrandButton::clicked, this, &MeasureDetailPanelView::handleExampleRequest);
    stack_->addArrangedView(exampleButton_, 0, Qt::AlignLeft);
    exampleContainer_ = buildExampleContainer();
    stack_->addArrangedView(exampleContainer_, 0, Qt::AlignLeft);
    column->addStretch(1);

    scroll_->setWidget(document);
    document->setAutoFillBackground(false); // setWidget turns it on: the host's surface shows through
    readoutEyebrow_->hide();
    readoutLabel_->hide();
    exampleButton_->hide();
    exampleContainer_->hide();
}

QWidget* MeasureDetailPanelView::buildExampleContainer() {
    auto* container = new QWidget;
    Layer::ensure(container)->setCornerRadius(8);
    setAdaptiveColors(container, gray50(), std::nullopt);
    container->setFixedWidth(columnWidth);
    auto* layout = new QVBoxLayout(container);
    layout->setContentsMargins(12, 12, 12, 10);
    auto* inner = new ArrangedStack(layout, 8);
    examplePromptLabel_ = paragraph(textOnLight(), exampleTextWidth, true);
    inner->addArrangedView(examplePromptLabel_, 0, Qt::AlignLeft);
    exampleEyebrow_ = MeasurePageText::eyebrow(QString());
    inner->addArrangedView(exampleEyebrow_, 0, Qt::AlignLeft);
    inner->setCustomSpacing(2, exampleEyebrow_);
    exampleBodyLabel_ = paragraph(textOnLight(), exampleTextWidth);
    inner->addArrangedView(exampleBodyLabel_, 0, Qt::AlignLeft);
    exampleCloseButton_ = ghostButton(
        L10n::text("measure.example.close", "Close", "Close button on the measure-detail example card"),
        textMuted());
    connect(exampleCloseButton_, &BrandButton::clicked, this, &MeasureDetailPanelView::hideExample);
    inner->addArrangedView(exampleCloseButton_, 0, Qt::AlignLeft);
    return container;
}

void MeasureDetailPanelView::setExampleButtonTitle(const QString& title) {
    setLabelText(exampleButtonTitle_, title);
    exampleButton_->setAccessibleName(title);
    const int width = std::min(exampleButtonTitle_->sizeHint().width(), columnWidth);
    const int height = exampleButtonTitle_->heightForWidth(width);
    exampleButton_->setFixedSize(width, height);
    exampleButtonTitle_->setGeometry(0, 0, width, height);
}

void MeasureDetailPanelView::render(const QString& dimensionKey,
                                    const std::optional<MeasureReadout::Readout>& readout) {
    currentDimensionKey_ = dimensionKey;
    setLabelText(titleLabel_, displayName(dimensionKey));
    // Resolved now, in the appearance of the moment: the next render brings it up to date.
    Layer::ensure(dot_)->setBackgroundColor(
        measureColor(dimensionKey).resolve(AppAppearance::effectiveAppearance(this)));
    setLabelText(definitionLabel_, definition(dimensionKey));
    setLabelText(signalsLabel_, signalsText(dimensionKey));
    setLabelText(practiceLabel_, practice(dimensionKey));
    if (readout) {
        setLabelText(readoutLabel_, readout->narrative);
        setExampleButtonTitle(readout->cta == MeasureReadout::CTAKind::couldGrow
                                  ? QStringLiteral("Show me a moment where this could grow  \u203A")
                                  : QStringLiteral("Show me a moment when I did this well  \u203A"));
    } else {
        setLabelText(readoutLabel_, QString());
        setExampleButtonTitle(QString());
    }
    readoutEyebrow_->setVisible(readout.has_value());
    readoutLabel_->setVisible(readout.has_value());
    exampleButton_->setVisible(readout.has_value());
    hideExample();
    scroll_->verticalScrollBar()->setValue(0);
}

void MeasureDetailPanelView::hideExample() {
    exampleContainer_->hide();
    for (BrandLabel* label : {examplePromptLabel_, exampleEyebrow_, exampleBodyLabel_})
        setLabelText(label, QString());
    exampleButton_->setVisible(!exampleButtonTitle_->text().isEmpty());
}

void MeasureDetailPanelView::openExample(const QString& prompt, const QString& eyebrow, const QString& body) {
    setLabelText(examplePromptLabel_, prompt);
    setLabelText(exampleEyebrow_, eyebrow);
    setLabelText(exampleBodyLabel_, body);
    // An emptied label takes no room in the card.
    examplePromptLabel_->setVisible(!prompt.isEmpty());
    exampleEyebrow_->setVisible(!eyebrow.isEmpty());
    exampleButton_->hide();
    exampleContainer_->show();
}

void MeasureDetailPanelView::showDidWellExample(const QString& promptText, const QString& rationale) {
    openExample(quoted(promptText), QStringLiteral("WHY THIS LANDED"), rationale);
}

void MeasureDetailPanelView::showCouldGrowExample(const QString& originalPrompt,
                                                  const QString& rewrittenPrompt,
                                                  const QString& explanation) {
    openExample(quoted(originalPrompt), QStringLiteral("ONE WAY TO GROW THIS"),
                quoted(rewrittenPrompt) + QStringLiteral("\n\n") + explanation);
}

void MeasureDetailPanelView::showNoExampleAvailable() {
    openExample(
        QString(), QString(),
        QStringLiteral("We don't have an example to show for this measure yet \u2014 it'll appear after "
                       "the next analysis runs."));
}

void MeasureDetailPanelView::handleBack() {
    if (onBack)
        onBack();
}

void MeasureDetailPanelView::handleExampleRequest() {
    if (onExampleRequested && currentDimensionKey_)
        onExampleRequested(*currentDimensionKey_);
}
