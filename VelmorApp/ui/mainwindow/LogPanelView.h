#pragma once

#include "ui/mainwindow/MainWindowPage.h"
#include "ui/mainwindow/TodayLogView.h"

#include <QWidget>

#include <functional>

class BrandLabel;

// The Prompts section's page: a title, a hairline under it and the prompt log, in a column at most
// 980 wide with fixed margins (32 leading, 24 top, 16 bottom). The log fills the column's height.
class LogPanelView : public QWidget, public MainWindowPage {
    Q_OBJECT
public:
    static constexpr int maximumColumnWidth = 980;

    explicit LogPanelView(QWidget* parent = nullptr);
    explicit LogPanelView(TodayLogView::Dependencies logDependencies, QWidget* parent = nullptr);

    TodayLogView* logView() const { return logView_; }
    BrandLabel* titleLabel() const { return titleLabel_; }
    void setTitle(const QString& title);
    // Calls onBack when set; the panel shows no control that does.
    void backTapped();
    // The column's frame in the panel.
    QRect columnRect() const;

    QWidget* view() override { return this; }
    // Each visit: the title "Your history" and a fresh load of the log.
    void visit(const QString& todayISO, const QString& weekEndingISO) override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void layOut();

    TodayLogView* logView_;
    BrandLabel* titleLabel_;
    QWidget* separator_;
};
