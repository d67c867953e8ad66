#pragma once

#include "AppDelegate.h"
#include "ui/mainwindow/MainWindowController.h"

#include <functional>
#include <memory>

// The delegate's main window over the controller: section names as the delegate sends them, and the
// recap handlers without the day keys the delegate does not take. The controller is made at the
// first showing (or the first registration), so a launch or a sign-out that only hides the window
// builds nothing.
class MainWindowRuntime final : public Runtime::MainWindow {
public:
    using Factory = std::function<std::unique_ptr<MainWindowController>()>;

    explicit MainWindowRuntime(Factory makeController);
    ~MainWindowRuntime() override;

    void show(const QString& section) override;
    void orderOut() override;
    void setRecapHandlers(std::function<void(const std::optional<QRect>& pressedButton)> onShareDaily,
                          std::function<void()> onShareWeekly,
                          std::function<void(const QStringList& weekDates)> onCarryWeekly) override;
    void setAccount(std::function<bool()> signedIn, std::function<std::optional<AuthUser>()> user) override;

    // The controller, made now if it was not yet.
    MainWindowController& controller();
    bool controllerMade() const { return controller_ != nullptr; }

private:
    void wire(MainWindowController& controller);

    Factory makeController_;
    std::unique_ptr<MainWindowController> controller_;
    std::function<void(const std::optional<QRect>&)> onShareDaily_;
    std::function<void()> onShareWeekly_;
    std::function<void(const QStringList&)> onCarryWeekly_;
    std::function<bool()> signedIn_;
    std::function<std::optional<AuthUser>()> user_;
};
