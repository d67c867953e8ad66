#pragma once

#include "ui/menubar/TrayIcon.h"

#include <memory>

// The tray button over QSystemTrayIcon: Qt picks XEmbed or StatusNotifierItem at its first use.
class QtTrayIcon final : public TrayIcon {
public:
    QtTrayIcon();
    ~QtTrayIcon() override;

    void setIcon(const QIcon& icon) override;
    void setContextMenu(QMenu* menu) override;
    void show() override;
    QRect geometry() const override;

private:
    std::unique_ptr<QSystemTrayIcon> icon_;
};
