#include "ui/reports/WeeklyHistoryView.h"

#include "core/Analytics.h"
#include "recaps/RecapDataSource.h"
#include "store/Database.h"
#include "ui/design/AppAppearance.h"
#include "ui/design/BrandButton.h"
#include "ui/design/BrandLabel.h"
#include "ui/design/QuorrinBrand.h"
#include "ui/reports/RecapAssembler.h"
#include "ui/reports/WeeklyRecapScrollView.h"

#include <QDate>
#include <QHBoxLayout>
#include <QLocale>
#include <QVBoxLayout>

namespace {

QDate parseISO(const QString& text) {
    return QDate::fromString(text, QStringLiteral("yyyy-MM-dd"));
}

} // namespace

WeeklyHistoryView::WeeklyHistoryView(const QString& currentEndingISO, WeeklySource source,
                                     Analytics* analytics, QWidget* parent)
    : QWidget(parent), endingISO_(currentEndingISO), currentISO_(currentEndingISO),
      source_(std::move(source)), analytics_(analytics) {
    if (!source_)
        source_ = [](const QString& ending) { return RecapDataSource::weekly(ending, Database::shared()); };
    setAdaptiveColors(this, QuorrinBrand::gray50(), std::nullopt);
    auto* page = new QVBoxLayout(this);
    page->setContentsMargins(0, 16, 0, 0);
    page->setSpacing(10);
    auto* row = new QHBoxLayout;
    row->setContentsMargins(24, 0, 24, 0);
    row->setSpacing(12);
    prevButton_ = new BrandButton(QString(), this);
    QuorrinBrand::styleArrowButton(prevButton_, QStringLiteral("\u2039"), false);
    prevButton_->setAccessibleName(QStringLiteral("Previous week"));
    connect(prevButton_, &BrandButton::clicked, this, &WeeklyHistoryView::prevWeek);
    rangeLabel_ = new BrandLabel(this);
    nextButton_ = new BrandButton(QString(), this);
    QuorrinBrand::styleArrowButton(nextButton_, QStringLiteral("\u203A"), false);
    nextButton_->setAccessibleName(QStringLiteral("Next week"));
    connect(nextButton_, &BrandButton::clicked, this, &WeeklyHistoryView::nextWeek);
    hint_ = new BrandLabel(QStringLiteral("Step back through past weeks"),
                           QuorrinBrand::systemFont(QuorrinBrand::scaled(13)), QuorrinBrand::gray500(), this);
    row->addWidget(prevButton_, 0, Qt::AlignVCenter);
    row->addWidget(rangeLabel_, 0, Qt::AlignVCenter);
    row->addWidget(nextButton_, 0, Qt::AlignVCenter);
    row->addWidget(hint_, 0, Qt::AlignVCenter);
    row->addStretch(1);
    page->addLayout(row);
    contentHost_ = new QWidget(this);
    auto* host = new QVBoxLayout(contentHost_);
    host->setContentsMargins(0, 0, 0, 0);
    page->addWidget(contentHost_, 1);
    rebuild();
}

WeeklyHistoryView::~WeeklyHistoryView() = default;

void WeeklyHistoryView::visit(const QString& todayISO, const QString& weekEndingISO) {
    reset(weekEndingISO.isEmpty() ? todayISO : weekEndingISO);
}

void WeeklyHistoryView::reset(const QString& endingISO) {
    currentISO_ = endingISO;
    endingISO_ = endingISO;
    rebuild();
}

void WeeklyHistoryView::prevWeek() {
    endingISO_ = shift(endingISO_, -7);
    rebuild();
}

void WeeklyHistoryView::nextWeek() {
    const QString candidate = shift(endingISO_, 7);
    if (currentISO_ < candidate)
        return;
    endingISO_ = candidate;
    rebuild();
}

QString WeeklyHistoryView::rangeLabel(const QStringList& dates) {
    if (dates.isEmpty())
        return {};
    const QDate first = parseISO(dates.first()), last = parseISO(dates.last());
    if (!first.isValid() || !last.isValid())
        return {};
    const QLocale english(QLocale::English, QLocale::UnitedStates);
    return english.toString(first, QStringLiteral("MMM d")) + QStringLiteral(" \u2013 ") +
           english.toString(last, QStringLiteral("MMM d"));
}

QString WeeklyHistoryView::shift(const QString& isoDate, int byDays) {
    return RecapDataSource::dateOffset(isoDate, byDays);
}

void WeeklyHistoryView::rebuild() {
    const QStringList dates = RecapDataSource::sevenISODates(endingISO_);
    rangeLabel_->setText(rangeLabel(dates), QuorrinBrand::systemFont(QuorrinBrand::scaled(15), 600),
                         QuorrinBrand::textOnLight());
    const QString next = shift(endingISO_, 7);
    nextButton_->setEnabled(next == currentISO_ || !(next > currentISO_));
    hint_->setVisible(endingISO_ == currentISO_);

    delete hosted_.data();
    QPointer<WeeklyHistoryView> self(this);
    const QString ending = endingISO_;
    auto share = [self, ending] {
        if (self && self->onShare)
            self->onShare(ending);
    };
    auto carry = [self, dates] {
        if (self && self->onCarry)
            self->onCarry(dates);
    };
    const RecapInsights::Weekly snapshot = source_(endingISO_);
    std::unique_ptr<QWidget> page = analytics_ ? RecapAssembler::weeklyView(
                                                     snapshot, share, carry, [] {}, *analytics_)
                                               : RecapAssembler::weeklyView(snapshot, share, carry, [] {});
    hosted_ = static_cast<WeeklyRecapScrollView*>(page.get());
    contentHost_->layout()->addWidget(page.release());
}
