#include "FeedbackPage.h"

FeedbackPage::FeedbackPage(FeedbackPanelView::Submit submit) : submit_(std::move(submit)) {}

FeedbackPage::~FeedbackPage() {
    if (view_ && !view_->parent())
        delete view_.data();
}

QWidget* FeedbackPage::view() {
    if (!view_)
        view_ = new FeedbackPanelView(submit_);
    return view_;
}

void FeedbackPage::visit(const QString&, const QString&) {
    view();
    view_->refresh();
}

std::unique_ptr<MainWindowPage> makeFeedbackPage(FeedbackPanelView::Submit submit) {
    return std::make_unique<FeedbackPage>(std::move(submit));
}
