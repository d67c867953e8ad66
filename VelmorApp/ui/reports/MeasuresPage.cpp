#include "MeasuresPage.h"

#include "ui/reports/MeasuresExplainerView.h"

MeasuresPage::~MeasuresPage() {
    if (view_ && !view_->parent())
        delete view_.data();
}

QWidget* MeasuresPage::view() {
    if (!view_)
        view_ = new MeasuresExplainerView;
    return view_;
}

std::unique_ptr<MainWindowPage> makeMeasuresPage() {
    return std::make_unique<MeasuresPage>();
}
