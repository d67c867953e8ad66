#include "SettingsPage.h"

SettingsPage::SettingsPage(SettingsPanelView::Services services) : services_(std::move(services)) {}

SettingsPage::~SettingsPage() {
    *self_ = nullptr;
    if (view_ && !view_->parent())
        delete view_.data();
}

QWidget* SettingsPage::view() {
    if (!view_) {
        view_ = new SettingsPanelView(services_);
        // The window's link as it is when the row is pressed.
        view_->onAccessibilityTapped = [page = std::weak_ptr(self_)] {
            if (const auto held = page.lock(); held && *held && (*held)->onAccessibilityTapped)
                (*held)->onAccessibilityTapped();
        };
    }
    return view_;
}

void SettingsPage::visit(const QString&, const QString&) {
    view();
    view_->refresh();
}

std::unique_ptr<MainWindowPage> makeSettingsPage(SettingsPanelView::Services services) {
    return std::make_unique<SettingsPage>(std::move(services));
}
