#include "ui/mainwindow/TodayRecapPage.h"

#include "recaps/RecapDataSource.h"
#include "ui/design/BrandButton.h"
#include "ui/mainwindow/DailyRecapScrollView.h"
#include "ui/reports/RecapAssembler.h"

TodayRecapPage::TodayRecapPage(std::unique_ptr<QWidget> view) : view_(view.release()) {}

TodayRecapPage::~TodayRecapPage() {
    delete view_.data(); // embedded or not, the view is this visit's alone
}

std::optional<QRect> TodayRecapPage::shareAnchor() const {
    const auto* page = qobject_cast<const DailyRecapScrollView*>(view_.data());
    const QWidget* button = page ? page->shareButton() : nullptr;
    if (!button || !button->isVisible())
        return std::nullopt;
    return QRect(button->mapToGlobal(QPoint(0, 0)), button->size());
}

std::unique_ptr<MainWindowPage> makeTodayRecapPage(const QString& todayISO, std::function<void()> share,
                                                   Database& database) {
    return std::make_unique<TodayRecapPage>(
        RecapAssembler::dailyView(RecapDataSource::daily(todayISO, database), std::move(share)));
}
