#include "AccessibilityPage.h"

AccessibilityPage::~AccessibilityPage() {
    if (!view_)
        return;
    if (!view_->parent())
        delete view_.data();
    else
        view_->onBack = nullptr; // the window may keep the view a little longer
}

QWidget* AccessibilityPage::view() {
    if (!view_) {
        view_ = new AccessibilityPanelView;
        view_->onBack = [this] {
            if (onBack)
                onBack();
        };
    }
    return view_;
}

std::unique_ptr<MainWindowPage> makeAccessibilityPage() {
    return std::make_unique<AccessibilityPage>();
}
