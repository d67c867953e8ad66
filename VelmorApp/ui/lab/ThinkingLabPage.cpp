#include "ThinkingLabPage.h"

#include "ui/lab/ThinkingLabView.h"

ThinkingLabPage::ThinkingLabPage(Factory make) : make_(std::move(make)) {}

ThinkingLabPage::~ThinkingLabPage() {
    if (view_ && !view_->parent())
        delete view_.data();
}

ThinkingLabView* ThinkingLabPage::labView() {
    if (!view_)
        view_ = make_ ? make_() : new ThinkingLabView;
    return view_;
}

QWidget* ThinkingLabPage::view() {
    return labView();
}

void ThinkingLabPage::visit(const QString&, const QString&) {
    if (ThinkingLabView* lab = labView())
        lab->reload();
}

std::unique_ptr<MainWindowPage> makeThinkingLabPage(ThinkingLabPage::Factory make) {
    return std::make_unique<ThinkingLabPage>(std::move(make));
}
