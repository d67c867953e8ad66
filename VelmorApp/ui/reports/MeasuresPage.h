#pragma once

#include "ui/mainwindow/MainWindowPage.h"

#include <QPointer>

#include <memory>

class MeasuresExplainerView;

// The main window's Measures section. Its view is made the first time the window asks for it and is
// the same one on every later visit: a visit refreshes nothing, so the deck keeps its card.
class MeasuresPage final : public MainWindowPage {
public:
    MeasuresPage() = default;
    ~MeasuresPage() override; // a view the window never embedded goes with the page
    MeasuresPage(const MeasuresPage&) = delete;
    MeasuresPage& operator=(const MeasuresPage&) = delete;

    QWidget* view() override;

private:
    QPointer<MeasuresExplainerView> view_;
};

// The page the main window registers for its Measures section.
std::unique_ptr<MainWindowPage> makeMeasuresPage();
