#include "MentorLoadingView.h"

#include "ui/design/AppAppearance.h"
#include "ui/design/Layer.h"
#include "ui/design/QuorrinBrand.h"
#include "ui/mentor/FadingLabel.h"
#include "ui/mentor/LoadingShimmerBar.h"
#include "ui/mentor/MentorRewriteView.h"
#include "ui/mentor/MentorViewStyle.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

MentorLoadingView::MentorLoadingView(const std::optional<QString>& measure, std::shared_ptr<Clock> clock,
                                     QWidget* parent)
    : QWidget(parent), clock_(clock ? std::move(clock) : Clock::system()), steps_(steps(measure)) {
    using namespace MentorViewStyle;
    QVBoxLayout* rows = stack(this, 10, QMargins(14, 14, 14, 18));
    kicker_ = MentorViewStyle::kicker(QuorrinBrand::gray500(), this);
    addLeading(rows, kicker_);

    // The pill, and the 4 points that make 14 after it; hidden together.
    pillSlot_ = new QWidget(this);
    auto* slot = new QVBoxLayout(pillSlot_);
    slot->setContentsMargins(0, 0, 0, 4);
    pillRow_ = new QWidget(pillSlot_);
    Layer::ensure(pillRow_)->setCornerRadius(6);
    setAdaptiveColors(pillRow_, QuorrinBrand::primarySoft(), std::nullopt);
    auto* pill = new QHBoxLayout(pillRow_);
    pill->setContentsMargins(8, 3, 8, 3);
    pill->setSpacing(6);
    dot_ = new QWidget(pillRow_);
    dot_->setFixedSize(7, 7);
    Layer::ensure(dot_)->setCornerRadius(3.5);
    lensLabel_ = label(QString(), smallSize, 500, QuorrinBrand::dark(), pillRow_);
    pill->addWidget(dot_, 0, Qt::AlignVCenter);
    pill->addWidget(lensLabel_, 0, Qt::AlignVCenter);
    slot->addWidget(pillRow_, 0, Qt::AlignLeft);
    rows->addWidget(pillSlot_);

    stepLabel_ = new FadingLabel(this);
    stepLabel_->setWordWrap(true);
    stepLabel_->setFont(QuorrinBrand::systemFont(QuorrinBrand::scaled(bodySize), 600));
    setAdaptiveTextColor(stepLabel_, QuorrinBrand::textOnLight());
    stepLabel_->setText(steps_.value(0));
    stepLabel_->setOpacity(0);
    rows->addWidget(stepLabel_);

    shimmerBar_ = new LoadingShimmerBar(this);
    rows->addWidget(shimmerBar_);
    rows->addStretch(1); // a panel taller than its rows keeps them at the top
    applyMeasure(measure);

    stepLabel_->fadeTo(1, fadeInSeconds);
    QPointer<MentorLoadingView> self(this);
    stepTimer_ = clock_->scheduleRepeating(stepSeconds, stepSeconds, [self] {
        if (self)
            self->advanceStep();
    });
}

MentorLoadingView::~MentorLoadingView() {
    stopTimer();
}

QStringList MentorLoadingView::steps(const std::optional<QString>& measure) {
    const QString lens = measure ? QStringLiteral("Considering the ") +
                                       MentorRewriteView::prettyName(*measure).toLower() +
                                       QStringLiteral(" lens\u2026")
                                 : QStringLiteral("Finding the lens that would strengthen it most\u2026");
    return {QStringLiteral("Reading your prompt\u2026"), lens, QStringLiteral("Drafting your rewrite\u2026")};
}

void MentorLoadingView::setMeasure(const QString& measure) {
    steps_ = steps(measure);
    applyMeasure(measure);
    if (stepIndex_ == 1)
        stepLabel_->setText(steps_.at(1));
}

bool MentorLoadingView::pillShown() const {
    return !pillSlot_->isHidden();
}

void MentorLoadingView::applyMeasure(const std::optional<QString>& measure) {
    if (!measure) {
        shimmerBar_->setTintColor(QuorrinBrand::primary());
        pillSlot_->hide();
        return;
    }
    const BrandColor& color = QuorrinBrand::measureColor(*measure);
    setAdaptiveColors(dot_, color, std::nullopt);
    lensLabel_->setText(MentorRewriteView::prettyName(*measure));
    shimmerBar_->setTintColor(color);
    pillSlot_->show();
}

void MentorLoadingView::advanceStep() {
    if (stepIndex_ >= steps_.size() - 1) {
        stopTimer(); // the rotation rests on the last step
        return;
    }
    ++stepIndex_;
    QPointer<MentorLoadingView> self(this);
    stepLabel_->fadeTo(0, fadeOutSeconds, [self] {
        if (!self)
            return;
        // The step now due: a lens named during the fade-out is not lost.
        self->stepLabel_->setText(self->steps_.value(self->stepIndex_));
        self->stepLabel_->fadeTo(1, fadeInSeconds);
    });
}

void MentorLoadingView::stopTimer() {
    if (stepTimer_)
        clock_->cancel(*stepTimer_);
    stepTimer_.reset();
}
