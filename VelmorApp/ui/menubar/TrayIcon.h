#pragma once

#include <QIcon>
#include <QObject>
#include <QRect>
#include <QSystemTrayIcon>

class QMenu;

// The status item's button in the desktop's tray, as the popover controller uses it; made only once
// the desktop has a tray host. Main thread.
class TrayIcon : public QObject {
    Q_OBJECT
public:
    ~TrayIcon() override = default;

    virtual void setIcon(const QIcon& icon) = 0;
    // The menu the tray (XEmbed) or the host (StatusNotifierItem) opens on a right click; not owned.
    virtual void setContextMenu(QMenu* menu) = 0;
    virtual void show() = 0;
    // Where the item stands on the screen (global, logical pixels); empty when the host does not say
    // (StatusNotifierItem hosts) or the item is not docked.
    virtual QRect geometry() const = 0;

signals:
    void activated(QSystemTrayIcon::ActivationReason reason);

protected:
    TrayIcon() = default;
};
