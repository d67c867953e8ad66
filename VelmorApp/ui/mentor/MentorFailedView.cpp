#include "MentorFailedView.h"

#include "ui/design/QuorrinBrand.h"
#include "ui/mentor/MentorViewStyle.h"

#include <QLabel>
#include <QMouseEvent>
#include <QVBoxLayout>

MentorFailedView::MentorFailedView(const QString& reason, std::function<void()> onDismiss, QWidget* parent)
    : QWidget(parent), onDismiss_(std::move(onDismiss)) {
    using namespace MentorViewStyle;
    QVBoxLayout* rows = stack(this, 8);
    kicker_ = MentorViewStyle::kicker(QuorrinBrand::danger(), this);
    addLeading(rows, kicker_);
    message_ = wrappingLabel(reason, bodySize, 400, QuorrinBrand::textOnLight(), this);
    rows->addWidget(message_);
    rows->addStretch(1); // a panel taller than its rows keeps them at the top
}

void MentorFailedView::mousePressEvent(QMouseEvent* event) {
    event->accept();
    if (onDismiss_)
        onDismiss_();
}
