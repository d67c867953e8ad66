#include "PromptCallbackCard.h"

#include "Platform/foundation/Localization.h"
#include "ui/design/AppAppearance.h"
#include "ui/design/BrandButton.h"
#include "ui/design/BrandLabel.h"
#include "ui/design/Layer.h"
#include "ui/design/QuorrinBrand.h"

#include <QEvent>
#include <QMenu>

namespace {

constexpr int barInset = 12, barWidth = 3, quoteTop = 14, textGap = 6, bottomInset = 14;
constexpr int menuWidth = 24, menuHeight = 22, menuTrailing = 8, menuTop = 6;
constexpr int quoteLeading = barInset + barWidth + 12;
constexpr int quoteTrailing = PromptCallbackCard::cardWidth - menuTrailing - menuWidth - 8;
constexpr int rationaleTrailing = PromptCallbackCard::cardWidth - 14;

QFont quoteFont() {
    QFont font = QuorrinBrand::systemFont(QuorrinBrand::scaled(13));
    font.setItalic(true);
    return font;
}

} // namespace

PromptCallbackCard::PromptCallbackCard(QWidget* parent) : QWidget(parent) {
    using namespace QuorrinBrand;
    resize(cardWidth, 120);
    setFixedWidth(cardWidth);
    styleCard(this, 8);

    dimensionBar_ = new QWidget(this);
    Layer::ensure(dimensionBar_)->setCornerRadius(1.5);

    quoteLabel_ = new BrandLabel(QString(), quoteFont(), textOnLight(), this);
    quoteLabel_->setWordWrap(true);
    quoteLabel_->setMaximumLines(4);
    rationaleLabel_ = new BrandLabel(QString(), systemFont(scaled(11)), gray500(), this);
    rationaleLabel_->setWordWrap(true);
    rationaleLabel_->setMaximumLines(2);

    menuButton_ = new BrandButton(QString(), this);
    menuButton_->setBrandedTitle(
        BrandButton::Title{QStringLiteral("\u22EF"), systemFont(scaled(13)), gray500(), {}});
    Layer::ensure(menuButton_)->setBackgroundColor(QColor(Qt::transparent));
    menuButton_->setFixedSize(menuWidth, menuHeight);
    menuButton_->setAccessibleName(QStringLiteral("Call-back options"));
    connect(menuButton_, &BrandButton::clicked, this, &PromptCallbackCard::showMenu);
    relayout();
}

QString PromptCallbackCard::forgetTitle() {
    return L10n::text("callback.menu.forget", "Forget this prompt",
                      "Menu item on a prompt callback card that deletes the underlying captured prompt");
}

QString PromptCallbackCard::disableTitle() {
    return L10n::text("callback.menu.disable", "Don't call my prompts back",
                      "Menu item that turns the prompt-callback feature off");
}

void PromptCallbackCard::setQuoteText(const QString& text) {
    quoteLabel_->setText(text, quoteFont(), QuorrinBrand::textOnLight());
    relayout();
}

void PromptCallbackCard::setRationaleText(const QString& text) {
    rationaleLabel_->setText(text, QuorrinBrand::systemFont(QuorrinBrand::scaled(11)),
                             QuorrinBrand::gray500());
    relayout();
}

void PromptCallbackCard::setDimensionColor(const BrandColor& color) {
    setAdaptiveColors(dimensionBar_, color, std::nullopt);
}

void PromptCallbackCard::showMenu() {
    if (menu_)
        menu_->close();
    auto* menu = new QMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    connect(menu->addAction(forgetTitle()), &QAction::triggered, this, &PromptCallbackCard::forgetPrompt);
    connect(menu->addAction(disableTitle()), &QAction::triggered, this,
            &PromptCallbackCard::disableCallbacks);
    menu_ = menu;
    // The card's own top-left corner; the menu opens below it.
    menu->popup(mapToGlobal(QPoint(0, 0)));
}

void PromptCallbackCard::forgetPrompt() {
    if (callback_ && onForgetPrompt)
        onForgetPrompt(callback_->promptId);
}

void PromptCallbackCard::disableCallbacks() {
    if (onDisableCallbacks)
        onDisableCallbacks();
}

bool PromptCallbackCard::event(QEvent* event) {
    // A label whose text the host changed asks for room again.
    if (event->type() == QEvent::LayoutRequest)
        relayout();
    return QWidget::event(event);
}

void PromptCallbackCard::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    relayout();
}

void PromptCallbackCard::relayout() {
    if (laying_)
        return;
    laying_ = true;
    const int quoteWidth = quoteTrailing - quoteLeading;
    const int rationaleWidth = rationaleTrailing - quoteLeading;
    const int quoteHeight = quoteLabel_->heightForWidth(quoteWidth);
    const int rationaleHeight = rationaleLabel_->heightForWidth(rationaleWidth);
    quoteLabel_->setGeometry(quoteLeading, quoteTop, quoteWidth, quoteHeight);
    const int rationaleTop = quoteTop + quoteHeight + textGap;
    rationaleLabel_->setGeometry(quoteLeading, rationaleTop, rationaleWidth, rationaleHeight);
    const int height = rationaleTop + rationaleHeight + bottomInset;
    menuButton_->move(cardWidth - menuTrailing - menuWidth, menuTop);
    dimensionBar_->setGeometry(barInset, barInset, barWidth, height - 2 * barInset);
    if (this->height() != height)
        setFixedHeight(height);
    laying_ = false;
}
