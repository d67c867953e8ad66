#pragma once

#include "ui/mainwindow/MainWindowPage.h"
#include "ui/panels/FeedbackPanelView.h"

#include <QPointer>

#include <memory>

// The main window's Feedback section: the panel is made on the first visit and kept; every visit
// resets its form.
class FeedbackPage final : public MainWindowPage {
public:
    explicit FeedbackPage(FeedbackPanelView::Submit submit = {});
    ~FeedbackPage() override;
    FeedbackPage(const FeedbackPage&) = delete;
    FeedbackPage& operator=(const FeedbackPage&) = delete;

    QWidget* view() override;
    void visit(const QString& todayISO, const QString& weekEndingISO) override;
    FeedbackPanelView* panel() const { return view_; }

private:
    FeedbackPanelView::Submit submit_;
    QPointer<FeedbackPanelView> view_;
};

std::unique_ptr<MainWindowPage> makeFeedbackPage(FeedbackPanelView::Submit submit = {});
