#pragma once

#include "ui/mainwindow/MainWindowPage.h"

#include <QPointer>
#include <functional>
#include <memory>

class Database;

// The Today section's page: one day's recap page, made for one visit and owned by it (the window
// makes a new one on every visit, and the old one goes with its page).
class TodayRecapPage final : public MainWindowPage {
public:
    explicit TodayRecapPage(std::unique_ptr<QWidget> view);
    ~TodayRecapPage() override;
    TodayRecapPage(const TodayRecapPage&) = delete;
    TodayRecapPage& operator=(const TodayRecapPage&) = delete;

    QWidget* view() override { return view_; }
    std::optional<QRect> shareAnchor() const override;

private:
    QPointer<QWidget> view_;
};

// Reads the day from the store and builds its page through the assembler (which records the opening).
std::unique_ptr<MainWindowPage> makeTodayRecapPage(const QString& todayISO, std::function<void()> share,
                                                   Database& database);
