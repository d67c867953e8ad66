#pragma once

#include "recaps/RecapInsights.h"

#include <functional>
#include <memory>

class Analytics;
class QWidget;

// Where a computed recap becomes a page, and where each opening is recorded: one event per call,
// sent before the page is built, so a rebuilt page counts again. The callbacks pass through
// unchanged and are never called here. Main thread.
namespace RecapAssembler {

// The analytics facade is `Analytics::shared()` unless one is given.

// Records "daily_recap_viewed" (no properties) and returns the daily recap page.
std::unique_ptr<QWidget> dailyView(const RecapInsights::Daily& snapshot, std::function<void()> onShare);
std::unique_ptr<QWidget> dailyView(const RecapInsights::Daily& snapshot, std::function<void()> onShare,
                                   Analytics& analytics);

// Records "weekly_recap_viewed" with {"variant": "full"} and returns the weekly recap page.
std::unique_ptr<QWidget> weeklyView(const RecapInsights::Weekly& snapshot, std::function<void()> onShare,
                                    std::function<void()> onCarryForward, std::function<void()> onClose);
std::unique_ptr<QWidget> weeklyView(const RecapInsights::Weekly& snapshot, std::function<void()> onShare,
                                    std::function<void()> onCarryForward, std::function<void()> onClose,
                                    Analytics& analytics);

} // namespace RecapAssembler
