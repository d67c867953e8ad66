#include "QtTrayIcon.h"

#include <QMenu>

QtTrayIcon::QtTrayIcon() : icon_(std::make_unique<QSystemTrayIcon>()) {
    icon_->setToolTip(QStringLiteral("Pondrel"));
    connect(icon_.get(), &QSystemTrayIcon::activated, this, &TrayIcon::activated);
}

QtTrayIcon::~QtTrayIcon() {
    // The menu belongs to the application menu and outlives the item.
    icon_->setContextMenu(nullptr);
}

void QtTrayIcon::setIcon(const QIcon& icon) {
    icon_->setIcon(icon);
}

void QtTrayIcon::setContextMenu(QMenu* menu) {
    icon_->setContextMenu(menu);
}

void QtTrayIcon::show() {
    icon_->show();
}

QRect QtTrayIcon::geometry() const {
    return icon_->geometry();
}
