#include "AcknowledgementsWindowController.h"

#include "ui/design/AppAppearance.h"
#include "ui/design/BrandButton.h"
#include "ui/design/BrandLabel.h"
#include "ui/design/Layer.h"
#include "ui/design/QuorrinBrand.h"

#include "Platform/foundation/Localization.h"
#include "core/Legal.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QScreen>
#include <QVBoxLayout>

namespace {

bool isCloseKey(const QKeyEvent* event) {
    return event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
}

} // namespace

AcknowledgementsWindowController::AcknowledgementsWindowController(QWidget* parent)
    : CloseOnCommandWWindow(parent, Qt::Window) {
    setWindowTitle(L10n::text("ack.title", "Acknowledgements", "Title of the Acknowledgements window"));
    resize(defaultWidth, defaultHeight);
    setMinimumSize(minimumWidth, minimumHeight);
    setAdaptiveColors(this, QuorrinBrand::surface(), std::nullopt);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 24, 24, 18);
    layout->setSpacing(0);

    intro_ = new BrandLabel(this);
    intro_->setText(
        L10n::text("ack.intro",
                   "Pondrel is built with the help of the following open-source software. We thank "
                   "the authors and maintainers.",
                   "Intro paragraph on the Acknowledgements window"),
        QuorrinBrand::systemFont(QuorrinBrand::scaled(13)), QuorrinBrand::textMuted());
    intro_->setWordWrap(true);
    layout->addWidget(intro_);
    layout->addSpacing(14);

    frame_ = new QWidget(this);
    Layer* frameLayer = Layer::ensure(frame_);
    frameLayer->setBorderWidth(1);
    frameLayer->setCornerRadius(10);
    frameLayer->setMasksToBounds(true);
    setAdaptiveColors(frame_, QuorrinBrand::surface(), QuorrinBrand::gray200());
    auto* frameLayout = new QVBoxLayout(frame_);
    frameLayout->setContentsMargins(1, 1, 1, 1);
    textView_ = new QPlainTextEdit(frame_);
    textView_->setReadOnly(true);
    textView_->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    textView_->setFrameShape(QFrame::NoFrame);
    textView_->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    textView_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    textView_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // The document's own size: it is code-like text, not the interface's.
    textView_->setFont(QuorrinBrand::monospacedFont(11.5));
    // No background of its own: the frame's shows through.
    QPalette palette = textView_->palette();
    palette.setColor(QPalette::Base, Qt::transparent);
    textView_->setPalette(palette);
    // The text stands 14 px in from the frame's sides and 12 px from its top and bottom.
    textView_->document()->setDocumentMargin(12);
    textView_->setContentsMargins(2, 0, 2, 0);
    setAdaptiveTextColor(textView_, QuorrinBrand::textOnLight());
    textView_->setPlainText(LegalDocs::loadMarkdown(QStringLiteral("Acknowledgements")));
    frameLayout->addWidget(textView_);
    layout->addWidget(frame_, 1);
    layout->addSpacing(14);

    auto* buttons = new QHBoxLayout;
    buttons->setContentsMargins(0, 0, 0, 0);
    buttons->addStretch(1);
    close_ = new BrandButton(L10n::text("ack.close", "Close", "Close button on the Acknowledgements window"),
                             this);
    QuorrinBrand::stylePrimaryButton(close_, 32);
    connect(close_, &QAbstractButton::clicked, this, &AcknowledgementsWindowController::closeTapped);
    buttons->addWidget(close_);
    layout->addLayout(buttons);

    // Return is the Close button's key, wherever the focus is in this window (the text view too).
    if (QCoreApplication* app = QCoreApplication::instance())
        app->installEventFilter(this);

    if (const QScreen* screen = this->screen()) {
        QRect frame(QPoint(), size());
        frame.moveCenter(screen->availableGeometry().center());
        move(frame.topLeft());
    }
}

AcknowledgementsWindowController::~AcknowledgementsWindowController() {
    if (QCoreApplication* app = QCoreApplication::instance())
        app->removeEventFilter(this);
}

void AcknowledgementsWindowController::closeTapped() {
    close();
}

bool AcknowledgementsWindowController::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if ((type != QEvent::KeyPress && type != QEvent::ShortcutOverride) || !watched->isWidgetType())
        return false;
    auto* widget = static_cast<QWidget*>(watched);
    if (widget->window() != this || !isCloseKey(static_cast<QKeyEvent*>(event)))
        return false;
    event->accept();
    if (type == QEvent::KeyPress)
        closeTapped();
    return true;
}
