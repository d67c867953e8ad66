#pragma once

#include <QObject>
#include <QString>

#include <memory>

// The desktop's appearance and display options as the interface follows them: dark or light,
// increased contrast, reduced motion. Values are cached by the back end, so a read never waits on
// anything; the two notices arrive on the main thread, only when a value really changed.
class Appearance : public QObject {
    Q_OBJECT
public:
    ~Appearance() override = default;

    virtual bool isDark() const = 0;
    virtual bool increaseContrast() const = 0;
    virtual bool reduceMotion() const = 0;
    // Linux desktops have no such option.
    virtual bool reduceTransparency() const { return false; }

    // The process-wide instance: the portal back end on the session bus unless a test installed
    // another. Main thread only.
    static std::shared_ptr<Appearance> shared();
    static void setShared(std::shared_ptr<Appearance> appearance); // null brings the back end back

signals:
    // Dark or light changed.
    void appearanceChanged();
    // Increase contrast or reduce motion changed.
    void displayOptionsChanged();

protected:
    Appearance() = default;
};

// The Linux back end: xdg-desktop-portal's Settings interface ("org.freedesktop.appearance"
// colour scheme and contrast, GNOME's high-contrast and animation switches), read asynchronously
// once and then followed through its SettingChanged signal. Without a portal the platform theme's
// palette decides dark or light (never the application palette, which the interface sets itself).
// A test may name another bus by its address.
std::shared_ptr<Appearance> makePortalAppearance(const QString& busAddress = {});
