#pragma once

#include "ui/mainwindow/MainWindowPage.h"
#include "ui/panels/SettingsPanelView.h"

#include <QPointer>

#include <memory>

// The main window's Settings section. The page is built the first time the window asks for its
// view (the account has been read by then) and kept; every later visit refreshes it.
class SettingsPage final : public MainWindowPage {
public:
    explicit SettingsPage(SettingsPanelView::Services services);
    ~SettingsPage() override; // a view the window never embedded goes with the page
    SettingsPage(const SettingsPage&) = delete;
    SettingsPage& operator=(const SettingsPage&) = delete;

    QWidget* view() override;
    void visit(const QString& todayISO, const QString& weekEndingISO) override;

    SettingsPanelView* panel() const { return view_; }

private:
    SettingsPanelView::Services services_;
    QPointer<SettingsPanelView> view_;
    // The page as the view's accessibility link finds it; emptied when the page goes (the window
    // may keep the view a little longer).
    std::shared_ptr<SettingsPage*> self_ = std::make_shared<SettingsPage*>(this);
};

// The page the main window registers for its Settings section.
std::unique_ptr<MainWindowPage> makeSettingsPage(SettingsPanelView::Services services);
