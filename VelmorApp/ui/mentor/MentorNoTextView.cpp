#include "MentorNoTextView.h"

#include "ui/design/QuorrinBrand.h"
#include "ui/mentor/MentorViewStyle.h"

#include <QLabel>
#include <QMouseEvent>
#include <QVBoxLayout>

MentorNoTextView::MentorNoTextView(const QString& chord, std::function<void()> onDismiss, QWidget* parent)
    : QWidget(parent), onDismiss_(std::move(onDismiss)) {
    using namespace MentorViewStyle;
    QVBoxLayout* rows = stack(this, 8);
    kicker_ = MentorViewStyle::kicker(QuorrinBrand::gray500(), this);
    addLeading(rows, kicker_);
    message_ = wrappingLabel(message(chord), bodySize, 400, QuorrinBrand::textOnLight(), this);
    rows->addWidget(message_);
    rows->addStretch(1); // a panel taller than its rows keeps them at the top
}

QString MentorNoTextView::message(const QString& chord) {
    return QStringLiteral("Couldn't read the focused field. Click into a text input first, then press ") +
           chord + QLatin1Char('.');
}

void MentorNoTextView::mousePressEvent(QMouseEvent* event) {
    event->accept();
    if (onDismiss_)
        onDismiss_();
}
