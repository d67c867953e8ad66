#pragma once

#include <QObject>

#include <memory>

class DesktopIntegration;
class Updater;

// Owner of every long-lived object of the menu-bar application; created once by the entry point.
class AppDelegate : public QObject {
    Q_OBJECT
public:
    explicit AppDelegate(QObject* parent = nullptr);
    ~AppDelegate() override;

    // Runs once the event loop has started.
    void applicationDidFinishLaunching();
    // A quit request (menu, signal, session end).
    void requestQuit();

private:
    Updater* updater_ = nullptr; // made at launch, after the region check
    std::unique_ptr<DesktopIntegration> desktop_; // the bus name, URLs, taps and the menu
};
