#include "ui/reports/RecapAssembler.h"

#include "core/Analytics.h"
#include "ui/mainwindow/DailyRecapScrollView.h"
#include "ui/reports/WeeklyRecapScrollView.h"

namespace RecapAssembler {

std::unique_ptr<QWidget> dailyView(const RecapInsights::Daily& snapshot, std::function<void()> onShare) {
    return dailyView(snapshot, std::move(onShare), Analytics::shared());
}

std::unique_ptr<QWidget> dailyView(const RecapInsights::Daily& snapshot, std::function<void()> onShare,
                                   Analytics& analytics) {
    analytics.track(QStringLiteral("daily_recap_viewed"));
    return std::make_unique<DailyRecapScrollView>(snapshot, std::move(onShare));
}

std::unique_ptr<QWidget> weeklyView(const RecapInsights::Weekly& snapshot, std::function<void()> onShare,
                                    std::function<void()> onCarryForward, std::function<void()> onClose) {
    return weeklyView(snapshot, std::move(onShare), std::move(onCarryForward), std::move(onClose),
                      Analytics::shared());
}

std::unique_ptr<QWidget> weeklyView(const RecapInsights::Weekly& snapshot, std::function<void()> onShare,
                                    std::function<void()> onCarryForward, std::function<void()> onClose,
                                    Analytics& analytics) {
    analytics.track(QStringLiteral("weekly_recap_viewed"),
                    QVariantMap{{QStringLiteral("variant"), QStringLiteral("full")}});
    return std::make_unique<WeeklyRecapScrollView>(snapshot, std::move(onShare), std::move(onCarryForward),
                                                   std::move(onClose));
}

} // namespace RecapAssembler
