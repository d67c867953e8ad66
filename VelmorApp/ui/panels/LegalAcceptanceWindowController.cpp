#include "ui/panels/LegalAcceptanceWindowController.h"

#include "Platform/foundation/Localization.h"
#include "core/Legal.h"
#include "core/Logger.h"
#include "ui/design/AppAppearance.h"
#include "ui/design/BrandButton.h"
#include "ui/design/BrandControls.h"
#include "ui/design/BrandLabel.h"
#include "ui/design/Layer.h"
#include "ui/design/QuorrinBrand.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPointer>
#include <QScrollBar>
#include <QTextEdit>
#include <QTimer>
#include <QVBoxLayout>

namespace {

QFont scaledFont(double base, int weight = 400) {
    return QuorrinBrand::systemFont(QuorrinBrand::scaled(base), weight);
}

BrandLabel* wrappingLabel(const QString& text, const QFont& font, const BrandColor& color, int width) {
    auto* label = new BrandLabel;
    label->setText(text, font, color);
    label->setWordWrap(true);
    label->setPreferredMaxLayoutWidth(width);
    return label;
}

} // namespace

LegalAcceptanceWindowController::LegalAcceptanceWindowController(const Bundle& bundle, QWidget* parent)
    : CloseOnCommandWWindow(parent, Qt::Window | Qt::WindowTitleHint | Qt::WindowCloseButtonHint) {
    setWindowTitle(QStringLiteral("Before you get started"));
    setFixedSize(600, 660);
    setAdaptiveColors(this, QuorrinBrand::surface(), std::nullopt);

    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(36, 28, 36, 22);
    root->setSpacing(0);
    root->addWidget(wrappingLabel(
        L10n::text("legal.accept.title", "Before you get started", "Legal acceptance window — title"),
        scaledFont(22, 600), QuorrinBrand::textOnLight(), 528));
    root->addSpacing(8);
    root->addWidget(
        wrappingLabel(L10n::text("legal.accept.subtitle",
                                 "Please review and accept our Terms of Service and Privacy Policy below.",
                                 "Legal acceptance window — subtitle"),
                      scaledFont(13), QuorrinBrand::textMuted(), 520));
    root->addSpacing(18);

    auto* frame = new QWidget;
    Layer* frameLayer = Layer::ensure(frame);
    frameLayer->setBorderWidth(1);
    frameLayer->setCornerRadius(8);
    frameLayer->setMasksToBounds(true);
    setAdaptiveColors(frame, QuorrinBrand::surface(), QuorrinBrand::gray200());
    frame->setFixedHeight(372);
    auto* frameLayout = new QVBoxLayout(frame);
    frameLayout->setContentsMargins(1, 1, 1, 1);
    text_ = new QTextEdit(frame);
    text_->setReadOnly(true);
    text_->setAcceptRichText(false);
    text_->setFrameShape(QFrame::NoFrame);
    text_->setFont(scaledFont(13));
    text_->setPlainText(documentText(bundle));
    text_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    text_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // No background of its own: the frame's shows through.
    QPalette palette = text_->palette();
    palette.setColor(QPalette::Base, Qt::transparent);
    text_->setPalette(palette);
    text_->document()->setDocumentMargin(14);
    text_->setContentsMargins(2, 0, 2, 0);
    setAdaptiveTextColor(text_, QuorrinBrand::textOnLight());
    frameLayout->addWidget(text_);
    root->addWidget(frame);
    QScrollBar* bar = text_->verticalScrollBar();
    connect(bar, &QScrollBar::valueChanged, this, [this] { checkScrolledToBottom(); });
    connect(bar, &QScrollBar::rangeChanged, this, [this] { checkScrolledToBottom(); });

    root->addSpacing(8);
    QFont italic = scaledFont(13);
    italic.setItalic(true);
    progress_ = new BrandLabel;
    progress_->setFont(italic);
    progress_->setText(QString(), italic, QuorrinBrand::gray500());
    root->addWidget(progress_);
    root->addSpacing(14);

    auto* agreeRow = new QHBoxLayout;
    agreeRow->setSpacing(10);
    const QString agreement = L10n::text("legal.accept.checkbox",
                                         "I have read and agree to the Terms of Service and Privacy Policy.",
                                         "Legal acceptance window — primary checkbox");
    agree_ = new BrandSwitch;
    agree_->setAccessibleName(agreement);
    connect(agree_, &BrandSwitch::activated, this, [this] { checkboxChanged(); });
    agreeLabel_ = wrappingLabel(agreement, scaledFont(13), QuorrinBrand::textOnLight(), 486);
    agreeLabel_->installEventFilter(this);
    agreeRow->addWidget(agree_, 0, Qt::AlignTop);
    agreeRow->addWidget(agreeLabel_, 1);
    root->addLayout(agreeRow);
    root->addStretch(1);

    auto* buttons = new QHBoxLayout;
    buttons->setContentsMargins(-12, 0, -12, 0);
    decline_ = new BrandButton(L10n::text("legal.accept.decline", "Decline and Quit",
                                          "Legal acceptance window — decline button (quits the app)"));
    QuorrinBrand::styleGhostButton(decline_, QuorrinBrand::textMuted());
    connect(decline_, &QAbstractButton::clicked, this, [this] { declineTapped(); });
    accept_ = new BrandButton(L10n::text("legal.accept.primary", "Accept and Continue",
                                         "Legal acceptance window — primary button"));
    QuorrinBrand::stylePrimaryButton(accept_, 32);
    accept_->setMinimumWidth(180);
    connect(accept_, &QAbstractButton::clicked, this, [this] { acceptTapped(); });
    buttons->addWidget(decline_);
    buttons->addStretch(1);
    buttons->addWidget(accept_);
    root->addLayout(buttons);

    refreshState();
}

QString LegalAcceptanceWindowController::documentText(const Bundle& bundle) {
    return LegalDocs::loadMarkdown(QStringLiteral("Terms_v") + LegalVersions::terms, bundle) +
           QStringLiteral("\n\n— — —\n\n") +
           LegalDocs::loadMarkdown(QStringLiteral("Privacy_v") + LegalVersions::privacy, bundle) +
           QStringLiteral("\n\nTerms v%1 · Privacy v%2\n").arg(LegalVersions::terms, LegalVersions::privacy);
}

void LegalAcceptanceWindowController::showEvent(QShowEvent* event) {
    CloseOnCommandWWindow::showEvent(event);
    if (shownOnce_)
        return;
    shownOnce_ = true;
    // Once Qt has laid the text out: a text that fits counts as read.
    QPointer<LegalAcceptanceWindowController> self(this);
    QTimer::singleShot(0, this, [self] {
        if (self)
            self->checkScrolledToBottom();
    });
}

void LegalAcceptanceWindowController::checkScrolledToBottom() {
    if (scrolledToBottom_ || !shownOnce_)
        return;
    const QScrollBar* bar = text_->verticalScrollBar();
    if (bar->maximum() - bar->value() > endTolerance)
        return;
    scrolledToBottom_ = true;
    Logger::log(QStringLiteral("legal-accept: read-to-end"));
    refreshState();
}

void LegalAcceptanceWindowController::refreshState() {
    accept_->setEnabled(scrolledToBottom_ && hasAgreed_);
    QFont italic = scaledFont(13);
    italic.setItalic(true);
    const QString text = !scrolledToBottom_ ? QStringLiteral("Scroll to the bottom to continue.")
                         : !hasAgreed_ ? QStringLiteral("Tick the box below to confirm you've read both.")
                                       : QStringLiteral("Thanks — you're all set.");
    progress_->setText(text, italic, QuorrinBrand::gray500());
}

void LegalAcceptanceWindowController::checkboxChanged() {
    hasAgreed_ = agree_->isOn();
    refreshState();
}

void LegalAcceptanceWindowController::agreeLabelClicked() {
    agree_->setOn(!agree_->isOn());
    checkboxChanged();
}

bool LegalAcceptanceWindowController::eventFilter(QObject* watched, QEvent* event) {
    if (watched == agreeLabel_ && event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        agreeLabelClicked();
        return true;
    }
    return CloseOnCommandWWindow::eventFilter(watched, event);
}

void LegalAcceptanceWindowController::acceptTapped() {
    if (!accept_->isEnabled())
        return;
    Logger::log(QStringLiteral("legal-accept: accepted terms=%1 privacy=%2")
                    .arg(LegalVersions::terms, LegalVersions::privacy));
    LegalAcceptance::record();
    hide();
    if (onAccept)
        onAccept();
}

void LegalAcceptanceWindowController::declineTapped() {
    Logger::log(QStringLiteral("legal-accept: declined — terminating"));
    if (onDecline)
        onDecline();
    if (requestQuit)
        requestQuit();
}

void LegalAcceptanceWindowController::closeEvent(QCloseEvent* event) {
    // The window stays until the application has quit.
    event->ignore();
    Logger::log(QStringLiteral("legal-accept: window closed without accept — terminating"));
    if (requestQuit)
        requestQuit();
}
