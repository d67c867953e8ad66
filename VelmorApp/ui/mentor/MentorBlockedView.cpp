#include "MentorBlockedView.h"

#include "ui/design/BrandButton.h"
#include "ui/design/QuorrinBrand.h"
#include "ui/mentor/MentorViewStyle.h"

#include <QLabel>
#include <QVBoxLayout>

MentorBlockedView::MentorBlockedView(std::function<void()> onDismiss, QWidget* parent)
    : QWidget(parent), onDismiss_(std::move(onDismiss)) {
    using namespace MentorViewStyle;
    QVBoxLayout* rows = stack(this, 12);
    kicker_ = MentorViewStyle::kicker(QuorrinBrand::gray500(), this);
    addLeading(rows, kicker_);
    message_ = wrappingLabel(message(), bodySize, 400, QuorrinBrand::textOnLight(), this);
    rows->addWidget(message_);
    gotIt_ = new BrandButton(QStringLiteral("Got it"), this);
    QuorrinBrand::stylePrimaryButton(gotIt_, 32);
    rows->addWidget(gotIt_);
    rows->addStretch(1); // a panel taller than its rows keeps them at the top
    connect(gotIt_, &BrandButton::clicked, this, &MentorBlockedView::closeTapped);
}

const QString& MentorBlockedView::message() {
    static const QString text =
        QStringLiteral("You've already worked this one with the mentor. Send it as is, clear the field, or "
                       "change the text to start fresh.");
    return text;
}

void MentorBlockedView::closeTapped() {
    if (onDismiss_)
        onDismiss_();
}
