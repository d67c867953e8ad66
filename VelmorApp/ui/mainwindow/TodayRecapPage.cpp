#include "ui/mainwindow/TodayRecapPage.h"

#include "recaps/RecapDataSource.h"
#include "ui/reports/RecapAssembler.h"

TodayRecapPage::TodayRecapPage(std::unique_ptr<QWidget> view) : view_(view.release()) {}

TodayRecapPage::~TodayRecapPage() {
    delete view_.data(); // embedded or not, the view is this visit's alone
}

std::unique_ptr<MainWindowPage> makeTodayRecapPage(const QString& todayISO, std::function<void()> share,
                                                   Database& database) {
    return std::make_unique<TodayRecapPage>(
        RecapAssembler::dailyView(RecapDataSource::daily(todayISO, database), std::move(share)));
}
