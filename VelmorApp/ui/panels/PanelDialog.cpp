#include "PanelDialog.h"

#include "ui/design/AppAppearance.h"
#include "ui/design/BrandButton.h"
#include "ui/design/BrandLabel.h"
#include "ui/design/QuorrinBrand.h"
#include "ui/panels/SettingsText.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QStyle>
#include <QVBoxLayout>

PanelDialog::PanelDialog(const QString& title, const QString& informativeText, QWidget* accessory,
                         const QString& confirmTitle, const QString& cancelTitle, Style style,
                         QWidget* parent)
    : QDialog(parent), accessory_(accessory) {
    setWindowTitle(title);
    setModal(true);
    setObjectName(QStringLiteral("panelDialog"));
    setAdaptiveColors(this, QuorrinBrand::surface(), std::nullopt);

    auto* outer = new QHBoxLayout(this);
    outer->setContentsMargins(20, 20, 20, 16);
    outer->setSpacing(16);
    if (style == Style::critical) {
        auto* symbol = new QLabel(this);
        symbol->setObjectName(QStringLiteral("criticalSymbol"));
        const QIcon icon = QApplication::style()->standardIcon(QStyle::SP_MessageBoxCritical);
        symbol->setPixmap(icon.pixmap(40, 40));
        symbol->setFixedSize(40, 40);
        outer->addWidget(symbol, 0, Qt::AlignTop);
    }

    auto* column = new QVBoxLayout;
    column->setSpacing(8);
    title_ = SettingsText::label(title, SettingsText::textFont(13, 700), QuorrinBrand::textOnLight(), this);
    title_->setObjectName(QStringLiteral("dialogTitle"));
    column->addWidget(title_);
    informative_ = SettingsText::wrapping(informativeText, SettingsText::textFont(11),
                                          QuorrinBrand::textOnLight(), 0, 320, this);
    informative_->setObjectName(QStringLiteral("dialogText"));
    column->addWidget(informative_);
    if (accessory_) {
        accessory_->setParent(this);
        column->addSpacing(4);
        column->addWidget(accessory_, 0, Qt::AlignLeft);
    }
    column->addSpacing(8);

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    buttons->addStretch(1);
    cancel_ = new BrandButton(cancelTitle, this);
    cancel_->setObjectName(QStringLiteral("cancelButton"));
    QuorrinBrand::styleSecondaryButton(cancel_, 28);
    confirm_ = new BrandButton(confirmTitle, this);
    confirm_->setObjectName(QStringLiteral("confirmButton"));
    if (style == Style::critical)
        QuorrinBrand::styleDangerButton(confirm_, 28);
    else
        QuorrinBrand::stylePrimaryButton(confirm_, 28);
    for (BrandButton* b : {cancel_, confirm_})
        b->setMinimumWidth(std::max(b->sizeHint().width() + 16, 84));
    buttons->addWidget(cancel_);
    buttons->addWidget(confirm_);
    column->addLayout(buttons);
    outer->addLayout(column, 1);

    connect(confirm_, &QAbstractButton::clicked, this, &QDialog::accept);
    connect(cancel_, &QAbstractButton::clicked, this, &QDialog::reject);
    layout()->setSizeConstraint(QLayout::SetFixedSize);
}

QString PanelDialog::titleText() const {
    return title_->text();
}

QString PanelDialog::informativeText() const {
    return informative_->text();
}

void PanelDialog::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        if (confirm_->isEnabled())
            accept();
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}
