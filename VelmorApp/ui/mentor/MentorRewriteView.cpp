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

// The lens chips side by side, each as wide as its own width in proportion to the row's. Where
// the names do not all fit at their own widths (the larger text sizes), the chips go onto as few
// rows as keep every name whole, split evenly in rubric order, each row filled the same way.
class ChipRow final : public QWidget {
public:
    static constexpr int spacing = 6;
    using QWidget::QWidget;

    void add(MentorLensChip* chip) {
        chip->setParent(this);
        chips_.push_back(chip);
        updateGeometry();
    }
    QSize sizeHint() const override { return {naturalWidth(0, chips_.size()), chipHeight()}; }
    QSize minimumSizeHint() const override { return {0, chipHeight()}; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override {
        const int rows = int(rowsFor(width).size());
        return rows * chipHeight() + spacing * std::max(0, rows - 1);
    }

protected:
    void resizeEvent(QResizeEvent*) override {
        int top = 0;
        for (const auto& [first, last] : rowsFor(width())) {
            const std::size_t count = last - first;
            const int natural = naturalWidth(first, last) - spacing * std::max(0, int(count) - 1);
            const int room = width() - spacing * std::max(0, int(count) - 1);
            double x = 0;
            for (std::size_t i = first; i < last; ++i) {
                MentorLensChip* chip = chips_[i];
                const double share = natural > 0 ? double(chip->sizeHint().width()) * room / natural : 0;
                const int left = int(std::lround(x));
                const int right = int(std::lround(x + share));
                chip->setGeometry(left, top + (chipHeight() - chip->sizeHint().height()) / 2,
                                  std::max(0, right - left), chip->sizeHint().height());
                x += share + spacing;
            }
            top += chipHeight() + spacing;
        }
    }

private:
    using Rows = std::vector<std::pair<std::size_t, std::size_t>>;

    int chipHeight() const {
        int height = 0;
        for (const MentorLensChip* chip : chips_)
            height = std::max(height, chip->sizeHint().height());
        return height;
    }
    int naturalWidth(std::size_t first, std::size_t last) const {
        int width = 0;
        for (std::size_t i = first; i < last; ++i)
            width += chips_[i]->sizeHint().width();
        return width + spacing * std::max(0, int(last - first) - 1);
    }
    // [first, last) of each row: the fewest rows, chips shared out evenly, that fit `width`; one
    // chip a row when nothing fits (a name too long even alone then ends in "…").
    Rows rowsFor(int width) const {
        const std::size_t count = chips_.size();
        for (std::size_t rowCount = 1; rowCount <= count; ++rowCount) {
            Rows rows;
            bool fits = true;
            std::size_t first = 0;
            for (std::size_t row = 0; row < rowCount; ++row) {
                const std::size_t size = count / rowCount + (row < count % rowCount ? 1 : 0);
                rows.emplace_back(first, first + size);
                fits = fits && naturalWidth(first, first + size) <= width;
                first += size;
            }
            if (fits || rowCount == count)
                return rows;
        }
        return {};
    }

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
