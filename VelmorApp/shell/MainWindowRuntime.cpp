#include "MainWindowRuntime.h"

#include "core/Logger.h"

MainWindowRuntime::MainWindowRuntime(Factory makeController) : makeController_(std::move(makeController)) {}

MainWindowRuntime::~MainWindowRuntime() = default;

MainWindowController& MainWindowRuntime::controller() {
    if (!controller_) {
        controller_ = makeController_();
        wire(*controller_);
    }
    return *controller_;
}

void MainWindowRuntime::wire(MainWindowController& controller) {
    controller.setAccount(signedIn_, user_);
    std::function<void(const std::optional<QRect>&)> daily = onShareDaily_;
    std::function<void()> weekly = onShareWeekly_;
    std::function<void(const QStringList&)> carry = onCarryWeekly_;
    // The share fires from the Today page shown now: its button is the one that was pressed.
    MainWindowController* window = &controller;
    controller.onShareDaily =
        daily ? std::function<void(const QString&)>([daily, window](const QString&) {
            MainWindowPage* today = window->page(MainWindowSection::dailyRecap);
            daily(today ? today->shareAnchor() : std::nullopt);
        })
              : std::function<void(const QString&)>();
    controller.onShareWeekly =
        weekly ? std::function<void(const QString&)>([weekly](const QString&) { weekly(); })
               : std::function<void(const QString&)>();
    controller.onCarryWeekly = carry;
}

void MainWindowRuntime::show(const QString& section) {
    const std::optional<MainWindowSection> known = MainWindowSections::fromName(section);
    if (!known) {
        Logger::log(QStringLiteral("main window: unknown section ") + section);
        return;
    }
    controller().show(*known);
}

void MainWindowRuntime::orderOut() {
    if (controller_)
        controller_->orderOut();
}

void MainWindowRuntime::setRecapHandlers(std::function<void(const std::optional<QRect>&)> onShareDaily,
                                         std::function<void()> onShareWeekly,
                                         std::function<void(const QStringList& weekDates)> onCarryWeekly) {
    onShareDaily_ = std::move(onShareDaily);
    onShareWeekly_ = std::move(onShareWeekly);
    onCarryWeekly_ = std::move(onCarryWeekly);
    if (controller_)
        wire(*controller_);
}

void MainWindowRuntime::setAccount(std::function<bool()> signedIn,
                                   std::function<std::optional<AuthUser>()> user) {
    signedIn_ = std::move(signedIn);
    user_ = std::move(user);
    if (controller_)
        wire(*controller_);
}
