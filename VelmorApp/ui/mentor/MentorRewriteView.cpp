#include "MentorRewriteView.h"

#include "core/Rubric.h"
#include "ui/design/AILabelPill.h"
#include "ui/design/AppAppearance.h"
#include "ui/design/BrandButton.h"
#include "ui/design/Layer.h"
#include "ui/design/QuorrinBrand.h"
#include "ui/mentor/MentorLensChip.h"
#include "ui/mentor/MentorViewStyle.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {

// "Why this lens." in 13 semibold, then the explanation in the label's own 11 regular; the one
// rich label of the panel, the service's text escaped so that markup shows as typed and nothing
// loads. Its two colours are resolved again whenever the appearance changes.
class ExplanationLabel final : public QLabel {
public:
    ExplanationLabel(const QString& why, QWidget* parent) : QLabel(parent), why_(why) {
        setTextFormat(Qt::RichText);
        setWordWrap(true);
        setOpenExternalLinks(false);
        setTextInteractionFlags(Qt::NoTextInteraction);
        setFont(QuorrinBrand::systemFont(QuorrinBrand::scaled(MentorViewStyle::smallSize)));
        setAdaptiveTextColor(this, QuorrinBrand::textMuted());
        rebuild();
    }

    // The text as it reads.
    QString plainText() const { return QStringLiteral("Why this lens. ") + why_; }

protected:
    void changeEvent(QEvent* event) override {
        QLabel::changeEvent(event);
        if (event->type() == QEvent::PaletteChange || event->type() == QEvent::ApplicationPaletteChange)
            rebuild();
    }

private:
    void rebuild() {
        const EffectiveAppearance appearance = AppAppearance::effectiveAppearance(this);
        const QString lead = QStringLiteral("<span style=\"font-size:%1px; font-weight:600; color:%2\">"
                                            "Why this lens.</span>")
                                 .arg(QuorrinBrand::scaled(MentorViewStyle::bodySize))
                                 .arg(QuorrinBrand::textOnLight().resolve(appearance).name());
        const QString rest =
            QStringLiteral("<span style=\"color:%1\"> %2</span>")
                .arg(QuorrinBrand::textMuted().resolve(appearance).name(),
                     why_.toHtmlEscaped().replace(QLatin1Char('\n'), QStringLiteral("<br>")));
        const QString html = lead + rest;
        if (html != text())
            setText(html);
    }

    QString why_;
};

// The lens chips side by side, each as wide as its own width in proportion to the row's, so that a
// row too narrow for them all shortens every name a little rather than one a lot.
class ChipRow final : public QWidget {
public:
    static constexpr int spacing = 6;
    using QWidget::QWidget;

    void add(MentorLensChip* chip) {
        chip->setParent(this);
        chips_.push_back(chip);
        updateGeometry();
    }
    QSize sizeHint() const override {
        int width = 0, height = 0;
        for (const MentorLensChip* chip : chips_) {
            width += chip->sizeHint().width();
            height = std::max(height, chip->sizeHint().height());
        }
        return {width + spacing * std::max(0, int(chips_.size()) - 1), height};
    }
    QSize minimumSizeHint() const override { return {0, sizeHint().height()}; }

protected:
    void resizeEvent(QResizeEvent*) override {
        const int natural = sizeHint().width() - spacing * std::max(0, int(chips_.size()) - 1);
        const int room = width() - spacing * std::max(0, int(chips_.size()) - 1);
        double x = 0;
        for (MentorLensChip* chip : chips_) {
            const double share = natural > 0 ? double(chip->sizeHint().width()) * room / natural : 0;
            const int left = int(std::lround(x));
            const int right = int(std::lround(x + share));
            chip->setGeometry(left, (height() - chip->sizeHint().height()) / 2, std::max(0, right - left),
                              chip->sizeHint().height());
            x += share + spacing;
        }
    }

private:
    std::vector<MentorLensChip*> chips_;
};

} // namespace

MentorRewriteView::MentorRewriteView(const QString& measure, const RewritePrompts::RewriteResult& result,
                                     AcceptAction onAccept, LensSwitchAction onLensSwitch,
                                     std::function<void()> onDismiss, QWidget* parent)
    : QWidget(parent), measure_(measure), result_(result), onAccept_(std::move(onAccept)),
      onLensSwitch_(std::move(onLensSwitch)), onDismiss_(std::move(onDismiss)),
      rewriteTextView_(new QPlainTextEdit) {
    setup();
}

QString MentorRewriteView::prettyName(const QString& measure) {
    if (measure == QLatin1String("information_management"))
        return QStringLiteral("Information management");
    if (measure == QLatin1String("task_management"))
        return QStringLiteral("Task management");
    if (measure == QLatin1String("breadth_of_approach"))
        return QStringLiteral("Breadth of approach");
    if (measure == QLatin1String("quantitative"))
        return QStringLiteral("Quantitative reasoning");
    return measure;
}

QString MentorRewriteView::chipName(const QString& measure) {
    if (measure == QLatin1String("information_management"))
        return QStringLiteral("Information");
    if (measure == QLatin1String("task_management"))
        return QStringLiteral("Task");
    if (measure == QLatin1String("breadth_of_approach"))
        return QStringLiteral("Breadth");
    if (measure == QLatin1String("quantitative"))
        return QStringLiteral("Quant");
    return measure;
}

void MentorRewriteView::setup() {
    using namespace MentorViewStyle;
    using namespace QuorrinBrand;
    QVBoxLayout* rows = stack(this, 10);

    // Header: kicker, space, the AI pill.
    auto* header = new QHBoxLayout;
    header->setSpacing(6);
    kicker_ = MentorViewStyle::kicker(gray500(), this);
    header->addWidget(kicker_, 0, Qt::AlignVCenter);
    header->addStretch(1);
    header->addWidget(new AILabelPill(this), 0, Qt::AlignVCenter);
    rows->addLayout(header);

    // One chip per lens in the rubric's order; each takes room in proportion to its own width.
    auto* chipRow = new ChipRow(this);
    QPointer<MentorRewriteView> self(this);
    for (const QString& key : Rubric::dimensions()) {
        auto* chip = new MentorLensChip(key, key == measure_, this);
        chip->onTap = [self](const QString& chosen) {
            if (!self || chosen == self->measure_)
                return;
            if (self->onLensSwitch_)
                self->onLensSwitch_(chosen);
        };
        chipRow->add(chip);
        chips_.push_back(chip);
    }
    rows->addWidget(chipRow);

    // The rewrite: editable plain text with undo on a soft box with the accent along its left edge.
    rewriteBox_ = new QWidget(this);
    rewriteBox_->setFixedHeight(rewriteBoxHeight);
    Layer* box = Layer::ensure(rewriteBox_);
    box->setCornerRadius(8);
    box->setMasksToBounds(true);
    setAdaptiveColors(rewriteBox_, gray50(), std::nullopt);
    auto* accent = new QWidget(rewriteBox_);
    accent->setGeometry(0, 0, 3, rewriteBoxHeight);
    setAdaptiveColors(accent, primary(), std::nullopt);
    auto* boxLayout = new QVBoxLayout(rewriteBox_);
    boxLayout->setContentsMargins(12, 10, 12, 10);
    rewriteTextView_->setParent(rewriteBox_);
    rewriteTextView_->setFrameShape(QFrame::NoFrame);
    rewriteTextView_->setUndoRedoEnabled(true);
    rewriteTextView_->setReadOnly(false);
    rewriteTextView_->setTabChangesFocus(true);
    rewriteTextView_->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    rewriteTextView_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    rewriteTextView_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // A slim bar over the text's edge in place of the style's full scroll bar.
    rewriteTextView_->verticalScrollBar()->setStyleSheet(QStringLiteral(
        "QScrollBar:vertical { width: 6px; background: transparent; margin: 0; }"
        "QScrollBar::handle:vertical { background: rgba(128, 128, 128, 0.45); border-radius: 3px; "
        "min-height: 24px; }"
        "QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical { height: 0; }"
        "QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical { background: transparent; }"));
    rewriteTextView_->document()->setDocumentMargin(0);
    rewriteTextView_->setFont(systemFont(scaled(bodySize)));
    QPalette palette = rewriteTextView_->palette();
    palette.setColor(QPalette::Base, Qt::transparent);
    rewriteTextView_->setPalette(palette);
    rewriteTextView_->viewport()->setAutoFillBackground(false);
    setAdaptiveTextColor(rewriteTextView_, textOnLight());
    rewriteTextView_->setAccessibleName(rewriteAccessibleName);
    rewriteTextView_->setPlainText(result_.rewritten);
    rewriteTextView_->viewport()->installEventFilter(this);
    boxLayout->addWidget(rewriteTextView_);
    accent->raise();
    // Only 4 between the box and its hint.
    auto* boxAndHint = new QVBoxLayout;
    boxAndHint->setSpacing(4);
    boxAndHint->addWidget(rewriteBox_);
    hint_ = label(QStringLiteral("Edit anything before you use it."), smallSize, 400, textMuted(), this);
    boxAndHint->addWidget(hint_, 0, Qt::AlignLeft);
    rows->addLayout(boxAndHint);

    explanation_ = new ExplanationLabel(result_.whyThisLens, this);
    explanation_->setAccessibleName(static_cast<ExplanationLabel*>(explanation_)->plainText());
    rows->addWidget(explanation_);

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    accept_ = new BrandButton(QStringLiteral("Use this rewrite"), this);
    stylePrimaryButton(accept_, 32);
    dismiss_ = new BrandButton(QStringLiteral("Dismiss"), this);
    styleGhostButton(dismiss_, textMuted());
    dismiss_->setMinimumHeight(32);
    for (BrandButton* button : {accept_, dismiss_}) {
        // Equal halves, however long either title is.
        button->setMinimumWidth(0);
        button->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
        buttons->addWidget(button, 1);
    }
    connect(accept_, &BrandButton::clicked, this, &MentorRewriteView::acceptTapped);
    connect(dismiss_, &BrandButton::clicked, this, &MentorRewriteView::dismissTapped);
    rows->addLayout(buttons);
    rows->addStretch(1); // a panel taller than its rows keeps them at the top
}

void MentorRewriteView::acceptTapped() {
    const QString text = rewriteTextView_->toPlainText().trimmed();
    if (text.isEmpty())
        return;
    const bool edited = text != result_.rewritten.trimmed();
    if (onAccept_)
        onAccept_(text, edited);
}

void MentorRewriteView::dismissTapped() {
    if (onDismiss_)
        onDismiss_();
}

bool MentorRewriteView::eventFilter(QObject* watched, QEvent* event) {
    // A quick second press arrives as a double click: it takes the keyboard all the same.
    const bool press =
        event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick;
    if (watched == rewriteTextView_->viewport() && press && onTextPressed)
        onTextPressed();
    return QWidget::eventFilter(watched, event);
}
