#include "StreakView.h"

#include "ui/design/BrandLabel.h"
#include "ui/design/QuorrinBrand.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

StreakView::StreakView(QWidget* parent) : QWidget(parent) {
    using namespace QuorrinBrand;
    label_ = new BrandLabel(QString(), systemFont(scaled(11)), textMuted());
    label_->setMaximumLines(1);
    label_->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);

    auto* ribbons = new QWidget;
    ribbonStack_ = new QHBoxLayout(ribbons);
    ribbonStack_->setContentsMargins(0, 0, 0, 0);
    ribbonStack_->setSpacing(4);
    ribbonStack_->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);

    auto* header = new QWidget;
    auto* headerStack = new QVBoxLayout(header);
    headerStack->setContentsMargins(0, 0, 0, 0);
    headerStack->setSpacing(6);
    headerStack->addWidget(label_, 0, Qt::AlignLeft);
    headerStack->addWidget(ribbons);

    breakLabel_ = new BrandLabel(QString(), systemFont(scaled(11)), gray500());
    breakLabel_->setWordWrap(true);
    breakLabel_->setMaximumLines(2);
    breakLabel_->setPreferredMaxLayoutWidth(breakNoteWidth);
    breakLabel_->setMaximumWidth(breakNoteWidth);
    breakLabel_->hide();

    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(8);
    stack->addWidget(header);
    stack->addWidget(breakLabel_, 0, Qt::AlignLeft);
}
