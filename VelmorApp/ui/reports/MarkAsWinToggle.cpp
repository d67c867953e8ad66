#include "MarkAsWinToggle.h"

#include "ui/design/AppAppearance.h"
#include "ui/design/BrandButton.h"
#include "ui/design/BrandLabel.h"
#include "ui/design/Layer.h"
#include "ui/design/QuorrinBrand.h"

#include "core/Logger.h"
#include "store/Database.h"

#include <QHBoxLayout>
#include <QKeySequence>

namespace {

BrandButton* pill(const QString& title) {
    auto* button = new BrandButton(title);
    button->setCheckable(true);
    button->setFixedSize(56, 28);
    return button;
}

} // namespace

MarkAsWinToggle::MarkAsWinToggle(DayWinWriter writer, QWidget* parent)
    : QWidget(parent), writer_(std::move(writer)) {
    using namespace QuorrinBrand;
    if (!writer_) {
        Database& store = Database::shared();
        writer_ = [&store](const QString& dayKey, bool isWin) { store.markDayAsWin(dayKey, isWin); };
    }
    resize(320, 44);

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    question_ = new BrandLabel(QStringLiteral("Was today a good thinking day?"), systemFont(scaled(13)),
                               textOnLight());
    row->addWidget(question_, 0, Qt::AlignVCenter);
    row->addStretch(1);
    yes_ = pill(QStringLiteral("Yes"));
    no_ = pill(QStringLiteral("No"));
    row->addWidget(yes_, 0, Qt::AlignVCenter);
    row->addSpacing(8);
    row->addWidget(no_, 0, Qt::AlignVCenter);
    // The checked state shows the recorded answer, not the click: a click's own toggle is undone
    // before the answer is taken (a dayless click leaves everything as it was).
    connect(yes_, &QAbstractButton::clicked, this, [this] {
        showAnswerChecks();
        markYes();
    });
    connect(no_, &QAbstractButton::clicked, this, [this] {
        showAnswerChecks();
        markNo();
    });
}

void MarkAsWinToggle::setDay(const QString& dayKey) {
    date_ = Database::isStrictHistoryISODate(dayKey) ? dayKey : QString();
}

void MarkAsWinToggle::markYes() {
    mark(true);
}

void MarkAsWinToggle::markNo() {
    mark(false);
}

void MarkAsWinToggle::mark(bool isWin) {
    if (date_.isEmpty())
        return;
    writer_(date_, isWin);
    updateButtonStyle(isWin);
    Logger::log(
        (isWin ? QStringLiteral("day marked as win: ") : QStringLiteral("day marked as not a win: ")) +
        date_);
}

void MarkAsWinToggle::showAnswerChecks() {
    yes_->setChecked(answer_ == std::optional(true));
    no_->setChecked(answer_ == std::optional(false));
}

void MarkAsWinToggle::updateButtonStyle(std::optional<bool> isWin) {
    answer_ = isWin;
    const bool yes = isWin == std::optional(true);
    const bool no = isWin == std::optional(false);
    showAnswerChecks();
    yes_->setShortcut(yes ? QKeySequence(Qt::Key_Return) : QKeySequence());
    no_->setShortcut(no ? QKeySequence(Qt::Key_Return) : QKeySequence());
    applyButtonStyle(yes_, yes);
    applyButtonStyle(no_, no);
}

void MarkAsWinToggle::applyButtonStyle(BrandButton* button, bool selected) {
    using namespace QuorrinBrand;
    Layer* layer = Layer::ensure(button);
    layer->setCornerRadius(14);
    layer->setBorderWidth(selected ? 0 : 1);
    setAdaptiveColors(button, selected ? primary() : surface(),
                      selected ? BrandColor::fixed(Qt::transparent) : gray300());
    button->setBrandedTitle(BrandButton::Title{
        button->text(), systemFont(scaled(13), 600), selected ? textOnDark() : textOnLight(), {}});
}
