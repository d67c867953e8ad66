#include "ui/panels/LegalAcceptanceWindowController.h"

#include "core/Legal.h"
#include "core/Logger.h"
#include "ui/design/BrandButton.h"
#include "ui/design/BrandControls.h"
#include "ui/design/BrandLabel.h"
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
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QuorrinBrand::surface().light);
    setPalette(pal);

    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(36, 28, 36, 22);
    root->setSpacing(0);
    root->addWidget(wrappingLabel(QStringLiteral("Before you get started"), scaledFont(22, 600),
                                  QuorrinBrand::textOnLight(), 528));
    root->addSpacing(8);
    root->addWidget(wrappingLabel(
        QStringLiteral("Please review and accept our Terms of Service and Privacy Policy below."),
        scaledFont(13), QuorrinBrand::textMuted(), 520));
    root->addSpacing(18);

    text_ = new QTextEdit;
    text_->setReadOnly(true);
    text_->setAcceptRichText(false);
    text_->setPlainText(documentText(bundle));
    text_->setFont(scaledFont(13));
    text_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    text_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    text_->setFixedHeight(372);
    text_->document()->setDocumentMargin(14);
    text_->setStyleSheet(
        QStringLiteral("QTextEdit { border: 1px solid %1; border-radius: 8px; color: %2; }")
            .arg(QuorrinBrand::gray200().light.name(), QuorrinBrand::textOnLight().light.name()));
    root->addWidget(text_);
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
    agree_ = new BrandSwitch;
    agree_->setAccessibleName(
        QStringLiteral("I have read and agree to the Terms of Service and Privacy Policy."));
    connect(agree_, &BrandSwitch::activated, this, [this] { checkboxChanged(); });
    agreeLabel_ =
        wrappingLabel(QStringLiteral("I have read and agree to the Terms of Service and Privacy Policy."),
                      scaledFont(13), QuorrinBrand::textOnLight(), 486);
    agreeLabel_->installEventFilter(this);
    agreeRow->addWidget(agree_, 0, Qt::AlignTop);
    agreeRow->addWidget(agreeLabel_, 1);
    root->addLayout(agreeRow);
    root->addStretch(1);

    auto* buttons = new QHBoxLayout;
    buttons->setContentsMargins(-12, 0, -12, 0);
    decline_ = new BrandButton(QStringLiteral("Decline and Quit"));
    QuorrinBrand::styleGhostButton(decline_, QuorrinBrand::textMuted());
    connect(decline_, &QAbstractButton::clicked, this, [this] { declineTapped(); });
    accept_ = new BrandButton(QStringLiteral("Accept and Continue"));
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
