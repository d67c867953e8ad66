#pragma once

#include "recaps/RecapInsights.h"
#include "ui/mainwindow/MainWindowPage.h"

#include <QPointer>
#include <QWidget>
#include <functional>

class Analytics;
class BrandButton;
class BrandLabel;
#include "ui/reports/WeeklyRecapScrollView.h"

// The This week section: a row with the previous-week arrow, the week's range, the next-week arrow and
// a hint, over the shown week's recap page, which every step replaces. It opens on the latest week
// the host allows, steps back without limit and never past that week.
class WeeklyHistoryView final : public QWidget, public MainWindowPage {
    Q_OBJECT
public:
    // The week's snapshot for its ending day key (the store's, by default).
    using WeeklySource = std::function<RecapInsights::Weekly(const QString& endingISO)>;

    explicit WeeklyHistoryView(const QString& currentEndingISO, WeeklySource source = {},
                               Analytics* analytics = nullptr, QWidget* parent = nullptr);
    ~WeeklyHistoryView() override;

    QWidget* view() override { return this; }
    // Each showing of the section returns to the latest week.
    void visit(const QString& todayISO, const QString& weekEndingISO) override;

    void reset(const QString& endingISO);
    void prevWeek();
    void nextWeek();

    // "Jun 30 – Jul 6" in English whatever the locale; empty when a day does not parse.
    static QString rangeLabel(const QStringList& dates);
    static QString shift(const QString& isoDate, int byDays);

    const QString& endingISO() const { return endingISO_; }
    const QString& currentISO() const { return currentISO_; }
    BrandLabel* rangeText() const { return rangeLabel_; }
    BrandLabel* hint() const { return hint_; }
    BrandButton* prevButton() const { return prevButton_; }
    BrandButton* nextButton() const { return nextButton_; }
    WeeklyRecapScrollView* hostedPage() const { return hosted_; }

private:
    void rebuild();

    QString endingISO_;
    QString currentISO_;
    WeeklySource source_;
    Analytics* analytics_;
    BrandLabel* rangeLabel_ = nullptr;
    BrandLabel* hint_ = nullptr;
    BrandButton* prevButton_ = nullptr;
    BrandButton* nextButton_ = nullptr;
    QWidget* contentHost_ = nullptr;
    QPointer<WeeklyRecapScrollView> hosted_;
};
