#pragma once

#include "ui/mainwindow/MainWindowPage.h"
#include "ui/panels/AccessibilityPanelView.h"

#include <QPointer>

#include <memory>

// The accessibility page below Settings: made the first time the settings row leads to it, then the
// same one every time; its back button is the page's onBack, as the window sets it.
class AccessibilityPage final : public MainWindowPage {
public:
    AccessibilityPage() = default;
    ~AccessibilityPage() override;
    AccessibilityPage(const AccessibilityPage&) = delete;
    AccessibilityPage& operator=(const AccessibilityPage&) = delete;

    QWidget* view() override;
    AccessibilityPanelView* panel() const { return view_; }

private:
    QPointer<AccessibilityPanelView> view_;
};

std::unique_ptr<MainWindowPage> makeAccessibilityPage();
