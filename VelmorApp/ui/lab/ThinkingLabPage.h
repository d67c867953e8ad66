#pragma once

#include "ui/mainwindow/MainWindowPage.h"

#include <QPointer>

#include <functional>
#include <memory>

class ThinkingLabView;

// The main window's Thinking Lab section: its view is made the first time it is needed and is the
// same one on every later visit; each visit reloads it (the store's prompts, the stored round).
class ThinkingLabPage final : public MainWindowPage {
public:
    using Factory = std::function<ThinkingLabView*()>;

    // `make` builds the view (the live one when empty).
    explicit ThinkingLabPage(Factory make = {});
    ~ThinkingLabPage() override; // a view the window never embedded goes with the page
    ThinkingLabPage(const ThinkingLabPage&) = delete;
    ThinkingLabPage& operator=(const ThinkingLabPage&) = delete;

    QWidget* view() override;
    void visit(const QString& todayISO, const QString& weekEndingISO) override;

private:
    ThinkingLabView* labView();

    Factory make_;
    QPointer<ThinkingLabView> view_;
};

// The page the main window registers for its Thinking Lab section.
std::unique_ptr<MainWindowPage> makeThinkingLabPage(ThinkingLabPage::Factory make = {});
